#include "kernel/dbops/card_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

using ::testing::IsEmpty;
using testing::Node;

constexpr std::int32_t kInfoPanel = 300;
constexpr std::int32_t kInfoLoop = 301;
constexpr std::int32_t kInfoLoop2 = 302;
constexpr std::int32_t kInfoLoop3 = 303;
constexpr std::int32_t kInfoLoop4 = 304;
constexpr std::int32_t kInfoCard = 90;

class CardInfo : public testing::CacheTest {
 protected:
  void SetUp() override {
    MakeCache();
    AddAll({Node(kInfoPanel).Type(157).Sub(5).Cust(kInfoCard).Flags(1),
            Node(kInfoLoop).Par(kInfoPanel).Type(162).La(1).Cust(91).Flags(1),
            Node(kInfoLoop2).Par(kInfoPanel).Type(162).La(2).Cust(92).Flags(1),
            Node(kInfoLoop3).Par(kInfoPanel).Type(162).La(3).Cust(93).Flags(1),
            Node(kInfoLoop4).Par(kInfoPanel).Type(162).La(4).Cust(94)});
    PKrnConfigTreeNodeRec2 panel = cache->Get_ObjectById(kInfoPanel, "test");
    panel->ObjInfo.TACTIC = 45;
    panel->State = 2;
    panel->state_ex = 6;
    PKrnConfigTreeNodeRec2 loop = cache->Get_ObjectById(kInfoLoop, "test");
    loop->State = 7;
    loop->state_ex = 3;
    loop->state_hw = 4;
    kc.store(cache.get());
    InitKrnCustsCache(16, 1);
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    DoneKrnCustsCache();
    kc.store(nullptr);
    TakeQueuedKrnQueries();
  }
  template <class TEdit>
  void PutCard(std::int32_t Id, TEdit Edit) {
    TKrnCustRec c{};
    c.ID_CUST = Id;
    Edit(c);
    ASSERT_TRUE(kcusts.load()->AddCust(c, "test"));
  }

  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dm"};
};

TEST_F(CardInfo, MessageRecordTakesTheCardTheContractAndTheDevice) {
  TKrnDogRec contract{};
  contract.ID_DOG = 5;
  contract.CONTRACTISACTIVE = 1;
  contract.CUSTEXPIRATIONDATE = 46000;
  ASSERT_TRUE(kcusts.load()->AddDog(contract, "test"));
  PutCard(kInfoCard, [](TKrnCustRec& c) {
    c.ID_DOG = 5;
    c.CustNum = 1200;
    c.CustZoneNum = 3;
    c.CustStatus = 2;
    c.CustStatusEx = 51;
    c.CustAlwaysGuarded = -1;
    c.TimeFailToAlarm = 10;
    c.CurrentXOid = 17;
    c.ObjId = kInfoPanel;
  });
  TKrnMsgHandlerRec mhr{};
  mhr.cust_id = kInfoCard;
  mhr.ShleifId = kInfoLoop;
  EXPECT_TRUE(dm.xGetCustInfo2(mhr));
  EXPECT_EQ(+mhr.cust_num, 1200);
  EXPECT_EQ(+mhr.Cust_ZoneNum, 3);
  EXPECT_EQ(+mhr.Cust_Status, 2);
  EXPECT_EQ(+mhr.Cust_StatusEx, 51);
  EXPECT_EQ(+mhr.Cust_AllWaysGuarded, 0);
  EXPECT_EQ(+mhr.Cust_CurrentXoId, 17);
  EXPECT_TRUE(mhr.Cust_IsValidContract);
  EXPECT_EQ(+mhr.Cust_ContractExpireDate, 46000);
  EXPECT_EQ(+mhr.Cust_TimeFailToAlarm, 45);  // the device's tactic wins
  EXPECT_EQ(+mhr.ObjState, 7);  // of the loop
  EXPECT_EQ(+mhr.ObjStateEx, 3);
  EXPECT_EQ(+mhr.ObjStateHw, 4);

  TKrnEventHandlerRec ev{};
  ev.cust_id = kInfoCard;
  EXPECT_TRUE(xGetCustInfo3(dm, ev));
  EXPECT_EQ(+ev.cust_num, 1200);
  EXPECT_EQ(+ev.Cust_TimeFailToAlarm, 45);
  EXPECT_TRUE(ev.Cust_IsValidContract);
}

TEST_F(CardInfo, ContractlessCardIsValidUnlessPaused) {
  for (const auto& [paused, valid] : {std::pair{0, true}, std::pair{1, false}}) {
    DoneKrnCustsCache();
    InitKrnCustsCache(16, 1);
    PutCard(kInfoCard, [paused = paused](TKrnCustRec& c) {
      c.isPaused = static_cast<std::int16_t>(paused);
      c.ObjId = kInfoLoop;  // a loop: the device is its panel
      c.TimeFailToAlarm = 10;
    });
    TKrnMsgHandlerRec mhr{};
    mhr.cust_id = kInfoCard;
    mhr.Cust_ContractExpireDate = 1;
    EXPECT_TRUE(dm.xGetCustInfo2(mhr));
    EXPECT_EQ(mhr.Cust_IsValidContract, valid) << paused;
    EXPECT_EQ(+mhr.Cust_ContractExpireDate, 0);
    EXPECT_EQ(+mhr.Cust_TimeFailToAlarm, 45);
  }
}

TEST_F(CardInfo, UncachedCardStillFillsTheObjectStates) {
  TKrnMsgHandlerRec mhr{};
  mhr.cust_id = 77;
  mhr.OP_id = kInfoPanel;
  mhr.cust_num = 5;
  EXPECT_FALSE(dm.xGetCustInfo2(mhr));
  EXPECT_EQ(+mhr.cust_num, 5);
  EXPECT_EQ(+mhr.ObjState, 2);
  EXPECT_EQ(+mhr.ObjStateEx, 6);
  TKrnEventHandlerRec ev{};
  ev.cust_id = 77;
  EXPECT_FALSE(xGetCustInfo3(dm, ev));
}

TEST_F(CardInfo, RadioDevicePasswordReachesTheCardsInTheSameState) {
  // The source card on the first loop; 92 shares its state, 93 keeps its own password by
  // its parameter bit, 94 sits on an inactive loop, the panel's card stands in another state.
  PutCard(91, [](TKrnCustRec& c) { c.CustStatus = 2; });
  PutCard(92, [](TKrnCustRec& c) { c.CustStatus = 2; });
  PutCard(93, [](TKrnCustRec& c) { c.CustStatus = 2; c.DeltaTime = 0x20; });
  PutCard(94, [](TKrnCustRec& c) { c.CustStatus = 2; });
  PutCard(kInfoCard, [](TKrnCustRec& c) { c.CustStatus = 3; });
  ASSERT_TRUE(kcusts.load()->Set_PasswordsAndXO(91, "1234", "0000", 8));
  TKrnMsgHandlerRec mhr{};
  mhr.IsOperatorCmdAnswer = true;
  mhr.OP_id = kInfoPanel;
  mhr.ShleifId = kInfoLoop;
  mhr.QueryCmdCode = 5;
  EXPECT_FALSE(UpdateSarnixPassXOs(dm, mhr));
  EXPECT_THAT(TakeQueuedKrnQueries(), IsEmpty());
  mhr.QueryCmdCode = 1;
  EXPECT_FALSE(UpdateSarnixPassXOs(dm, mhr));
  const std::vector<TQueuedKrnQuery> q = TakeQueuedKrnQueries();
  ASSERT_EQ(q.size(), 1U);
  EXPECT_EQ(q[0].Values[2].AsInteger(), 92);
  std::string pass;
  std::string prev;
  EXPECT_EQ(xGetPassXO(dm, 92, pass, prev), 8);
  EXPECT_EQ(pass, "1234");
  EXPECT_EQ(prev, "0000");
  for (const std::int32_t other : {93, 94, kInfoCard}) {
    EXPECT_EQ(xGetPassword(dm, other, true), "") << other;
  }
}

}  // namespace
}  // namespace qardoa::krn
