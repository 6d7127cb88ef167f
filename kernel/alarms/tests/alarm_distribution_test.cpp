#include "kernel/alarms/alarm_distribution.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "framework/database/tests/firebird_test_db.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/request_table.h"
#include "kernel/alarms/tests/tables_fixture.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/transport/buffer_broadcast.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::int32_t DistLe(const std::vector<std::uint8_t>& B, std::size_t At, std::size_t Width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < Width; ++i) v |= static_cast<std::uint32_t>(B[At + i]) << (8 * i);
  return Width == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
}

// One update packet as a workstation reads it.
struct TUpdatePacket {
  std::uint16_t Code = 0;
  std::int32_t Size = 0;
  std::int32_t Deleted = 0;
  std::int32_t Added = 0;
  std::vector<std::int32_t> Removed;      // alarm ids, or request (id, type) pairs flattened
  std::vector<std::int32_t> FirstFields;  // the first int32 of each added record
  bool CrcOk = false;
};

TUpdatePacket ParsePacket(const TSentClientBuffer& Sent, std::size_t RemovedSize,
                          std::size_t RecordSize) {
  TUpdatePacket p;
  const std::vector<std::uint8_t>& b = Sent.Bytes;
  p.Code = Sent.Code;
  p.Size = DistLe(b, 0, 4);
  p.Deleted = DistLe(b, 8, 2);
  p.Added = DistLe(b, 10, 2);
  for (std::int32_t i = 0; i < p.Deleted * static_cast<std::int32_t>(RemovedSize / 4); ++i) {
    p.Removed.push_back(DistLe(b, 12 + 4 * i, 4));
  }
  const std::size_t records = 12 + RemovedSize * p.Deleted;
  for (std::int32_t i = 0; i < p.Added; ++i)
    p.FirstFields.push_back(DistLe(b, records + RecordSize * i, 4));
  std::vector<std::uint8_t> zeroed = b;
  std::memset(zeroed.data() + 4, 0, 4);
  const auto crc = static_cast<std::uint32_t>(
      ::crc32(::crc32(0L, Z_NULL, 0), zeroed.data(), static_cast<uInt>(zeroed.size())));
  p.CrcOk = crc == static_cast<std::uint32_t>(DistLe(b, 4, 4));
  return p;
}

std::vector<TSentClientBuffer> SentWithCode(std::uint16_t Code) {
  std::vector<TSentClientBuffer> matching;
  for (TSentClientBuffer& s : TakeSentClientBuffers()) {
    if (s.Code == Code) matching.push_back(std::move(s));
  }
  return matching;
}

class AlarmDistribution : public testing::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    KrnSetManualClock(45100.5);
    ASSERT_TRUE(InitLocalAlarmsTable());
    ASSERT_TRUE(InitLocalReqTable());
    TakeSentClientBuffers();
    main = std::make_unique<TDM_44>("/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "mdm");
    // A module that never connects: the records are filled, the database is not used.
    handler = std::make_unique<TKrnAlarmsHandler>(
        *main, nullptr,
        [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
           const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); });
  }
  void TearDown() override {
    handler.reset();
    FreeLocalAlarmsTable();
    FreeLocalReqTable();
    TakeSentClientBuffers();
    TablesTest::TearDown();
  }

  std::vector<TUpdatePacket> AlarmPackets() {
    std::vector<TUpdatePacket> packets;
    for (const TSentClientBuffer& s : SentWithCode(1338)) {
      EXPECT_EQ(s.EndTag, "<AlarmData2End/>");
      packets.push_back(ParsePacket(s, 4, sizeof(TKrnAlarmRec)));
    }
    return packets;
  }
  std::vector<TUpdatePacket> ReqPackets() {
    std::vector<TUpdatePacket> packets;
    for (const TSentClientBuffer& s : SentWithCode(1355)) {
      EXPECT_EQ(s.EndTag, "<RequestDataEnd/>");
      packets.push_back(ParsePacket(s, 8, sizeof(TReqRecType1)));
    }
    return packets;
  }
  // Cycles every 2.5 s of the clock.
  void CycleAfter(std::int64_t Ms) {
    KrnAdvanceClock(Ms);
    handler->DoCycle();
  }

  std::unique_ptr<TDM_44> main;
  std::unique_ptr<TKrnAlarmsHandler> handler;
};

TEST_F(AlarmDistribution, AlarmAddedAndDroppedInOneCycleGoesOutAsDeleted) {
  const TAlarmRec a = testing::Alarm(5, 2, 50, 60);
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
  ASSERT_TRUE(handler->AddAlarmToList(a));
  ASSERT_TRUE(LocalAlarmTable()->DeleteAlarmById(5));
  ASSERT_TRUE(handler->AddAlarmToList(a));
  handler->DoCycle();
  const auto packets = AlarmPackets();
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_EQ(packets[0].Added, 0);
  EXPECT_THAT(packets[0].Removed, ElementsAre(5, 5));
  EXPECT_EQ(packets[0].Size, 12 + 4 * 2);
  EXPECT_TRUE(packets[0].CrcOk);
}

TEST_F(AlarmDistribution, MarkedAlarmGoesOutAsDeleted) {
  TAlarmRec a = testing::Alarm(6, 2, 50, 60);
  a.OperActionId = 0x0001AA63;
  LocalAlarmTable()->AddAlarm(a);
  handler->AddAlarmToList(a);
  TAlarmRec b = testing::Alarm(7, 2, 50, 60);
  LocalAlarmTable()->AddAlarm(b);
  handler->AddAlarmToList(b);
  handler->DoCycle();
  const auto packets = AlarmPackets();
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_THAT(packets[0].Removed, ElementsAre(6));
  EXPECT_THAT(packets[0].FirstFields, ElementsAre(50));  // objId of alarm 7
  EXPECT_EQ(packets[0].Size, 12 + 4 + 711);
  EXPECT_TRUE(packets[0].CrcOk);
}

TEST_F(AlarmDistribution, SixHundredChangesGoAsTwoPacketsInTwoCycles) {
  for (std::uint32_t id = 1; id <= 600; ++id) {
    const TAlarmRec a = testing::Alarm(id, 1, 50, 60);
    ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
    ASSERT_TRUE(handler->AddAlarmToList(a));
  }
  handler->DoCycle();
  auto packets = AlarmPackets();
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_EQ(packets[0].Added, 512);
  EXPECT_EQ(packets[0].Size, 12 + 711 * 512);
  EXPECT_TRUE(packets[0].CrcOk);
  CycleAfter(2500);
  packets = AlarmPackets();
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_EQ(packets[0].Added, 88);
  EXPECT_TRUE(packets[0].CrcOk);
  CycleAfter(2500);
  EXPECT_THAT(AlarmPackets(), IsEmpty());
}

TEST_F(AlarmDistribution, DelayedDropArrivesAfterTenSecondsAndWithinTwentyTwoAndAHalf) {
  handler->DoCycle();  // cycles at 0, 2.5, 5 … s after the thread's start
  KrnAdvanceClock(100);
  ASSERT_TRUE(handler->AddDelayedDropAlarm(9));  // queued at 0.1 s
  std::int64_t atMs = 0;
  for (std::int64_t now = 2500; now <= 30000 && atMs == 0; now += 2500) {
    KrnAdvanceClock(now == 2500 ? 2400 : 2500);
    handler->DoCycle();
    for (const TUpdatePacket& p : AlarmPackets()) {
      if (!p.Removed.empty()) atMs = now;
    }
  }
  EXPECT_EQ(atMs, 12500);

  // Queued just after a due check, it waits for the next check ten seconds on.
  KrnAdvanceClock(100);  // 12.6 s after the first cycle
  ASSERT_TRUE(handler->AddDelayedDropAlarm(10));
  std::int64_t secondMs = 0;
  for (std::int64_t now = 15000; now <= 40000 && secondMs == 0; now += 2500) {
    KrnAdvanceClock(now == 15000 ? 2400 : 2500);
    handler->DoCycle();
    for (const TUpdatePacket& p : AlarmPackets()) {
      if (!p.Removed.empty()) secondMs = now;
    }
  }
  EXPECT_GE(secondMs - 12600, 10000);
  EXPECT_LE(secondMs - 12600, 22500);
}

TEST_F(AlarmDistribution, RequestPackets) {
  TOperReqsRec r = testing::Req(3, 1, 30);
  ASSERT_GE(LocalRequestTable()->AddRequest(r), 0);
  ASSERT_TRUE(handler->AddReqToList(3, 1));
  ASSERT_GE(LocalRequestTable()->AddRequest(testing::Req(4, 2, 30)), 0);
  ASSERT_TRUE(handler->AddReqToList(4, 2));
  handler->DoCycle();
  auto packets = ReqPackets();
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_EQ(packets[0].Deleted, 0);
  EXPECT_THAT(packets[0].FirstFields, ElementsAre(3));  // the type-2 request is not sent
  EXPECT_EQ(packets[0].Size, 12 + 789);
  EXPECT_TRUE(packets[0].CrcOk);

  ASSERT_TRUE(LocalRequestTable()->DeleteReqById(3));
  ASSERT_TRUE(handler->AddReqToList(3, 1 | static_cast<std::int32_t>(kReqUpdateDeleted)));
  CycleAfter(2500);
  packets = ReqPackets();
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_THAT(packets[0].Removed, ElementsAre(3, 1));
  EXPECT_EQ(packets[0].Size, 12 + 8);
  EXPECT_TRUE(packets[0].CrcOk);

  ASSERT_TRUE(handler->AddReqToList(4, 2));  // still held, but of type 2
  CycleAfter(2500);
  EXPECT_THAT(ReqPackets(), IsEmpty());
}

TEST_F(AlarmDistribution, AttributeChangeQueuedTwiceGoesOnceWithTheNewestValues) {
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(testing::Alarm(9, 2, 50, 60)));
  const std::int32_t version = LocalAlarmTable()->TableVersion();
  TAlarmAttrUpdateList list{};
  list.ListCount = 1;
  TAlarmAttrUpdateListRec entry{0x400, 15, 9, 0};
  std::memcpy(list.IdList.data(), &entry, sizeof entry);
  ASSERT_TRUE(handler->AddAAUToList(list));
  entry = {0x800, 16, 9, 0};
  std::memcpy(list.IdList.data(), &entry, sizeof entry);
  ASSERT_TRUE(handler->AddAAUToList(list));
  handler->DoCycle();
  const auto sent = SentWithCode(1341);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].EndTag, "<UpdateAlaVisAttrsEnd/>");
  ASSERT_EQ(sent[0].Bytes.size(), 4U + 16U);
  EXPECT_EQ(DistLe(sent[0].Bytes, 0, 4), 1);
  EXPECT_EQ(DistLe(sent[0].Bytes, 4, 4), 0x800);
  EXPECT_EQ(DistLe(sent[0].Bytes, 8, 4), 16);
  EXPECT_EQ(DistLe(sent[0].Bytes, 12, 4), 9);
  EXPECT_GT(LocalAlarmTable()->TableVersion(), version);
  EXPECT_EQ(LocalAlarmTable()->GetAlarmIdById(9)->AlarmFact + 0, 0x800);
}

TEST_F(AlarmDistribution, FullRingsRefuseWithTheirLines) {
  const testing::LogSince errors(testing::ErrorLogPath());
  for (std::int32_t i = 1; i < TKrnAlarmsHandler::kReqRingSize; ++i) {
    ASSERT_TRUE(handler->AddReqToList(i, 1));
  }
  EXPECT_FALSE(handler->AddReqToList(5000, 1));
  EXPECT_THAT(errors.Text(), HasSubstr("AddReqToList Переполнение списка обновлений!"));
  for (std::int32_t i = 1; i < TKrnAlarmsHandler::kDropRingSize; ++i) {
    ASSERT_TRUE(handler->AddDelayedDropAlarm(static_cast<std::uint32_t>(i)));
  }
  EXPECT_FALSE(handler->AddDelayedDropAlarm(5000));
}

TEST_F(AlarmDistribution, KernelThreadSendsFromItsOwnCycleAndStops) {
  KrnUseSystemClock();
  KrnThreadsDBAllowed.store(true);
  KrnDBLost.store(false);
  test::TTestDatabase db;
  const TDM_44 kernelMain(db.Path(), "SYSDBA", "masterkey", "mdm");
  const testing::LogSince appLog(testing::AppLogPath());
  ASSERT_TRUE(InitAlarmsHandler(kernelMain));
  const TAlarmRec a = testing::Alarm(11, 2, 50, 60);
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
  ASSERT_TRUE(KrnAlarmsHandler()->AddAlarmToList(a));
  std::vector<TUpdatePacket> packets;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (packets.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    packets = AlarmPackets();
  }
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_THAT(packets[0].FirstFields, ElementsAre(50));
  FreeAlarmsHandler();
  EXPECT_EQ(KrnAlarmsHandler(), nullptr);
  EXPECT_THAT(appLog.Text(), HasSubstr("Остановили KrnAlarmsHandler"));
}

TEST(AlarmDistributionSleep, CycleOfThreeSecondsSleepsOneAndOfOneSleepsOneAndAHalf) {
  EXPECT_EQ(TKrnAlarmsHandler::CycleSleepMs(3000, 1000), 1000);
  EXPECT_EQ(TKrnAlarmsHandler::CycleSleepMs(1000, 1000), 1500);
  EXPECT_EQ(TKrnAlarmsHandler::CycleSleepMs(2500, 1000), 1000);
}

}  // namespace
}  // namespace qardoa::krn
