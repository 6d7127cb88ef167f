#include "kernel/dbops/emergency_handoff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dbops/reaction_operations.h"
#include "kernel/dbops/tests/reaction_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using testing::kRCard;
using testing::kRDevice;
using testing::kRKernelApp;

constexpr std::int32_t kLoneDevice = 45;
constexpr std::int32_t kLoneCard = 31;

// (code, user, card, text) of the events written since the last take.
std::vector<std::string> Events() {
  std::vector<std::string> out;
  for (const TPendingCall& e : testing::TakeTapeEvents())
    out.push_back(std::to_string(e.Args[2]) + ":" + std::to_string(e.Args[1]) + ":" + std::to_string(e.Args[5]) +
                  ":" + e.Text);
  return out;
}

class EmergencyHandoff : public testing::ReactionDbTest {
 protected:
  void SetUp() override {
    ReactionDbTest::SetUp();
    parEnableReact112.store(true);
    KrnCacheReactexec()->Add(kExecTypeOrganisation, kExecEmergencyService, 1, "112");
    SetBits(kRDevice, kBsPassTo112 | kBsAsk112Accepted);
    auto lone = testing::MakeRec(testing::Node(kLoneDevice).Type(157));
    lone->ObjInfo.BsConnectType = kBsPassTo112;
    AddNode(std::move(lone));
    TKrnCustRec card{};
    card.ID_CUST = kLoneCard;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
  }
  void SetBits(std::int32_t Id, std::int32_t Bits) {
    fObjects->Get_ObjectById(Id, "test")->ObjInfo.BsConnectType = Bits;
  }
  std::uint32_t StandingAlarm(std::uint32_t Id, std::int32_t Pot = 2) {
    TAlarmRec a{};
    a.id = Id;
    a.id_Glass = Pot;
    a.ObjId = kRDevice;
    a.CustId = kRCard;
    EXPECT_TRUE(LocalAlarmTable()->AddAlarm(a));
    return Id;
  }
  bool Stands(std::uint32_t Id) {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    for (const TAlarmRec& a : all)
      if (a.id == Id) return true;
    return false;
  }
};

TEST_F(EmergencyHandoff, SwitchedOffNothingHappens) {
  parEnableReact112.store(false);
  EXPECT_FALSE(xSendAlarmToSystem112(*fDm, kRCard, kRDevice, 601));
  EXPECT_FALSE(xDropAlarmOnMessageFromSystem112(*fDm, kRCard, kRDevice, StandingAlarm(601)));
  EXPECT_TRUE(Stands(601));
  EXPECT_FALSE(xCheckAlarmIsAccepted(*fDm, kRCard, kRDevice));
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(KrnCacheAlarmreact()->GetCount(), 0);
}

TEST_F(EmergencyHandoff, AnObjectInTestModeIsNotPassedOn) {
  fObjects->Get_ObjectById(kRDevice, "test")->isActive = 0x21;
  EXPECT_FALSE(xSendAlarmToSystem112(*fDm, kRCard, kRDevice, 601));
  EXPECT_THAT(Events(), ElementsAre("760:900:30:Тревога не передана в 112 - установлен режим \"Проверка\""));
  EXPECT_EQ(KrnCacheAlarmreact()->GetCount(), 0);
}

TEST_F(EmergencyHandoff, ACallThatReachesNoWebClientIsRecordedAs1013) {
  // The card has no node of its own: the device given is the object.
  EXPECT_FALSE(xSendAlarmToSystem112(*fDm, kLoneCard, kLoneDevice, 601));
  const auto exec = KrnCacheAlarmreact()->GetAlarmExec(601, kExecEmergencyService);
  ASSERT_TRUE(exec.has_value()) << "the call stays recorded";
  EXPECT_EQ(exec->typeExec, kExecTypeOrganisation);
  EXPECT_EQ(KrnCacheAlarmreact()->Get(601)->idDevice, kLoneDevice);
  const std::vector<std::string> events = Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "1013:900:31:112");
  TKrnCustRec card{};
  ASSERT_TRUE(kcusts.load()->Get_KrnCustRecById(kLoneCard, &card));
  EXPECT_EQ(card.LastCmdCode, 1000);
  // Without bit 0x1 nothing is passed on.
  SetBits(kLoneDevice, kBsAsk112Accepted);
  EXPECT_FALSE(xSendAlarmToSystem112(*fDm, kLoneCard, kLoneDevice, 602));
  EXPECT_FALSE(KrnCacheAlarmreact()->Get(602).has_value());
}

TEST_F(EmergencyHandoff, TheAcceptanceClearsTheAlarmOnlyWithBothBits) {
  SetBits(kRDevice, kBsPassTo112);
  EXPECT_FALSE(xDropAlarmOnMessageFromSystem112(*fDm, kRCard, kRDevice, StandingAlarm(601)));
  EXPECT_TRUE(Stands(601));
  SetBits(kRDevice, kBsPassTo112 | kBsAsk112Accepted);
  EXPECT_TRUE(xDropAlarmOnMessageFromSystem112(*fDm, kRCard, kRDevice, 601));
  EXPECT_FALSE(Stands(601));
  EXPECT_THAT(Events(), ElementsAre("1021:900:30:112"));
  // A gone alarm id takes the card's alarm in pot 2, 4 or 10.
  StandingAlarm(605, 4);
  EXPECT_TRUE(xDropAlarmOnMessageFromSystem112(*fDm, kRCard, kRDevice, 4242));
  EXPECT_FALSE(Stands(605));
}

TEST_F(EmergencyHandoff, AnAlarmStateReturnsToArmedOnlyFromSevenWith49Or96) {
  struct TCase {
    std::int32_t Ext;
    std::int32_t StateAfter;
  };
  for (const TCase c : {TCase{49, 2}, TCase{96, 2}, TCase{50, 7}}) {
    SCOPED_TRACE(c.Ext);
    kcusts.load()->Set_CustStates(kRCard, 7, c.Ext, false);
    Events();
    EXPECT_TRUE(xDropAlarmOnMessageFromSystem112(*fDm, kRCard, kRDevice, 0));
    std::int32_t state = 0, ext = 0;
    TDateTime at = 0;
    ASSERT_TRUE(kcusts.load()->Get_CustStates(kRCard, state, ext, at));
    EXPECT_EQ(state, c.StateAfter);
    const std::vector<std::string> events = Events();
    if (c.StateAfter == 2) {
      EXPECT_THAT(events, ElementsAre("1020:900:30:112"));
      EXPECT_EQ(fObjects->Get_ObjectById(kRDevice, "test")->State, 2);
    } else {
      EXPECT_TRUE(events.empty());
    }
  }
}

TEST_F(EmergencyHandoff, AnAcceptedCallThatIsThenClosedIsNoLongerAccepted) {
  StoredReaction(500, kExecEmergencyService, {1000, 1003});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  EXPECT_TRUE(xCheckAlarmIsAccepted(*fDm, kRCard, kRDevice));
  SetBits(kRDevice, kBsPassTo112);
  EXPECT_FALSE(xCheckAlarmIsAccepted(*fDm, kRCard, kRDevice)) << "without bit 0x2";
  SetBits(kRDevice, kBsPassTo112 | kBsAsk112Accepted);
  ASSERT_TRUE(SetActionReact(*fDm, 1012, 500, kExecEmergencyService, kRCard, -1, 7, 0, "", 2));
  EXPECT_FALSE(xCheckAlarmIsAccepted(*fDm, kRCard, kRDevice));
}

}  // namespace
}  // namespace qardoa::krn
