// The start-up data of duty-officer workstations on real links: the shared packet built
// once under its lock and handed out, the link established only after a good send.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "framework/base/sync.h"
#include "framework/testing/test_files.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/feeds/duty_officer_packets.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/requests/duty_startup_requests.h"
#include "kernel/requests/tests/workstation_fixture.h"

namespace qardoa::krn {
namespace {

constexpr const char* kNoPacket = "Нет готового пакета данных для АРМа Халвек.";
constexpr const char* kBuilding = "Формируем пакет данных для АРМа Халвек...";
constexpr const char* kBuilt = "Закончили подготовку пакета данных для АРМа Халвек(";
constexpr const char* kTaken = "Берём готовый пакет данных для АРМа Халвек(";
constexpr const char* kAlreadyBuilt = ") уже подготовлен!";
constexpr const char* kAsked = "Запрос пакета данных для АРМа Халвек...";

// The occurrences of Text in Log from From on.
std::size_t Occurrences(const std::string& Log, const std::string& Text, std::size_t From = 0) {
  std::size_t count = 0;
  for (std::size_t at = Log.find(Text, From); at != std::string::npos; at = Log.find(Text, at + Text.size())) ++count;
  return count;
}

class DutyStartupTest : public testing::WorkstationTest {
 protected:
  void SetUp() override {
    WorkstationTest::SetUp();
    // The packet reads the dictionaries of a real database.
    fPath = fFolder.File("work.fdb");
    fMain = testing::AttachSchemaCopy(fPath);
    InitKrnPersonsCache(16);
    CreateDataModuleGlobals();
    SetPendingAnswer("xGetXmlTecList", 0, "<TEC/>");
    AddNode(kPanel, 0, 157, 1, kCard, 0, "Прибор");
    fMark = testing::InfoLog().size();
  }
  void TearDown() override {
    KrnGPSMsgHandler.store(nullptr);
    WorkstationTest::TearDown();
    SetServerMsgHandlerDatabase(nullptr);
    fMain.reset();
    DisposeKrnPersonsCache();
    FreeDataModuleGlobals();
  }
  // The handlers of the open links on their database.
  void Connected() {
    WalkLinks([](TLinkInfo& R) {
      TCorraNetServerMsgHandler* handler = HandlerOf(R.Handler);
      EXPECT_TRUE(testing::WaitUntil([&] {
        auto lock = handler->LockModule();
        return handler->Module() != nullptr && handler->Module()->DbConnected();
      }));
      return true;
    });
  }
  std::string LogSinceMark() { return testing::InfoLog().substr(fMark); }
  std::vector<std::int32_t> Codes(const std::vector<testing::TArrival>& Got) {
    std::vector<std::int32_t> codes;
    for (const testing::TArrival& a : Got) codes.push_back(a.Code);
    return codes;
  }
  void Ask() {
    Connected();
    Request(1352);
  }

  std::size_t fMark = 0;
  test::TTempFolder fFolder;
  std::string fPath;
  std::unique_ptr<TDM_44> fMain;
};

TEST(HalvekPacketFormTest, WorkstationCodesTakeTheSecondForm) {
  for (const std::int32_t code : {4, 24, 25}) EXPECT_TRUE(TakesHalvekPacketV2(code)) << code;
  for (const std::int32_t code : {0, 12, 26, 29, 31, 36, -1, 4 + 32}) EXPECT_FALSE(TakesHalvekPacketV2(code)) << code;
}

TEST_F(DutyStartupTest, OnlyALoggedInLinkNotYetEstablishedIsServed) {
  Workstation(24, lcsInitial);
  for (const TCorraConState state : {lcsInitial, lcsAppRegistered, lcsConEstablished}) {
    Record()->StoreConnState(state);
    Request(1352);
    for (const testing::TArrival& a : Arrivals()) EXPECT_NE(a.Code, 1358) << state;
    EXPECT_TRUE(NextXml(std::chrono::milliseconds(200)).find("DBCONNECT") == std::string::npos);
    EXPECT_EQ(Record()->LoadConnState(), state);
  }
  EXPECT_EQ(Occurrences(LogSinceMark(), kAsked), 0u);
}

TEST_F(DutyStartupTest, ThePacketIsBuiltInTheFirstPassAndSentInTheSecond) {
  Workstation(12, lcsUserRegistered);
  Ask();
  const std::string log = LogSinceMark();
  const std::size_t noPacket = log.find(kNoPacket);
  const std::size_t building = log.find(kBuilding);
  const std::size_t built = log.find(kBuilt);
  const std::size_t taken = log.find(kTaken);
  ASSERT_NE(taken, std::string::npos) << log << "|" << testing::ErrorLog().substr(testing::ErrorLog().size() > 3000 ? testing::ErrorLog().size() - 3000 : 0);
  EXPECT_LT(noPacket, building);
  EXPECT_LT(building, built);
  EXPECT_LT(built, taken);
  EXPECT_EQ(Record()->LoadConnState(), lcsConEstablished);
  const std::vector<std::int32_t> codes = Codes(Arrivals());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 1352), codes.end()) << ::testing::PrintToString(codes);
  bool closed = false;
  for (std::string xml = NextXml(std::chrono::milliseconds(500)); !xml.empty();
       xml = NextXml(std::chrono::milliseconds(500)))
    closed |= xml.find("<DATASTEND2") != std::string::npos;
  EXPECT_TRUE(closed);
  // Without the tracker thread no mobile-object alarms go.
  EXPECT_EQ(Occurrences(log, "МПО"), 0u);
}

TEST_F(DutyStartupTest, AWorkstationGetsTheReadyPacketAsOneMessage) {
  Workstation(12, lcsUserRegistered);
  Ask();
  Arrivals();
  Record()->appType = 24;
  Record()->StoreConnState(lcsUserRegistered);
  fMark = testing::InfoLog().size();
  TKrnGPSMessageHandler tracker;
  KrnGPSMsgHandler.store(&tracker);
  Ask();
  const std::vector<std::int32_t> codes = Codes(Arrivals());
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1358), 1) << ::testing::PrintToString(codes);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1352), 0);
  const std::string log = LogSinceMark();
  EXPECT_EQ(Occurrences(log, kBuilding), 0u);
  EXPECT_EQ(Occurrences(log, kTaken), 1u);
  EXPECT_EQ(Occurrences(log, "МПО для АРМа Халвек"), 1u);
  EXPECT_EQ(Record()->LoadConnState(), lcsConEstablished);
}

TEST_F(DutyStartupTest, TwoWorkstationsAskingAtOnceBuildThePacketOnce) {
  const std::vector<std::uint64_t> links = OpenLinks(2);
  for (const std::uint64_t link : links) {
    TLinkInfo* li = nullptr;
    ASSERT_GE(GetLinkInfoByHandle2(link, li), 0);
    li->appType = 24;
    li->StoreConnState(lcsUserRegistered);
  }
  Connected();
  {
    // Both find no packet under the read lock before either may build it.
    SyncReadGuard read(*PreparedHalvekDataTMREWS());
    Peer->Command("send 0 " + testing::FrameHex(1352, ""));
    Peer->Command("send 1 " + testing::FrameHex(1352, ""));
    ASSERT_TRUE(testing::WaitUntil([&] { return Occurrences(LogSinceMark(), kNoPacket) >= 2; }));
  }
  ASSERT_TRUE(testing::WaitUntil([&] { return Occurrences(LogSinceMark(), kTaken) >= 2; }));
  const std::string log = LogSinceMark();
  EXPECT_EQ(Occurrences(log, kBuilt), 1u);
  EXPECT_EQ(Occurrences(log, kAlreadyBuilt), 1u);
}

TEST_F(DutyStartupTest, AFailedSendLeavesTheLinkLoggedIn) {
  Workstation(12, lcsUserRegistered);
  Ask();
  Arrivals();
  Record()->appType = 24;
  Record()->StoreConnState(lcsUserRegistered);
  fMark = testing::InfoLog().size();
  const std::int32_t before = fHandler->ftotal();
  const std::uint64_t server = serverhandle.load();
  Connected();
  {
    SyncWriteGuard write(*PreparedHalvekDataTMREWS());
    Peer->Command("send 0 " + testing::FrameHex(1352, ""));
    ASSERT_TRUE(testing::WaitUntil([&] { return Occurrences(LogSinceMark(), kAsked) >= 1; }));
    serverhandle.store(0);
  }
  ASSERT_TRUE(testing::WaitUntil([&] { return fHandler->ftotal() > before; }));
  serverhandle.store(server);
  EXPECT_EQ(Occurrences(LogSinceMark(), "Ошибка отправки пакета данных v.2 для АРМа Халвек!"), 1u);
  EXPECT_EQ(Record()->LoadConnState(), lcsUserRegistered);
  EXPECT_EQ(Occurrences(LogSinceMark(), "тревоги для АРМа Халвек"), 0u);
}

}  // namespace
}  // namespace qardoa::krn
