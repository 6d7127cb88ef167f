#include "kernel/alarms/request_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "kernel/alarms/tests/tables_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Req;

class RequestTable : public testing::TablesTest {
 protected:
  TkrnLocalRequestTable table;
};

TEST_F(RequestTable, OpenRequestOfACard) {
  ASSERT_GE(table.AddRequest(Req(5, 1, 30, kReqClassAutoDrop)), 0);
  ASSERT_GE(table.AddRequest(Req(9, 1, 30)), 0);
  ASSERT_GE(table.AddRequest(Req(7, 2, 30)), 0);
  EXPECT_EQ(table.GetReqIdByCustId(1, 30, false), 9);
  EXPECT_EQ(table.GetReqIdByCustId(1, 30, true), 5);
  EXPECT_EQ(table.GetReqIdByCustId(2, 30, false), 7);
  EXPECT_EQ(table.DeleteReqById(9), true);
  EXPECT_EQ(table.GetReqIdByCustId(1, 30, false), 5);  // only a marked one is left
  EXPECT_EQ(table.GetReqIdByCustId(3, 30, false), -1);
  EXPECT_EQ(table.GetReqIdByCustId(0, 30, true), -1);
  EXPECT_EQ(table.GetReqIdByCustId(1, 0, true), -1);
}

TEST_F(RequestTable, IdsLists) {
  TOperReqsRec a = Req(3, 1, 30);
  a.XO_id = 8;
  TOperReqsRec b = Req(1, 2, 30);
  b.ObjId = 6;
  TOperReqsRec c = Req(2, 1, 31);
  c.ObjId = 6;
  for (const TOperReqsRec& r : {a, b, c}) ASSERT_GE(table.AddRequest(r), 0);
  EXPECT_THAT(table.GetReqIdsList(0, 0, 0, 30, 0), ElementsAre(1, 3));
  EXPECT_THAT(table.GetReqIdsList(1, 0, 0, 30, 0), ElementsAre(3));
  EXPECT_THAT(table.GetReqIdsList(0, 8, 6, 0, 0), ElementsAre(1, 2, 3));
  EXPECT_THAT(table.GetReqIdsList(2, 8, 0, 31, 0), IsEmpty());
  EXPECT_THAT(table.GetReqIdsList(-1, 0, 0, 30, 0), IsEmpty());
  EXPECT_THAT(table.GetReqIdsList(0, 0, 0, 0, 0), IsEmpty());
  EXPECT_EQ(table.GetReqIdByObjIdXOId(6, 8), -1);
  EXPECT_THAT(table.GetReqIdsListByObjId(6, 1, 0), IsEmpty());
}

TEST_F(RequestTable, SlotsReturnBelowTheMarkOrToTheFreeList) {
  for (std::int32_t id = 1; id <= 3; ++id) ASSERT_GE(table.AddRequest(Req(id, 1, 30)), 0);
  EXPECT_EQ(table.HighWaterMark(), 3);
  EXPECT_TRUE(table.DeleteReqById(3));  // the highest slot
  EXPECT_EQ(table.HighWaterMark(), 2);
  EXPECT_EQ(table.FreeSlotCount(), 0);
  EXPECT_TRUE(table.DeleteReqById(1));
  EXPECT_EQ(table.HighWaterMark(), 2);
  EXPECT_EQ(table.FreeSlotCount(), 1);
  ASSERT_GE(table.AddRequest(Req(4, 1, 30)), 0);  // reuses slot 0
  EXPECT_EQ(table.FreeSlotCount(), 0);
  EXPECT_EQ(table.HighWaterMark(), 2);
  EXPECT_TRUE(table.DeleteReqById(4));
  EXPECT_TRUE(table.DeleteReqById(2));  // the last request
  EXPECT_EQ(table.AllReqCount(), 0);
  EXPECT_EQ(table.HighWaterMark(), 0);
  EXPECT_EQ(table.FreeSlotCount(), 0);
  EXPECT_FALSE(table.DeleteReqById(2));
}

TEST_F(RequestTable, SameIdReplacesTheHeldRequest) {
  ASSERT_EQ(table.AddRequest(Req(4, 1, 30)), 0);
  ASSERT_EQ(table.AddRequest(Req(8, 1, 30)), 1);
  const std::int32_t version = table.TableVersion();
  EXPECT_EQ(table.AddRequest(Req(4, 2, 31)), 0);
  EXPECT_EQ(table.AllReqCount(), 2);
  EXPECT_EQ(table.HighWaterMark(), 2);
  EXPECT_EQ(table.TableVersion(), version + 1);
  TOperReqsRec held{};
  ASSERT_TRUE(table.GetReqDataById(4, held));
  EXPECT_EQ(held.CustId + 0, 31);
  EXPECT_FALSE(table.GetReqDataById(0, held));
  EXPECT_FALSE(table.GetReqById(5).has_value());
}

TEST_F(RequestTable, DropDelayGrowsWithTheClassBits) {
  const TDateTime raised = 45100.5;
  const double second = 1.0 / 86400;
  struct Case {
    std::int32_t classBits, delay, multiplier;
  };
  const std::vector<Case> cases = {
      {0, 60, 1}, {0x4000, 60, 2}, {0x8000, 60, 4}, {0xC000, 60, 6}, {0xC000, 86400, 6}};
  for (const Case& c : cases) {
    TkrnLocalRequestTable t;
    ASSERT_GE(t.AddRequest(Req(1, 1, 30, kReqClassAutoDrop | c.classBits, raised)), 0);
    ASSERT_GE(t.AddRequest(Req(2, 1, 30, c.classBits, raised)), 0);  // not auto-drop
    ASSERT_GE(t.AddRequest(Req(3, 2, 30, kReqClassAutoDrop | c.classBits, raised)), 0);
    const double due = static_cast<double>(c.delay) * c.multiplier;
    KrnSetManualClock(raised + (due - 1) * second);
    EXPECT_THAT(t.GetDropList(c.delay, 1), IsEmpty()) << c.classBits << "/" << c.delay;
    KrnSetManualClock(raised + (due + 1) * second);
    EXPECT_THAT(t.GetDropList(c.delay, 1), ElementsAre(1)) << c.classBits << "/" << c.delay;
    EXPECT_EQ(t.AllReqCount(), 2);
    EXPECT_FALSE(t.GetReqById(1).has_value());
  }
}

TEST_F(RequestTable, DropListWalksOnAfterEachDrop) {
  for (std::int32_t id = 1; id <= 4; ++id) {
    ASSERT_GE(table.AddRequest(Req(id, 1, 30, kReqClassAutoDrop, 45000.0)), 0);
  }
  KrnSetManualClock(45001.0);
  EXPECT_THAT(table.GetDropList(60, 1), ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(table.AllReqCount(), 0);
  EXPECT_THAT(table.GetDropList(0, 1), IsEmpty());
  EXPECT_THAT(table.GetDropList(60, 0), IsEmpty());
}

TEST_F(RequestTable, OverflowChangesNothing) {
  for (std::int32_t id = 1; id <= TkrnLocalRequestTable::kMaxRequests; ++id) {
    ASSERT_GE(table.AddRequest(Req(id, 1, id)), 0) << id;
  }
  const std::int32_t version = table.TableVersion();
  const testing::LogSince errors(testing::ErrorLogPath());
  EXPECT_EQ(table.AddRequest(Req(TkrnLocalRequestTable::kMaxRequests + 1, 1, 1)), -1);
  EXPECT_THAT(errors.Text(), HasSubstr("iGetReqTableFreeRecPtr Переполнение таблицы запросов!!"));
  EXPECT_EQ(table.AllReqCount(), TkrnLocalRequestTable::kMaxRequests);
  EXPECT_EQ(table.TableVersion(), version);
  // A request already held still replaces in place.
  EXPECT_EQ(table.AddRequest(Req(5, 2, 5)), 4);
  ASSERT_TRUE(table.DeleteReqById(100));
  EXPECT_EQ(table.AddRequest(Req(TkrnLocalRequestTable::kMaxRequests + 1, 1, 1)),
            TkrnLocalRequestTable::kMaxRequests - 1);
}

TEST_F(RequestTable, SnapshotAndMemInfo) {
  table.AddRequest(Req(1, 1, 30));
  const std::vector<std::uint8_t> packed = {9, 8, 7};
  std::vector<std::uint8_t> buf;
  std::int32_t size = 0;
  std::int32_t raw = 0;
  EXPECT_FALSE(table.GetZippedReqs(buf, size, raw));
  EXPECT_TRUE(table.SetZippedReqs(packed, 789, true));
  ASSERT_TRUE(table.GetZippedReqs(buf, size, raw));
  EXPECT_EQ(buf, packed);
  EXPECT_EQ(raw, 789);
  std::int64_t total = 0;
  EXPECT_EQ(table.GetMemInfo(total), "Запросы: 1 из 16384, всего памяти 1179651");
  table.AddRequest(Req(2, 1, 30));
  EXPECT_FALSE(table.GetZippedReqs(buf, size, raw));
  table.ToggleReqCS(true);
  std::vector<TOperReqsRec> all;
  EXPECT_EQ(table.GeAllReqs(all), 2);
  EXPECT_TRUE(table.SetZippedReqs(packed, 789, false));
  table.ToggleReqCS(false);
  EXPECT_TRUE(table.GetZippedReqs(buf, size, raw));
}

TEST(RequestTables, InitAndFreeTheKernelTable) {
  ASSERT_TRUE(InitLocalReqTable());
  ASSERT_NE(LocalRequestTable(), nullptr);
  EXPECT_EQ(LocalRequestTable()->AddRequest(testing::Req(1, 1, 1)), 0);
  FreeLocalReqTable();
  EXPECT_EQ(LocalRequestTable(), nullptr);
}

}  // namespace
}  // namespace qardoa::krn
