// The request handler threads and their dispatcher on real client links: the kernel side
// in this process, the workstations in the test peer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/feeds/feed_environment.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/integrations/dbmgr_link.h"
#include "kernel/integrations/replicator_link.h"
#include "kernel/links/wardex_sessions.h"
#include "kernel/reports/rekon_link.h"
#include "kernel/requests/request_dispatcher.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/requests/tests/feed_calls.h"
#include "kernel/transport/tests/transport_fixture.h"
#include "kernel/webclient/web_api_router.h"

namespace qardoa::krn {
namespace {

using testing::TakeEventFeedCalls;
using testing::TraceEventFeedCalls;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::int16_t kCountedCode = 30001;
constexpr std::int16_t kRaisingCode = 30002;
constexpr std::int16_t kAnsweringCode = 30003;

std::atomic<std::int32_t> gCounted{0};
std::vector<std::uint8_t> gLastBody;
std::mutex gLastBodyLock;

void CountedCase(TRequestContext& Ctx) {
  {
    std::lock_guard lock(gLastBodyLock);
    gLastBody.assign(Ctx.Body, Ctx.Body + Ctx.Len);
  }
  gCounted.fetch_add(1);
}

// Builds half an answer, then fails.
void RaisingCase(TRequestContext& Ctx) {
  Ctx.Handler.LRHR.kod = 77;
  Ctx.Handler.LRHR.len = 2;
  Ctx.AnswerPending = true;
  Ctx.Handler.tms.Bytes.assign(10, 1);
  Ctx.Handler.tms2.Bytes.assign(10, 2);
  Ctx.Handler.StrList.push_back("x");
  throw std::runtime_error("case failed");
}

void AnsweringCase(TRequestContext& Ctx) {
  Ctx.Handler.LRHR.kod = 78;
  Ctx.Handler.LRHR.len = 3;
  std::memcpy(Ctx.Handler.LRHR.buffer, "\x01\x02\x03", 3);
  Ctx.AnswerPending = true;
}

std::string Frame(std::int16_t Code, const std::string& BodyHex) {
  const std::uint32_t len = static_cast<std::uint32_t>(BodyHex.size() / 2);
  std::uint8_t header[6];
  std::memcpy(header, &Code, 2);
  std::memcpy(header + 2, &len, 4);
  std::string hex;
  for (const std::uint8_t b : header) hex += Format("%.2X", b);
  return hex + BodyHex;
}

class HandlerTest : public testing::TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    // No database: the handlers serve without one.
    KrnThreadsDBAllowed.store(false);
    KrnExecWoDBConnect.store(true);
    SetCheckRegistrationAnswer(true);
    RegisterRequestCase(kCountedCode, &CountedCase);
    RegisterRequestCase(kRaisingCode, &RaisingCase);
    RegisterRequestCase(kAnsweringCode, &AnsweringCase);
    gCounted.store(0);
    TakeSecondPieceCodes();
    TraceEventFeedCalls();
    TakeEventFeedCalls();
  }
  void TearDown() override {
    KrnUseSystemClock();
    ResetFeedEnvironment();
    TransportTest::TearDown();
    KrnExecWoDBConnect.store(false);
    KrnThreadsDBAllowed.store(true);
    SetCheckRegistrationAnswer(true);
  }

  TCorraNetServerMsgHandler* OneHandler(std::uint64_t& Link) {
    Link = OpenLinks(1).at(0);
    TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(Link));
    EXPECT_TRUE(testing::WaitUntil([&] { return handler->EnableExecWoDBConnect(); }));
    return handler;
  }
  void Send(std::int16_t Code, const std::string& BodyHex = "") { Peer->Command("send 0 " + Frame(Code, BodyHex)); }
  // Waits until the handler took Total requests off its queue.
  bool Served(TCorraNetServerMsgHandler* Handler, std::int32_t Total) {
    return testing::WaitUntil([&] { return Handler->ftotal() >= Total; });
  }
  // The codes of every message that reaches the peer within a short while.
  std::vector<std::int32_t> Arrivals() {
    std::vector<std::int32_t> codes;
    for (;;) {
      const std::string line = Peer->TakePrefix("recv ", std::chrono::milliseconds(400));
      if (line.empty()) return codes;
      std::istringstream in(line.substr(5));
      int index = 0, code = 0;
      in >> index >> code;
      codes.push_back(code);
    }
  }
  static TLinkInfo* Record(std::uint64_t Link) {
    TLinkInfo* li = nullptr;
    return GetLinkInfoByHandle2(Link, li) < 0 ? nullptr : li;
  }
  static std::size_t Count(const std::string& Text, const std::string& Part) {
    std::size_t n = 0;
    for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
    return n;
  }
};

TEST_F(HandlerTest, UnregisteredLinkIsAskedItsApplicationType) {
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  Send(2, "01");
  ASSERT_TRUE(Served(handler, 1));
  EXPECT_EQ(Arrivals(), (std::vector<std::int32_t>{36}));
}

TEST_F(HandlerTest, AcceptedCodesAnswerAndLogNothing) {
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  TLinkInfo* li = Record(link);
  li->appType = 20;
  li->StoreConnState(lcsAppRegistered);
  const std::string app = LogText("app");
  const std::string errors = LogText("err");
  for (const std::int16_t code : kAcceptedWithoutEffect) Send(code, "01");
  ASSERT_TRUE(Served(handler, static_cast<std::int32_t>(std::size(kAcceptedWithoutEffect))));
  EXPECT_TRUE(Arrivals().empty());
  EXPECT_TRUE(TakeSecondPieceCodes().empty());
  EXPECT_EQ(LogText("err"), errors);
  EXPECT_EQ(Count(LogText("app"), handler->NameThr()), Count(app, handler->NameThr()));
}

TEST_F(HandlerTest, AccessRuleOnRealLinks) {
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  TLinkInfo* li = Record(link);
  ASSERT_NE(li, nullptr);
  struct TRow {
    std::int16_t AppType;
    TCorraConState State;
    std::int16_t Code;
    bool Reaches;
  };
  const TRow rows[] = {
      {0, lcsInitial, 1302, false},
      {4, lcsAppRegistered, 1302, false},  {4, lcsUserRegistered, 1302, true},
      {20, lcsAppRegistered, 1801, true},
  };
  std::int32_t served = 0;
  for (const TRow& row : rows) {
    li->appType = row.AppType;
    li->StoreConnState(row.State);
    Send(row.Code, "AA");
    ASSERT_TRUE(Served(handler, ++served));
    const std::vector<std::int16_t> reached = TakeSecondPieceCodes();
    EXPECT_EQ(reached.size(), row.Reaches ? 1u : 0u) << row.Code << " app " << row.AppType;
  }
  // Refusals are logged once per link and code.
  li->appType = 0;
  li->StoreConnState(lcsInitial);
  Send(1302, "AB");
  ASSERT_TRUE(Served(handler, ++served));
  EXPECT_EQ(Count(LogText("app"), handler->NameThr() + ": Запрос"), 1u);
}

TEST_F(HandlerTest, EventFeedFromTheWireMeetsTheRuleTheTimersOwnDoesNot) {
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  {
    auto lock = handler->LockModule();
    handler->Module()->fEventsEnable = true;
  }
  Send(1280, "FFFF0000");
  ASSERT_TRUE(Served(handler, 1));
  EXPECT_TRUE(TakeEventFeedCalls().empty());
  handler->AddMsgByBufferEvUpdate(link, 2);
  ASSERT_TRUE(Served(handler, 2));
  const std::vector<TEventFeedCall> calls = TakeEventFeedCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].checkLastEventSend);
}

TEST_F(HandlerTest, EventFeedQueueingAndThreeSecondSpacing) {
  KrnSetManualClock(46000.5);
  std::uint64_t link = 0;
  KrnExecWoDBConnect.store(false);
  link = OpenLinks(1).at(0);
  TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(link));
  // The thread waits at its gate: nothing is served yet.
  handler->AddMsgByBufferEvUpdate(link, 1);
  handler->AddMsgByBufferEvUpdate(link, 1);
  EXPECT_EQ(handler->QueueLength(), 1);
  handler->AddMsgByBufferEvUpdate(link, 3);
  EXPECT_EQ(handler->QueueLength(), 2);
  {
    auto lock = handler->LockModule();
    handler->Module()->fEventsEnable = true;
  }
  MaxEventId.store(10);
  handler->EventsCount.store(50);
  handler->SetEnableExecWoDBConnect(true);
  ASSERT_TRUE(Served(handler, 2));
  // The 1312 feeds (flag false); the 1280 right after it is within 3 s.
  std::vector<TEventFeedCall> calls = TakeEventFeedCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].checkLastEventSend);
  EXPECT_EQ(calls[0].cntEvent, 50);
  EXPECT_FALSE(handler->isAddInQueueSendEventsRarm.load());
  // A code-4 link still in lcsAppRegistered gets none.
  TLinkInfo* li = Record(link);
  li->appType = 4;
  li->StoreConnState(lcsAppRegistered);
  KrnAdvanceClock(3500);
  handler->AddMsgByBufferEvUpdate(link, 2);
  ASSERT_TRUE(Served(handler, 3));
  EXPECT_TRUE(TakeEventFeedCalls().empty());
  // A depth above the newest id leaves the last sent id as it was.
  li->StoreConnState(lcsConEstablished);
  {
    auto lock = handler->LockModule();
    handler->Module()->fLastEventId = 7;
  }
  handler->AddMsgByBufferEvUpdate(link, 2);
  ASSERT_TRUE(Served(handler, 4));
  calls = TakeEventFeedCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].cntEvent, 0);
  auto lock = handler->LockModule();
  EXPECT_EQ(handler->Module()->fLastEventId, 7u);
}

TEST_F(HandlerTest, RepeatFilterDropsFromTheFifthQuickRepeat) {
  KrnSetManualClock(46000.5);
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  TLinkInfo* li = Record(link);
  li->appType = 20;
  li->StoreConnState(lcsAppRegistered);
  std::int32_t served = 0;
  for (int i = 0; i < 8; ++i) {
    Send(kCountedCode, "0102");
    ASSERT_TRUE(Served(handler, ++served));
    KrnAdvanceClock(300);
  }
  EXPECT_EQ(gCounted.load(), 5);
  EXPECT_EQ(Count(LogText("app"), handler->NameThr() + ": Включен фильтр сообщений..."), 1u);
  Send(kCountedCode, "0103");
  ASSERT_TRUE(Served(handler, ++served));
  EXPECT_EQ(gCounted.load(), 6);
  EXPECT_THAT(LogText("app"), HasSubstr(handler->NameThr() + ": Фильтр выключен. Выброшено - 3{"));
  // 2.5 s apart always passes.
  for (int i = 0; i < 7; ++i) {
    KrnAdvanceClock(2500);
    Send(kCountedCode, "0103");
    ASSERT_TRUE(Served(handler, ++served));
  }
  EXPECT_EQ(gCounted.load(), 13);
}

TEST_F(HandlerTest, LongBodyIsServedFromTheHugeBufferAndIsNoRepeat) {
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  TLinkInfo* li = Record(link);
  li->appType = 20;
  li->StoreConnState(lcsAppRegistered);
  for (int i = 0; i < 7; ++i) Peer->Command("sendsize 0 " + std::to_string(kCountedCode) + " 70000");
  ASSERT_TRUE(Served(handler, 7));
  EXPECT_EQ(gCounted.load(), 7);
  std::lock_guard lock(gLastBodyLock);
  ASSERT_EQ(gLastBody.size(), 70000u);
  EXPECT_EQ(gLastBody[69999], static_cast<std::uint8_t>(69999));
}

TEST_F(HandlerTest, RaisingCaseLogsAndSendsNothingHalfBuilt) {
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  TLinkInfo* li = Record(link);
  li->appType = 20;
  li->StoreConnState(lcsAppRegistered);
  Send(kRaisingCode, "01");
  ASSERT_TRUE(Served(handler, 1));
  EXPECT_TRUE(LogHas("err", " --> ServerMessageHandler."));
  EXPECT_THAT(LogText("err"), HasSubstr("case failed"));
  EXPECT_TRUE(Arrivals().empty());
  EXPECT_TRUE(handler->tms.Bytes.empty());
  EXPECT_TRUE(handler->tms2.Bytes.empty());
  EXPECT_TRUE(handler->StrList.empty());
  // The link stays, and a pending answer goes out as LRHR.len + 6 bytes.
  Send(kAnsweringCode, "01");
  ASSERT_TRUE(Served(handler, 2));
  const std::string line = Peer->TakePrefix("recv ");
  EXPECT_THAT(line, HasSubstr("recv 0 78 3 9 "));
}

TEST_F(HandlerTest, HookAnswersBeforeTheDispatchButNeverForCode64) {
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  TLinkInfo* li = Record(link);
  li->appType = 20;
  li->StoreConnState(lcsAppRegistered);
  std::atomic<std::int32_t> hooked{0};
  std::vector<std::uint16_t> hookedCodes;
  handler->processor = [&](TLinkInfo&, std::uint16_t Code, const std::uint8_t*, std::int32_t,
                           TCorraNetServerMsgHandler&, TKrnMemoryStream&) {
    hookedCodes.push_back(Code);
    hooked.fetch_add(1);
    return true;
  };
  Send(kCountedCode, "01");
  Send(64, "01");
  ASSERT_TRUE(Served(handler, 2));
  EXPECT_EQ(hookedCodes, (std::vector<std::uint16_t>{static_cast<std::uint16_t>(kCountedCode)}));
  EXPECT_EQ(gCounted.load(), 0);
  EXPECT_TRUE(TakeSecondPieceCodes().empty());  // 64 goes to its own case
  handler->processor = nullptr;
}

// The hooks of the service links hand every argument on to their service's handler and
// answer what it answers: true skips the dispatch, false lets the dispatcher serve.
TEST_F(HandlerTest, ServiceHooksForwardToTheirHandlersAndAnswerWhatTheyAnswer) {
  struct TRow {
    const char* Service;
    TCorraNetServerMsgHandlerProcessor (*Make)();
    void (*SetAnswer)(bool);
    std::vector<std::uint16_t> (*TakeCodes)();
  };
  const TRow rows[] = {
      {"web", &WebApiProcessor, &SetWebApiRouterAnswer, &TakeWebApiRouterCodes},
      {"dbmgr", &DbmgrProcessor, &SetDbmgrRequestAnswer, &TakeDbmgrRequestCodes},
      {"rekon", &RekonProcessor, &SetRekonRequestAnswer, &TakeRekonRequestCodes},
      {"replicator", &ReplicatorProcessor, &SetReplicatorRequestAnswer, &TakeReplicatorRequestCodes},
  };
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  TLinkInfo* li = Record(link);
  li->appType = 20;
  li->StoreConnState(lcsAppRegistered);
  std::int32_t served = 0;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Service);
    for (const TRow& other : rows) other.TakeCodes();
    handler->processor = row.Make();
    for (const bool answer : {true, false}) {
      gCounted.store(0);
      row.SetAnswer(answer);
      // Bodies differ from one request to the next, so the repeat filter stays out.
      Send(kCountedCode, Format("01%.2X", ++served));
      ASSERT_TRUE(Served(handler, served));
      EXPECT_EQ(row.TakeCodes(), (std::vector<std::uint16_t>{static_cast<std::uint16_t>(kCountedCode)}));
      EXPECT_EQ(gCounted.load(), answer ? 0 : 1);
    }
    for (const TRow& other : rows) EXPECT_TRUE(other.TakeCodes().empty());
    row.SetAnswer(false);
  }
  std::lock_guard lock(gLastBodyLock);
  EXPECT_EQ(gLastBody, (std::vector<std::uint8_t>{1, static_cast<std::uint8_t>(served)}));
  handler->processor = nullptr;
}

// A departing replicator tells its status keeper, a departing web service its session list
// (with the link's operator name as the key); other applications tell nobody.
TEST_F(HandlerTest, DisconnectTellsTheReplicatorAndTheWebServiceSessions) {
  TakeReplStatesLinkDowns();
  TakeWardexSessionCalls();
  const std::vector<std::uint64_t> links = OpenLinks(3);
  const std::int16_t apps[] = {7, 27, 4};
  for (std::size_t i = 0; i < links.size(); ++i) {
    TLinkInfo* li = Record(links[i]);
    ASSERT_NE(li, nullptr);
    li->appType = apps[i];
    li->SetoperatorName("key" + std::to_string(i));
  }
  const std::string host = Record(links[1])->GetHostName();
  for (std::size_t i = 0; i < links.size(); ++i) Peer->Command("close " + std::to_string(i));
  ASSERT_TRUE(testing::WaitUntil([&] {
    for (const std::uint64_t l : links)
      if (Record(l) != nullptr) return false;
    return true;
  }));
  EXPECT_EQ(TakeReplStatesLinkDowns(), (std::vector<std::uint64_t>{links[0]}));
  const std::vector<TWardexSessionCall> calls = TakeWardexSessionCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].What, "down");
  EXPECT_EQ(calls[0].Text, host + "|key1");
}

// The upload routines are bound to the handler when it is made.
TEST_F(HandlerTest, UploadRoutinesAreBoundAtCreation) {
  std::uint64_t link = 0;
  TCorraNetServerMsgHandler* handler = OneHandler(link);
  EXPECT_EQ(handler->ChangeKeysIntoDevs, &krn::ChangeKeysIntoDevs);
  EXPECT_EQ(handler->AddTZbyNCNToAllDevices, &krn::AddTZbyNCNToAllDevices);
  EXPECT_EQ(handler->DelTZbyNCNFromAllDevices, &krn::DelTZbyNCNFromAllDevices);
  EXPECT_EQ(handler->AddHolydayByIdToAllDevices, &krn::AddHolydayByIdToAllDevices);
  EXPECT_EQ(handler->DeleteHolydayByIdFromAllDevices, &krn::DeleteHolydayByIdFromAllDevices);
  EXPECT_EQ(handler->ChangeReadersTZNCN, &krn::ChangeReadersTZNCN);
  EXPECT_TRUE(handler->arrIntelClient.empty());
}

TEST(ReaderZoneWords, ZoneOfAReaderGoesIntoItsWord) {
  struct TCase {
    std::int32_t Reader, Zone;
    std::uint16_t Word0, Word1;
  };
  const TCase cases[] = {{0, 1, 65535, 7}, {0, 2, 0, 7}, {1, 12, 7, 12}, {2, 12, 7, 7}};
  for (const TCase& c : cases) {
    std::uint16_t w0 = 7, w1 = 7;
    ChangeReadersTZNCN(c.Reader, c.Zone, w0, w1);
    EXPECT_EQ(w0, c.Word0) << c.Reader << "/" << c.Zone;
    EXPECT_EQ(w1, c.Word1) << c.Reader << "/" << c.Zone;
  }
}

TEST_F(HandlerTest, UnregisteredClientIsDisconnectedWhenTheCheckGivesUp) {
  std::uint64_t link = 0;
  OneHandler(link);
  SetCheckRegistrationAnswer(false);
  EXPECT_TRUE(LogHas("app", "Приложение не зарегистрировано. Отсоединяемся...."));
  EXPECT_TRUE(testing::WaitUntil([&] { return Record(link) == nullptr; }));
}

TEST_F(HandlerTest, DisconnectEndsTheThreadAndDestroyCountsWhatWasLeft) {
  std::uint64_t link = 0;
  KrnExecWoDBConnect.store(false);
  link = OpenLinks(1).at(0);
  TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(link));
  handler->AddMsgByBufferEvUpdate(link, 2);
  handler->AddMsgByBufferEvUpdate(link, 2);
  const std::string name = handler->NameThr();
  Peer->Command("close 0");
  ASSERT_TRUE(testing::WaitUntil([&] { return handler->Finished(); }));
  FreeFinishedServerMsgHandlers(std::chrono::milliseconds(0));
  EXPECT_TRUE(LogHas("app", "Необработанных сообщений в (" + name + ")= 2"));
}

TEST_F(HandlerTest, FullRingRefusesAndFreesTheItem) {
  const TDM_44 main("", "", "", "main");
  TThreadPtr<TCorraNetServerMsgHandler> handler = TThread::Create<TCorraNetServerMsgHandler>(
      main, 0x0100007Fu, 0x3412u, 77, 5,
      [](void*, const std::string& Db, const std::string& User, const std::string& Pswd, const std::string& Name) {
        return std::make_unique<TDM_44>(Db, User, Pswd, Name);
      });
  EXPECT_THAT(handler->NameThr(), ::testing::StartsWith("TCNSMH_127.0.0.1:4660#5("));
  std::vector<std::uint8_t> msg{1, 0, 2, 0, 0, 0, 9, 9};
  for (std::int32_t i = 0; i < kGTMsgBufferSlots - 1; ++i) {
    std::vector<std::uint8_t> copy = msg;
    handler->AddMsg2(copy, 77);
  }
  EXPECT_EQ(handler->QueueLength(), kGTMsgBufferSlots - 1);
  std::vector<std::uint8_t> last = msg;
  handler->AddMsg2(last, 77);
  EXPECT_TRUE(last.empty());
  EXPECT_EQ(handler->QueueLength(), kGTMsgBufferSlots - 1);
  EXPECT_TRUE(LogHas("err", handler->NameThr() + "->AddMsg2: "));
  EXPECT_THAT(LogText("err"), HasSubstr("Буфер заполнен!!!"));
  EXPECT_TRUE(handler->ClearInputQueues());
  EXPECT_EQ(handler->QueueLength(), 0);
  // Off line: dropped.
  handler->SetModuleOffline();
  std::vector<std::uint8_t> late = msg;
  handler->AddMsg2(late, 77);
  EXPECT_EQ(handler->QueueLength(), 0);
}

}  // namespace
}  // namespace qardoa::krn
