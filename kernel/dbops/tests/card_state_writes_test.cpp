#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/card_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/intake/state_updates.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr TDateTime kStateNow = 45100.25;
constexpr std::int32_t kStateCard = 77;
constexpr std::int32_t kArmReq = 0x40000000;

std::vector<std::string> StateSql() {
  std::vector<std::string> texts;
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) texts.push_back(q.Sql);
  return texts;
}

std::string CardUpdate(const std::string& Set) {
  return "update AnotherCust " + Set + ",CUSTSTATUSUPDATEDT='" + DateTimeToLogStr(kStateNow) +
         "' where id_cust=77";
}

class CardStateWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnSetManualClock(kStateNow);
    InitKrnCustsCache(16, 1);
    ASSERT_NE(kcusts.load(), nullptr);
    TKrnCustRec card{};
    card.ID_CUST = kStateCard;
    card.CustStatus = 3;
    card.CustStatusEx = 0;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    TakeQueuedKrnQueries();
    TakePendingStateUpdates();
  }
  void TearDown() override {
    DoneKrnCustsCache();
    TakeQueuedKrnQueries();
    TakePendingStateUpdates();
    KrnUseSystemClock();
  }
  TKrnCustRec Card() {
    TKrnCustRec c{};
    EXPECT_TRUE(kcusts.load()->Get_KrnCustRecById(kStateCard, &c));
    return c;
  }
  void SetDelta(std::int32_t Word) {
    const PKrnCustRec c = kcusts.load()->Get_CustById(kStateCard);
    const auto lock = kcusts.load()->LockCard(c);
    c->DeltaTime = Word;
  }

  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dm"};
};

struct TStateCase {
  const char* Name;
  std::int32_t DeltaBefore;
  std::int32_t CardId, NewState, NewExt;
  bool Result;
  std::int32_t DeltaAfter, StateAfter, ExtAfter;
  std::vector<std::string> Sql;
  std::size_t Notices;
};

TEST_F(CardStateWrites, xUpdateCustState2Cases) {
  const std::vector<TStateCase> cases = {
      {"clear request that was set", kArmReq, kStateCard | kArmReq, 2, -1, true, 0, 2, 0,
       {CardUpdate("set DELTATIME=0,CUSTSTATUS=2")}, 1},
      {"clear request already clear", 0, kStateCard | kArmReq, 2, -1, true, 0, 2, 0,
       {CardUpdate("set CUSTSTATUS=2")}, 1},
      {"request by extended state, no state", 0, kStateCard, -1, 51, true, kArmReq, 3, 51,
       {CardUpdate("set CUSTSTATUSEX=51")}, 1},
      {"set request by flag", 0, kStateCard | 0x20000000, 7, 0, true, kArmReq, 7, 0,
       {CardUpdate("set DELTATIME=1073741824,CUSTSTATUS=7,CUSTSTATUSEX=0")}, 1},
      {"both negative", 0, kStateCard, -1, -1, false, 0, 3, 0, {}, 1},
      {"no card id", 0, kArmReq, 2, 0, false, 0, 3, 0, {}, 0},
  };
  for (const TStateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetDelta(c.DeltaBefore);
    kcusts.load()->Set_CustStates(kStateCard, 3, 0, false);
    EXPECT_EQ(xUpdateCustState2(dm, c.CardId, c.NewState, c.NewExt, true, 5, 0, 9, false),
              c.Result);
    const TKrnCustRec card = Card();
    EXPECT_EQ(card.DeltaTime & kArmReq, c.DeltaAfter);
    EXPECT_EQ(card.CustStatus, c.StateAfter);
    EXPECT_EQ(card.CustStatusEx, c.ExtAfter);
    EXPECT_THAT(StateSql(), ElementsAreArray(c.Sql));
    const std::vector<TPendingStateUpdate> notices = TakePendingStateUpdates();
    ASSERT_EQ(notices.size(), c.Notices);
    if (!notices.empty()) {
      EXPECT_EQ(notices[0].CustId, kStateCard);
      EXPECT_EQ(notices[0].OP_Id, -1);
      EXPECT_EQ(notices[0].Shl_Id, 9);
      EXPECT_EQ(notices[0].Tag, 5);
    }
  }
}

TEST_F(CardStateWrites, KeyHolderIsAlwaysWritten) {
  EXPECT_TRUE(xUpdateCustState2_1(dm, kStateCard, -1, -1, -1, true, false));
  EXPECT_THAT(StateSql(), ElementsAre(CardUpdate("set CURRENTXOID=-1")));
  EXPECT_EQ(Card().CurrentXOid, -1);
  EXPECT_TRUE(xUpdateCustState2_1(dm, kStateCard, 2, 0, 15, true, false));
  EXPECT_THAT(StateSql(), ElementsAre(CardUpdate("set CUSTSTATUS=2,CUSTSTATUSEX=0,CURRENTXOID=15")));
  EXPECT_EQ(Card().CurrentXOid, 15);
  EXPECT_EQ(TakePendingStateUpdates().size(), 2U);
}

TEST_F(CardStateWrites, EventRecordFollowsTheWrite) {
  TKrnEventHandlerRec ev{};
  ev.cust_id = kStateCard | 0x20000000;
  ev.OP_id = 4;
  EXPECT_TRUE(xUpdateCustState3(dm, ev, 2, -1));
  EXPECT_EQ(+ev.cust_id, kStateCard);
  EXPECT_EQ(+ev.Cust_Status, 2);
  EXPECT_EQ(+ev.Cust_DeltaTime, kArmReq);
  EXPECT_EQ(+ev.Cust_StatusUpdated, kStateNow);
  EXPECT_THAT(StateSql(), ElementsAre(CardUpdate("set DELTATIME=1073741824,CUSTSTATUS=2")));
  EXPECT_EQ(TakePendingStateUpdates().size(), 1U);
  EXPECT_FALSE(xUpdateCustState3(dm, ev, -1, -1));
  EXPECT_THAT(StateSql(), IsEmpty());
  EXPECT_THAT(TakePendingStateUpdates(), IsEmpty());
}

TEST_F(CardStateWrites, UncachedCardIsStillWritten) {
  EXPECT_TRUE(xUpdateCustState2(dm, 78, 2, -1, false, 0, 0, 0, false));
  EXPECT_THAT(StateSql(), ElementsAre("update AnotherCust set CUSTSTATUS=2,CUSTSTATUSUPDATEDT='" +
                                      DateTimeToLogStr(kStateNow) + "' where id_cust=78"));
}

TEST_F(CardStateWrites, AlarmActionCode) {
  std::int32_t code = 0;
  for (const auto& [set, expect] : {std::pair{10, false}, std::pair{11, true}}) {
    ASSERT_TRUE(xUpdateCustAlarmAction(dm, kStateCard, set, 1));
    EXPECT_EQ(xGetCustAlarmAction(dm, kStateCard, code), expect) << set;
  }
  EXPECT_EQ(code, 11);
  xUpdateCustState2(dm, kStateCard, 2, -1, false, 0, 0, 0, true);
  EXPECT_FALSE(xGetCustAlarmAction(dm, kStateCard, code));
  EXPECT_FALSE(xUpdateCustAlarmAction(dm, 78, 11, 1));
}

TEST_F(CardStateWrites, PasswordsAndInfoGoAsBoundValues) {
  xSavePasswordandXO(dm, kStateCard, "12'34", 9, true, true, 1);
  std::vector<TQueuedKrnQuery> q = TakeQueuedKrnQueries();
  ASSERT_EQ(q.size(), 1U);
  EXPECT_EQ(q[0].Sql, "update AnotherCust set CUSTINDIVIDUALPASSWORD=?,CURRENTXOID=? where ID_CUST=?");
  EXPECT_EQ(q[0].Values[0].AsText(), "12'34");
  EXPECT_EQ(xGetPassword(dm, kStateCard, true), "12'34");
  std::string pass;
  std::string prev;
  EXPECT_EQ(xGetPassXO(dm, kStateCard, pass, prev), 9);
  xSavePasswordandXO(dm, kStateCard, "", 11, false, true, 0);
  EXPECT_THAT(StateSql(), ElementsAre("update AnotherCust set CURRENTXOID=11 where ID_CUST=77"));
  EXPECT_EQ(xGetPassword(dm, kStateCard, true), "12'34");
  xSavePasswordandXO(dm, kStateCard, "x", 11, false, false, 0);
  EXPECT_THAT(StateSql(), IsEmpty());

  std::string russian;
  for (int i = 0; i < 120; ++i) russian += "ж";
  xSetCustInfo(dm, kStateCard, russian);
  q = TakeQueuedKrnQueries();
  ASSERT_EQ(q.size(), 1U);
  EXPECT_EQ(q[0].Values[0].AsText(), russian.substr(0, 200));
  std::int32_t status = 0;
  std::int32_t ext = 0;
  TDateTime dt = 0;
  EXPECT_TRUE(xGetCustStatusInfo(dm, kStateCard, status, ext, dt));
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(xGetCustStatusInfo(dm, 78, status, ext, dt));
  EXPECT_EQ(xGetOpidByCustIdFromDB(dm, 78), -1);
}

}  // namespace
}  // namespace qardoa::krn
