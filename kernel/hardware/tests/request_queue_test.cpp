#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "kernel/commands/cocked_events.h"
#include "kernel/hardware/request_codes.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/tests/request_queue_kit.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/db_writer_link.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn::testing {
namespace {

class ThrowingCocked : public TCockedEventHandler {
 public:
  void SetAutoDropReqsTimerEnabled(bool) override { throw std::runtime_error("сбой таймера"); }
};

class RequestQueue : public QueueThreadTest {};

TEST_F(RequestQueue, LoopDropsBlanksRefusesUnknownCodesAndGoesOnAfterAFailure) {
  ThrowingCocked cocked;
  KrnCockedEvents.store(&cocked);
  ASSERT_TRUE(KrnQueueQuery("  \t ", 21, 0));
  ASSERT_TRUE(KrnQueueQuery("<Param>MARK_A</Param>", 18, 0));
  ASSERT_TRUE(KrnQueueQuery("<Param>MARK_A</Param>", 25, 0));
  ASSERT_TRUE(KrnQueueQuery("<DOENABLE>1</DOENABLE>", 12, 0));
  ASSERT_TRUE(KrnQueueQueryByCode("<Param>MARK_B</Param>", 21, 0));
  TKrnQueryHandler* handler = KrnQueryHandler();
  ASSERT_NE(handler, nullptr);
  ASSERT_TRUE(WaitFor([&] { return handler->QueryLoopCount() == 5; }));
  KrnCockedEvents.store(nullptr);
  const std::string err = MainLogText("err");
  EXPECT_NE(err.find("ОШИБКА в запросе: <Param>MARK_A</Param> -- неправильный код:18"), std::string::npos) << err;
  EXPECT_NE(err.find("ОШИБКА в запросе: <Param>MARK_A</Param> -- неправильный код:25"), std::string::npos);
  EXPECT_NE(err.find("ОШИБКА в запросе: <DOENABLE>1</DOENABLE>     :::::: сбой таймера"), std::string::npos);
  EXPECT_NE(err.find("MARK_B"), std::string::npos);
  EXPECT_EQ(err.find("неправильный код:21"), std::string::npos);
}

TEST_F(RequestQueue, StatementsOfCode0GoToTheDeferredQueue) {
  TakeQueuedKrnQueries();
  ASSERT_TRUE(KrnQueueQuery("update OBJECTS set LABEL='x' where ID=1", 0, 0));
  const auto queued = TakeQueuedKrnQueries();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].Sql, "update OBJECTS set LABEL='x' where ID=1");
  EXPECT_EQ(KrnQueryHandler(), nullptr);
}

TEST_F(RequestQueue, QueueingAnswersThePutAndLogsTheLossOnce) {
  KrnThreadsDBAllowed.store(false);  // the thread waits in its gate and takes nothing
  std::int32_t put = 0;
  while (KrnQueueQuery(" ", 21, 0)) ++put;
  EXPECT_EQ(put, kGTMsgBufferSlots - 1);
  EXPECT_FALSE(KrnQueueQuery(" ", 21, 0));
  EXPECT_FALSE(KrnQueueQuery(" ", 21, 0));
  EXPECT_EQ(KrnQueryQueueCount(), kGTMsgBufferSlots - 1);
  EXPECT_EQ(CountOf(MainLogText("err"), "Очередь запросов переполнена, запросы потеряны: 1"), 1);
  DoneKrnQueryHandler();
  EXPECT_TRUE(LogHas("app", "TKrnQueryHandler: при остановке не выполнено запросов: 24575"));
  KrnStopping.store(true);
  EXPECT_FALSE(KrnQueueQuery("<Param>x</Param>", 21, 0));
  KrnStopping.store(false);
}

TEST_F(RequestQueue, ARequestWhoseForwardingFailsRunsHere) {
  constexpr std::uint64_t kGoneLink = 0x7777;
  ASSERT_TRUE(RememberDbWriterKernelLink(kGoneLink));
  ConfirmDbWriterKernelLink(kGoneLink);
  ASSERT_EQ(DbWriterKernelForwardingLink(), kGoneLink);
  ASSERT_TRUE(KrnQueueQuery("<Param>FORWARD_MARK</Param>", 21, 0));
  ASSERT_TRUE(WaitFor([] { return KrnQueryHandler() != nullptr && KrnQueryHandler()->QueryLoopCount() == 1; }));
  ForgetDbWriterKernelLink(kGoneLink);
  EXPECT_TRUE(LogHas("err", "FORWARD_MARK"));
}

// A request thread whose backlog the test sets; it notes each batch size it sees.
class TBacklogHandler : public TKrnQueryHandler {
 public:
  using TKrnQueryHandler::TKrnQueryHandler;
  std::atomic<std::int32_t> Backlog{0};
  std::vector<std::int32_t> Sizes() {
    std::lock_guard lock(fSeenLock);
    return fSeen;
  }
  void ClearSizes() {
    std::lock_guard lock(fSeenLock);
    fSeen.clear();
  }

 protected:
  std::int32_t WaitingCount() const override {
    std::lock_guard lock(fSeenLock);
    const std::int32_t size = fLoopsToCommit.load();
    if (fSeen.empty() || fSeen.back() != size) fSeen.push_back(size);
    return Backlog.load();
  }

 private:
  mutable std::mutex fSeenLock;
  mutable std::vector<std::int32_t> fSeen;
};

TEST_F(RequestQueue, BatchGrowsBy30To600AndShrinksBy20To150) {
  auto handler = TThread::Create<TBacklogHandler>(*KrnMainDM);
  handler->Backlog.store(100000);
  ASSERT_TRUE(WaitFor([&] { return handler->fLoopsToCommit.load() == 600; }));
  std::vector<std::int32_t> growth;
  for (std::int32_t size = 150; size <= 600; size += 30) growth.push_back(size);
  const std::vector<std::int32_t> seen = handler->Sizes();
  ASSERT_GE(seen.size(), growth.size());
  EXPECT_TRUE(std::equal(growth.begin(), growth.end(), seen.begin()));
  handler->ClearSizes();
  handler->Backlog.store(0);
  ASSERT_TRUE(WaitFor([&] { return handler->fLoopsToCommit.load() == 150; }));
  for (std::int32_t size : handler->Sizes()) {
    EXPECT_EQ((600 - size) % 20 == 0 || size == 150, true) << size;
    EXPECT_GE(size, 150);
    EXPECT_LE(size, 600);
  }
}

TEST_F(RequestQueue, ConnectionIsRenewedAfter50000Requests) {
  auto handler = TThread::Create<TKrnQueryHandler>(*KrnMainDM);
  std::int32_t put = 0;
  while (put <= 50000) {
    if (handler->AddQuery(" ", 21, 0)) {
      ++put;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ASSERT_TRUE(WaitFor([&] { return LogHas("app", "database CONNECT : True   Total QueryLoopCount  > 50000"); },
                      std::chrono::seconds(120)));
  EXPECT_TRUE(LogHas("app", "Total QueryLoopCount  > 50000 => make reconnect. recods in Queue"));
  EXPECT_GE(handler->QueryLoopCount(), 50001);
  EXPECT_LT(handler->fLoopsToReconnect2.load(), 50000);
  auto module = handler->LockModule();
  EXPECT_TRUE(handler->Module()->DbConnected());
}

// Requests that write the database, run on a module of their own.
class DatabaseRequests : public QueueThreadTest {
 protected:
  void SetUp() override {
    QueueThreadTest::SetUp();
    TakeQueuedKrnRequests();
    fCache = std::make_unique<TkrnObjCh>(false, 1000);
    kc.store(fCache.get());
    fCache->SetUpdateInProgress(false);
    TKrnConfigTreeNodeRec2 n{};
    n.id = 5;
    n.parID = 0;
    n.objType = 157;
    n.ObjSubtype = 1;
    n.isActive = 1;
    n.State = 3;
    n.state_ex = 4;
    n.state_hw = 5;
    fCache->iAddObject(n, "test");
    fModule = Module("requests");
  }
  void TearDown() override {
    fModule.reset();
    kc.store(nullptr);
    fCache.reset();
    SetKrnRequestRecording(false);
    QueueThreadTest::TearDown();
  }
  void Run(std::int32_t Code, const std::string& Text) {
    TXmlRequestContext ctx{*fModule, "requests", 0, fPacket};
    ASSERT_TRUE(RunKrnRequest(ctx, Code, Text));
  }
  std::string Props(std::int32_t Id) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open("select DATA from OBJECTS_PROPERTIES where ID=" + std::to_string(Id));
    return rows.Eof() ? std::string() : rows.Field(0).AsString();
  }

  std::unique_ptr<TkrnObjCh> fCache;
  std::unique_ptr<TDM_44> fModule;
  TkrnNetnodePacketHandlerRec fPacket{};
};

TEST_F(DatabaseRequests, ParameterChangesAreWrittenAndAnnouncedOnlyWhenSomethingChanged) {
  {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute("insert into OBJECTS_PROPERTIES (ID, DATA) values (5, '<A>1</A><B>2</B>')");
    tra.Commit();
  }
  Run(16, "<OBJID>5</OBJID><MODE>1</MODE><A>1</A><B>2</B><UPDATE_CONFIG>;B;</UPDATE_CONFIG>");
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
  EXPECT_TRUE(TakePendingCalls().empty());
  ASSERT_TRUE(KrnQueueUpdateObjConfig(5, 1, "<A>1</A><B>3</B><C>'x</C>", ";B;C"));
  const auto queued = TakeQueuedKrnRequests();
  ASSERT_EQ(queued.size(), 1u);
  Run(queued[0].Code, queued[0].Text);
  const std::string props = Props(5);
  EXPECT_NE(props.find("<B>3</B>"), std::string::npos) << props;
  EXPECT_NE(props.find("<C>'x</C>"), std::string::npos) << props;
  const auto changed = TakeQueuedKrnRequests();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Code, 15);
  EXPECT_EQ(changed[0].Text, "<OBJID>5</OBJID><MODE>1</MODE>");
  const auto calls = TakePendingCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Name, "xSendNodifyParamByObjId");
  EXPECT_EQ(calls[0].Text, "B=3;C='x;");
}

TEST_F(DatabaseRequests, StoredValuesGoThroughTheProcedureWithBoundValues) {
  TakeSentClientXml();
  ASSERT_TRUE(KrnQueueObjRomUpdate(5, "",
                                   "<OBJROM><TYPE>450</TYPE><DATA>10</DATA><DT>2026-12-17 10:00:00</DT>"
                                   "<DT_OFFSET>3</DT_OFFSET></OBJROM>"
                                   "<OBJROM><TYPE>7</TYPE><DATA>x'); delete from OBJECTS_ROM; --</DATA>"
                                   "<DT>не дата</DT></OBJROM>"));
  const auto queued = TakeQueuedKrnRequests();
  ASSERT_EQ(queued.size(), 1u);
  Run(queued[0].Code, queued[0].Text);
  EXPECT_EQ(Count("select count(*) from OBJECTS_ROM where ID_OBJECT=5"), 2);
  EXPECT_EQ(Count("select count(*) from OBJECTS_ROM where ID_FIELD=450 and DATA='10' and DT_OFFSET=3 "
                  "and DT = timestamp '2026-12-17 10:00:00'"),
            1);
  EXPECT_EQ(Count("select count(*) from OBJECTS_ROM where ID_FIELD=7 and DT is null and "
                  "DATA='x''); delete from OBJECTS_ROM; --'"),
            1);
  const auto changed = TakeQueuedKrnRequests();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Text, "<OBJID>5</OBJID><MODE>1</MODE>");
  std::vector<TSentClientXml> sent;
  for (TSentClientXml& s : TakeSentClientXml())
    if (s.AcCode == 12) sent.push_back(std::move(s));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Xml,
            "<OBJROMUPD><Id_Obj>5</Id_Obj><State>3</State><State_Ex>4</State_Ex><State_Hw>5</State_Hw><Updates>"
            "<OBJROM><TYPE>450</TYPE><DATA>10</DATA><DT>2026-12-17 10:00:00</DT><DT_OFFSET>3</DT_OFFSET></OBJROM>"
            "</Updates></OBJROMUPD>");
}

}  // namespace
}  // namespace qardoa::krn::testing
