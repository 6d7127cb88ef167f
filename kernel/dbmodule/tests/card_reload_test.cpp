#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/transport/obj_conf_updates.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

using TConfUpdate = std::pair<std::int32_t, std::int32_t>;

std::vector<TPendingCall> Named(const std::vector<TPendingCall>& Calls, const std::string& Name) {
  std::vector<TPendingCall> found;
  for (const TPendingCall& c : Calls)
    if (c.Name == Name) found.push_back(c);
  return found;
}

constexpr int kNever = 1;
constexpr int kAlways = 2;

class CardReload : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCustsCache(16, 1);
    InitKrnCustGenAlarmTZCache(16);
    NeverTimeId.store(kNever);
    AlwaysTimeId.store(kAlways);
    fDm = Module();
    TakePendingCalls();
    TakeObjConfUpdateReqs();
  }
  void TearDown() override {
    fDm.reset();
    DisposeKrnCustGenAlarmTZCache();
    DoneKrnCustsCache();
    NeverTimeId.store(0);
    AlwaysTimeId.store(0);
    KrnCacheLogSwitch.store(false);
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  void CardRow(int Id, const std::string& Columns, const std::string& Values) {
    Exec("insert into ANOTHERCUST (ID_CUST, " + Columns + ") values (" + std::to_string(Id) + ", " + Values + ")");
  }
  void SetColumns(int Id, const std::string& Assignments) {
    Exec("update ANOTHERCUST set " + Assignments + " where ID_CUST=" + std::to_string(Id));
  }
  PKrnCustRec Card(int Id) { return kcusts.load()->Get_CustById(Id); }
  bool Listed(int Id) { return krnCustGenAlarmTZCache.load()->Get_ByIdCust(Id) >= 0; }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(CardReload, ACachedCardKeepsItsRunningStateButFollowsTheRow) {
  CardRow(12, "CUSTNUM, ZONENUM, CUSTNAME, CUSTSTATUS, CUSTALWAYSGUARDED, CUSTINDIVIDUALPASSWORD, LASTEVENTID, GROUP_ID",
          "100, 1, 'Старое', 3, 0, '111', 5, 7");
  Exec("insert into ANOTHERCUST_EXT (ID_CUST, OBJHARDWARE) values (12, 'Пульт')");
  ASSERT_EQ(fDm->xCustModifyOrAdd(12, "T", false, false), 0);
  ASSERT_NE(Card(12), nullptr);
  EXPECT_EQ(Card(12)->CustStatus, 3);  // a new card takes every column
  EXPECT_EQ(Card(12)->GetCustIndividualPassword(), "111");
  EXPECT_EQ(Card(12)->Group_Id, 7);
  EXPECT_EQ(CustTextOf(Card(12)->AnotherCust_Ext.ObjHardware), "Пульт");
  EXPECT_EQ(Card(12)->AnotherCust_Ext.RecMode & 1, 1);

  Card(12)->CustStatus = 2;
  Card(12)->LastEventId = 77;
  Card(12)->CustAlwaysGuarded = 0x0001;
  SetColumns(12, "CUSTNAME='Новое', CUSTSTATUS=7, CUSTALWAYSGUARDED=4097, CUSTINDIVIDUALPASSWORD='222', "
                 "LASTEVENTID=9, GROUP_ID=0");
  ASSERT_EQ(fDm->xCustModifyOrAdd(12, "T", false, false), 0);
  EXPECT_EQ(Card(12)->GetCustName(), "Новое");
  EXPECT_EQ(Card(12)->CustStatus, 2);
  EXPECT_EQ(Card(12)->LastEventId, 77u);
  EXPECT_EQ(Card(12)->GetCustIndividualPassword(), "111");
  EXPECT_EQ(Card(12)->CustAlwaysGuarded, 0x1001);
  EXPECT_EQ(Card(12)->Group_Id, -1);

  SetColumns(12, "CUSTALWAYSGUARDED=0, DELTATIME=32");  // the card asks for its own password
  ASSERT_EQ(fDm->xCustModifyOrAdd(12, "T", false, false), 0);
  EXPECT_EQ(Card(12)->CustAlwaysGuarded, 0x0001);
  EXPECT_EQ(Card(12)->GetCustIndividualPassword(), "222");
  EXPECT_FALSE(fDm->xROQuery.Active());
  EXPECT_THAT(TakeObjConfUpdateReqs(), ElementsAre(TConfUpdate{-1, 12}, TConfUpdate{-1, 12}, TConfUpdate{-1, 12}));
}

TEST_F(CardReload, ACardMissingEverywhereIsCachedWithItsIdOnly) {
  ASSERT_EQ(fDm->xCustModifyOrAdd(55, "T", false, false), 0);
  ASSERT_NE(Card(55), nullptr);
  EXPECT_EQ(Card(55)->CustNum, 0);
  EXPECT_EQ(Card(55)->Group_Id, -1);
  EXPECT_EQ(fDm->xCustModifyOrAdd(-1, "T", false, false), -1);
  DoneKrnCustsCache();
  EXPECT_EQ(fDm->xCustModifyOrAdd(55, "T", false, false), -1);
}

TEST_F(CardReload, ANumberChangeSortsTheCardAgain) {
  CardRow(12, "CUSTNUM, ZONENUM", "100, 1");
  ASSERT_EQ(fDm->xCustModifyOrAdd(12, "T", false, false), 0);
  SetColumns(12, "CUSTNUM=200, ZONENUM=2");
  ASSERT_EQ(fDm->xCustModifyOrAdd(12, "T", false, false), 0);
  EXPECT_EQ(kcusts.load()->Get_CustByNum(100, 1), nullptr);
  EXPECT_EQ(kcusts.load()->Get_CustByNum(200, 2), Card(12));
}

TEST_F(CardReload, TheGeneratedAlarmListAndTheRegimeTimeFollowTheSchedule) {
  CardRow(12, "CUSTTZID, TIMEGENALARMNOARM, TIMEGENALARMNODISARM", "5, 10, 0");
  ASSERT_EQ(fDm->xCustModifyOrAdd(12, "T", false, false), 0);
  EXPECT_TRUE(Listed(12));
  EXPECT_TRUE(Named(TakePendingCalls(), "xSetFlagArmedInOutRezTimeEx").empty());  // a new card

  struct TCase {
    int Tz, NoArm, NoDisArm;
    bool Listed;
    std::int64_t Mode;  // 0: no call
  } cases[] = {
      {kNever, 10, 0, false, 9},  // the "never" schedule cannot be armed outside itself
      {kNever, 10, 0, false, 0},
      {kAlways, 0, 10, false, 9},
      {7, 0, 10, true, 6},
      {7, 0, 0, false, 0},
  };
  for (const TCase& c : cases) {
    SetColumns(12, "CUSTTZID=" + std::to_string(c.Tz) + ", TIMEGENALARMNOARM=" + std::to_string(c.NoArm) +
                       ", TIMEGENALARMNODISARM=" + std::to_string(c.NoDisArm));
    ASSERT_EQ(fDm->xCustModifyOrAdd(12, "T", false, false), 0);
    EXPECT_EQ(Listed(12), c.Listed) << c.Tz << "/" << c.NoArm << "/" << c.NoDisArm;
    const auto regime = Named(TakePendingCalls(), "xSetFlagArmedInOutRezTimeEx");
    if (c.Mode == 0) {
      EXPECT_TRUE(regime.empty()) << c.Tz;
      continue;
    }
    ASSERT_EQ(regime.size(), 1u);
    EXPECT_EQ(regime[0].Args, (std::vector<std::int64_t>{-1, 12, c.Mode, 0, 0}));
  }
  SetColumns(12, "CUSTTZID=" + std::to_string(kAlways));
  ASSERT_EQ(fDm->xCustModifyOrAdd(12, "T", false, false), 0);
  EXPECT_EQ(Named(TakePendingCalls(), "xSetFlagArmedInOutRezTimeEx").at(0).Args.at(2), 9);
}

TEST_F(CardReload, AllBoundCardsAreReloaded) {
  CardRow(1, "OBJID, RANGEID, CUSTNAME", "10, 1, 'один'");
  CardRow(2, "OBJID, RANGEID, CUSTNAME", "11, 1, 'два'");
  CardRow(3, "OBJID, RANGEID, CUSTNAME", "0, 1, 'без объекта'");
  EXPECT_EQ(fDm->xCustModifyOrAdd_All("T"), 0);
  ASSERT_NE(Card(1), nullptr);
  EXPECT_EQ(Card(2)->GetCustName(), "два");
  EXPECT_EQ(Card(3), nullptr);
  EXPECT_FALSE(fDm->xROQuery.Active());
  EXPECT_FALSE(fDm->xROQuery2.Active());
}

TEST_F(CardReload, ContractsOneOrAll) {
  Exec("insert into DOGOVORA (ID_DOG, DOGNUM, LITDOGNUM, STRDOGNUM, CONTRACTISACTIVE) values (3, 44, 'А', 'А-44', 1)");
  Exec("insert into DOGOVORA (ID_DOG, DOGNUM, STRDOGNUM, CONTRACTISACTIVE) values (4, 45, 'Б-45', 0)");
  CardRow(20, "ID_DOG", "3");
  CardRow(21, "ID_DOG", "3");
  CardRow(22, "ID_DOG", "4");

  TKrnMemoryStream ms;
  EXPECT_EQ(fDm->xDogModifyOrAdd(3, &ms, "T", false), 21);
  TKrnDogRec dog;
  ASSERT_TRUE(kcusts.load()->Get_Dog(3, dog));
  EXPECT_EQ(dog.DOGNUM, -1);
  EXPECT_EQ(dog.GetSTRDOGNUM(), "А-44");
  EXPECT_EQ(dog.CONTRACTISACTIVE, 1);
  ASSERT_EQ(ms.Bytes.size(), 8u);
  std::int32_t ids[2];
  std::memcpy(ids, ms.Bytes.data(), sizeof ids);
  EXPECT_EQ(ids[0], 20);
  EXPECT_EQ(ids[1], 21);
  EXPECT_FALSE(kcusts.load()->Get_Dog(4, dog));

  Exec("update DOGOVORA set CONTRACTISACTIVE=0 where ID_DOG=3");
  KrnCacheLogSwitch.store(true);
  EXPECT_EQ(fDm->xDogModifyOrAdd(-1, nullptr, "T", false), 0);
  ASSERT_TRUE(kcusts.load()->Get_Dog(3, dog));
  EXPECT_EQ(dog.CONTRACTISACTIVE, 0);
  ASSERT_TRUE(kcusts.load()->Get_Dog(4, dog));
  EXPECT_EQ(dog.GetSTRDOGNUM(), "Б-45");
  EXPECT_THAT(test::ReadFile(GetDatedLogFileName("caches", "log", -1)), HasSubstr("Обновили договор ID_DOG = 4"));
  const auto web = Named(TakePendingCalls(), "WardexNotyContractsModify");
  ASSERT_EQ(web.size(), 2u);
  EXPECT_EQ(web[0].Args, (std::vector<std::int64_t>{3}));
  EXPECT_EQ(web[1].Args, (std::vector<std::int64_t>{-1}));
  EXPECT_FALSE(fDm->xROQuery.Active());

  DoneKrnCustsCache();
  EXPECT_EQ(fDm->xDogModifyOrAdd(3, nullptr, "T", false), -1);
}

}  // namespace
}  // namespace qardoa::krn
