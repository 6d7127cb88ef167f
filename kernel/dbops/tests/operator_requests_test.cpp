#include "kernel/dbops/operator_requests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/database/firebird_client.h"
#include "framework/testing/test_files.h"
#include "kernel/alarms/alarm_distribution.h"
#include "kernel/alarms/request_table.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/transport/buffer_broadcast.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::vector<std::string> Statements(const std::vector<TQueuedKrnQuery>& Queries) {
  std::vector<std::string> texts;
  for (const TQueuedKrnQuery& q : Queries) {
    texts.push_back(q.Sql.substr(0, q.Sql.find('(')) + ":" +
                    std::to_string(q.Values[0].AsInteger()));
  }
  return texts;
}

std::string ErrorLogText() {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(testing::TestLogFolder() + "/" + day + "/err_" + day + ".log");
}

class OperatorRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnSetManualClock(45100.5);
    ASSERT_TRUE(InitLocalReqTable());
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    FreeLocalReqTable();
    TakeQueuedKrnQueries();
    KrnUseSystemClock();
  }
  TOperReqsRec Held(std::int32_t Id) { return *LocalRequestTable()->GetReqById(Id); }

  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dm"};
};

TEST_F(OperatorRequests, SameCardAndKeyHolderReplacesTheOlderRequest) {
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 5, 40, 30, 301, 7, kReqClassAutoDrop, 0, 0, 0, 1));
  TakeQueuedKrnQueries();
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 9, 41, 30, 302, 7, 0, 0, 0, 0, 1));
  EXPECT_FALSE(LocalRequestTable()->GetReqById(5).has_value());
  const TOperReqsRec now = Held(9);
  EXPECT_EQ(now.InitialId + 0, 5);
  EXPECT_EQ(now.ReqClass & kReqClassAutoDrop, kReqClassAutoDrop);  // carried over
  EXPECT_THAT(Statements(TakeQueuedKrnQueries()),
              ElementsAre("delete from OperReqs where id=?:5", "insert into OperReqs:9"));
  TOperReqsRec open{};
  ASSERT_TRUE(xGetReqByCustId(dm, 30, open));
  EXPECT_EQ(open.id + 0, 9);
}

TEST_F(OperatorRequests, OtherKeyHolderOrPinKeepsBoth) {
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 5, 40, 30, 301, 7, 0, 0, 0, 0, 1));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 6, 40, 30, 301, 8, 0, 0, 0, 0, 1));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 7, 40, 30, 301, 0, 0, 0, 0x1234, 0, 1));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 8, 40, 30, 301, 0, 0, 0, 0x1234, 0, 1));  // same PIN
  EXPECT_EQ(LocalRequestTable()->AllReqCount(), 3);
  EXPECT_FALSE(LocalRequestTable()->GetReqById(7).has_value());
  EXPECT_EQ(Held(8).InitialId + 0, 7);
}

TEST_F(OperatorRequests, RemoveOnlyAndReplaceOnlyClasses) {
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 5, 40, 30, 301, 7, 0, 0, 0, 0, 1));
  TakeQueuedKrnQueries();
  EXPECT_FALSE(xSmartUpdateReqT1(dm, 6, 40, 30, 301, 7, kReqClassOnlyRemove, 0, 0, 0, 1));
  EXPECT_EQ(LocalRequestTable()->AllReqCount(), 0);
  EXPECT_THAT(Statements(TakeQueuedKrnQueries()), ElementsAre("delete from OperReqs where id=?:5"));
  EXPECT_FALSE(xSmartUpdateReqT1(dm, 7, 40, 30, 301, 7, kReqClassOnlyReplace, 0, 0, 0, 1));
  EXPECT_THAT(TakeQueuedKrnQueries(), IsEmpty());
}

TEST_F(OperatorRequests, FieldMatchingKeepsTheLowestInitialId) {
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 5, 40, 30, 301, 7, 0, 0, 0, 0, 1));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 6, 41, 31, 301, 8, 0, 0, 0, 0, 1));
  // Matched by device 40 or key holder 8: both go, the series keeps id 5.
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 9, 40, 0, 301, 8,
                                kReqClassMatchDevice | kReqClassMatchKeyHolder, 0, 0, 0, 1));
  EXPECT_EQ(LocalRequestTable()->AllReqCount(), 1);
  EXPECT_EQ(Held(9).InitialId + 0, 5);
}

TEST_F(OperatorRequests, MissingIdOrTypeIsRefusedWithAMaskedPin) {
  TOperReqsRec rr{};
  rr.ReqType = 1;
  rr.XO_id = 7;
  rr.CustId = 30;
  rr.PIN = 0x123456789A;
  xUpdateReq(dm, rr);
  EXPECT_THAT(ErrorLogText(),
              HasSubstr("xUpdateReq Недостаточно параметров!{id=0,Type=1,XO_Id=7,ObjId=0,"
                        "CustId=30,PIN=********9A}"));
  EXPECT_EQ(LocalRequestTable()->AllReqCount(), 0);
  EXPECT_THAT(TakeQueuedKrnQueries(), IsEmpty());
  EXPECT_EQ(MaskedPinText(0x3C), "3C");
}

TEST_F(OperatorRequests, DropsByIdByListAndWhenDue) {
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 5, 40, 30, 301, 7, kReqClassAutoDrop, 0, 0, 0, 1));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 6, 40, 31, 301, 8, 0, 0, 0, 0, 1));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 7, 41, 32, 301, 9, 0, 0, 0, 0, 1));
  TakeQueuedKrnQueries();
  parAutoDropReqDelay.store(60);
  EXPECT_EQ(xUpdateReqList1(dm, 0), 0);
  EXPECT_THAT(TakeQueuedKrnQueries(), IsEmpty());
  KrnAdvanceClock(61000);
  EXPECT_EQ(xUpdateReqList1(dm, 0), 1);
  EXPECT_THAT(Statements(TakeQueuedKrnQueries()), ElementsAre("delete from OperReqs where id=?:5"));
  xDropReq(dm, 0, 1, 0, 40, 0);
  EXPECT_THAT(Statements(TakeQueuedKrnQueries()), ElementsAre("delete from OperReqs where id=?:6"));
  xDropReq(dm, 7, 1, 0, 0, 0);
  EXPECT_EQ(LocalRequestTable()->AllReqCount(), 0);
  parAutoDropReqDelay.store(0);
}

// The queued statements on a copy of the schema database leave OperReqs as the table holds.
TEST_F(OperatorRequests, StatementsRunOnTheSchemaDatabase) {
  const test::TTempFolder folder;
  const std::string path = folder.File("reqs.fdb");
  std::filesystem::copy_file(testing::SchemaDatabase(), path);
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 5, 40, 30, 301, 7, 0, 0, 0x1122334455LL, 0, 1));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 9, 41, 30, 302, 7, 0, 3, 0x7FFFFFFFFFFFLL, 4, 2));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 11, 42, 33, 303, 8, 0, 0, 0, 0, 1));
  TFbConnectParams params;
  params.Database = path;
  params.UserName = "SYSDBA";
  params.Password = "masterkey";
  TFbAttachment att = TFbAttachment::Open(params);
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) {
    TFbTransaction tra = att.StartTransaction();
    tra.Execute(q.Sql, q.Values);
    tra.Commit();
  }
  TFbTransaction tra = att.StartTransaction();
  TFbResultSet rows =
      tra.Open("select ID, PIN, TAG1, TAG2, OPERACTIONID, CUSTID from OPERREQS order by ID");
  std::vector<std::int64_t> seen;
  for (; !rows.Eof(); rows.Next()) {
    const auto id = static_cast<std::int32_t>(rows.Field(0).AsInteger());
    const TOperReqsRec held = Held(id);
    EXPECT_EQ(rows.Field(1).AsInt64(), held.PIN + 0);
    EXPECT_EQ(rows.Field(2).AsInteger(), held.Tag1 + 0);
    EXPECT_EQ(rows.Field(3).AsInteger(), held.Tag2 + 0);
    EXPECT_EQ(rows.Field(4).AsInteger(), held.OperActionId + 0);
    EXPECT_EQ(rows.Field(5).AsInteger(), held.CustId + 0);
    seen.push_back(id);
  }
  EXPECT_THAT(seen, ElementsAre(9, 11));
}

// The workstations hear of a replaced request as (id, type) and of the new one in full.
TEST_F(OperatorRequests, ReplacementReachesTheWorkstations) {
  KrnUseSystemClock();
  const test::TTempFolder folder;
  const std::string path = folder.File("thread.fdb");
  std::filesystem::copy_file(testing::SchemaDatabase(), path);
  const TDM_44 kernelMain(path, "SYSDBA", "masterkey", "mdm");
  ASSERT_TRUE(InitAlarmsHandler(kernelMain));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 5, 40, 30, 301, 7, 0, 0, 0, 0, 1));
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 9, 40, 30, 301, 7, 0, 0, 0, 0, 1));
  // Every request packet until the new request has gone out in full.
  std::vector<std::pair<std::int32_t, std::int32_t>> deleted;
  std::vector<std::int32_t> added;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::find(added.begin(), added.end(), 9) == added.end() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const TSentClientBuffer& sent : TakeSentClientBuffers()) {
      if (sent.Code != 1355) continue;
      const auto at = [&](std::size_t Offset) {
        std::int32_t v = 0;
        std::memcpy(&v, sent.Bytes.data() + Offset, 4);
        return v;
      };
      const std::int32_t removedCount = at(8) & 0xFFFF;
      const std::int32_t addedCount = (at(8) >> 16) & 0xFFFF;
      EXPECT_EQ(static_cast<std::int32_t>(sent.Bytes.size()),
                12 + 8 * removedCount + 789 * addedCount);
      for (std::int32_t i = 0; i < removedCount; ++i) {
        deleted.emplace_back(at(12 + 8 * i), at(16 + 8 * i));
      }
      for (std::int32_t i = 0; i < addedCount; ++i) {
        added.push_back(at(12 + 8 * removedCount + 789 * static_cast<std::size_t>(i)));
      }
    }
  }
  FreeAlarmsHandler();
  EXPECT_THAT(added, ::testing::Contains(9));
  EXPECT_THAT(deleted, ::testing::Contains(std::make_pair(5, 1)));
  EXPECT_THAT(added, ::testing::Not(::testing::Contains(9 | 0x40000000)));
}

}  // namespace
}  // namespace qardoa::krn
