// The statements the alarm road queues, run in order on a copy of the schema database,
// leave ALARMS, OPERREQS and ANOTHERCUST as the kernel's memory holds them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "framework/database/firebird_client.h"
#include "framework/testing/test_files.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/request_table.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/operator_requests.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kRoadCard = 30;

class AlarmRoadDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnSetManualClock(45100.5);
    ASSERT_TRUE(InitLocalAlarmsTable());
    ASSERT_TRUE(InitLocalReqTable());
    InitKrnCustsCache(16, 1);
    TKrnCustRec card{};
    card.ID_CUST = kRoadCard;
    card.CustStatus = 3;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    TakeQueuedKrnQueries();
    std::filesystem::copy_file(testing::SchemaDatabase(), fPath);
    fParams.Database = fPath;
    fParams.UserName = "SYSDBA";
    fParams.Password = "masterkey";
    fAtt = TFbAttachment::Open(fParams);
    TFbTransaction tra = fAtt.StartTransaction();
    tra.Execute("insert into ANOTHERCUST(ID_CUST,CUSTSTATUS) values(?,3)", {kRoadCard});
    tra.Commit();
  }
  void TearDown() override {
    fAtt.Close();
    DoneKrnCustsCache();
    FreeLocalReqTable();
    FreeLocalAlarmsTable();
    TakeQueuedKrnQueries();
    KrnUseSystemClock();
  }
  // What the deferred-SQL thread does: each statement in queue order, each committed.
  void RunQueued() {
    for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) {
      SCOPED_TRACE(q.Sql);
      TFbTransaction tra = fAtt.StartTransaction();
      ASSERT_NO_THROW(tra.Execute(q.Sql, q.Values));
      tra.Commit();
    }
  }
  std::vector<std::string> Rows(const std::string& Sql) {
    std::vector<std::string> rows;
    TFbTransaction tra = fAtt.StartTransaction();
    for (TFbResultSet set = tra.Open(Sql); !set.Eof(); set.Next()) {
      std::string row;
      for (std::size_t i = 0; i < set.FieldCount(); ++i) {
        row += (i == 0 ? "" : "|") + set.Field(i).AsString();
      }
      rows.push_back(row);
    }
    tra.Commit();
    return rows;
  }

  test::TTempFolder fFolder;
  std::string fPath = fFolder.File("road.fdb");
  TFbConnectParams fParams;
  TFbAttachment fAtt;
  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dm"};
};

TEST_F(AlarmRoadDatabase, StatementsLeaveTheTablesAsMemoryHoldsThem) {
  xSmartUpdateAlarmWithStatusTecCode(dm, 40, kRoadCard, 20, 2, 0, 555, 0, "test");
  xUpdateTaggedAlarmByParam16(dm, 40, kRoadCard, 21, 3, 0, 556, 0x11, 0xBEEF, "test");
  xDoUpdateAlarmAttrs(dm, kRoadCard, 2, 3, 777, 0, true, false);
  for (const std::int32_t pot : {5, 6, 7}) {
    xSmartUpdateAlarmWithStatusTecCode(dm, 40, kRoadCard, static_cast<std::uint32_t>(17 + pot),
                                       pot, 0, 600, 0, "test");
  }
  const std::uint32_t pots = KrnPotNumToMask(5) | KrnPotNumToMask(6) | KrnPotNumToMask(7);
  EXPECT_EQ(xRmAlaByCustIdFromFewPots(dm, kRoadCard, pots, false, 0), 3);
  ASSERT_TRUE(xSmartUpdateReqT1(dm, 7, 40, kRoadCard, 301, 9, 0, 0, 0x123456789ALL, 0, 1));
  EXPECT_TRUE(xUpdateCustState2_1(dm, kRoadCard | 0x20000000, 2, 51, 12, false, false));
  xSavePasswordandXO(dm, kRoadCard, "77'01", 12, true, true, 1);
  xSetCustInfo(dm, kRoadCard, "Сторож на месте");
  RunQueued();

  std::vector<TAlarmRec> alarms;
  LocalAlarmTable()->GeAllAlarms(alarms);
  std::vector<std::string> heldAlarms;
  for (const TAlarmRec& a : alarms) {
    heldAlarms.push_back(Format("%u|%d|%d|%d|%d|%d", a.id, a.ObjId, a.AlarmFact, a.AlarmStatus,
                                a.id_Glass, static_cast<std::int32_t>(a.OperActionId)));
  }
  EXPECT_EQ(Rows("select ID,OBJID,ALARMFACT,ALARMSTATUS,ID_GLASS,OPERACTIONID from ALARMS "
                 "order by ID"),
            heldAlarms);
  ASSERT_EQ(heldAlarms.size(), 2U);

  const TOperReqsRec req = *LocalRequestTable()->GetReqById(7);
  EXPECT_THAT(Rows("select ID,PIN,CUSTID from OPERREQS"),
              ::testing::ElementsAre("7|" + std::to_string(req.PIN + 0) + "|30"));
  EXPECT_EQ(req.PIN + 0, 0x123456789ALL);

  TKrnCustRec card{};
  ASSERT_TRUE(kcusts.load()->Get_KrnCustRecById(kRoadCard, &card));
  EXPECT_THAT(Rows("select CUSTSTATUS,CUSTSTATUSEX,CURRENTXOID,DELTATIME,CUSTINDIVIDUALPASSWORD,"
                   "CUSTINFO from ANOTHERCUST where ID_CUST=30"),
              ::testing::ElementsAre(Format("%d|%d|%d|%d|", card.CustStatus, card.CustStatusEx,
                                            card.CurrentXOid, card.DeltaTime) +
                                     xGetPassword(dm, kRoadCard, true) + "|Сторож на месте"));
}

}  // namespace
}  // namespace qardoa::krn
