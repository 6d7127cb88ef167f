#include "kernel/dbops/operator_alarm_action.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/dbops/tests/reaction_fixture.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn::operator_alarm_action_test {
namespace {

using testing::kRCard;
using testing::kRDevice;

constexpr std::int32_t kActionCode = 1100;
constexpr std::int32_t kOperator = 33;

class OperatorAlarmAction : public testing::ReactionDbTest {
 protected:
  static void Standing(std::uint32_t Id, std::int32_t Pot, std::int32_t Fact, std::int32_t Status = 512) {
    TAlarmRec a{};
    a.id = Id;
    a.id_Glass = Pot;
    a.ObjId = kRDevice;
    a.CustId = kRCard;
    a.AlarmDate = testing::kRNow - 0.01;
    a.AlarmFact = Fact;
    a.AlarmStatus = Status;
    ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
  }
  // pot:status:fact of every standing alarm, in id order, and whether its id is Ev.
  static std::vector<std::string> Alarms(std::uint32_t Ev = 0) {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    std::vector<std::string> out;
    for (const TAlarmRec& a : all)
      out.push_back(Format("%d:%d:%X%s", a.id_Glass, a.AlarmStatus, a.AlarmFact, a.id == Ev ? " new" : ""));
    return out;
  }
  static std::vector<TPendingCall> Events() { return testing::TakeTapeEvents(); }
  static std::int32_t CardState() { return kcusts.load()->Get_CustById(kRCard)->CustStatus; }
  static std::int32_t CardLastAction() { return kcusts.load()->Get_CustById(kRCard)->Lastoperactionid; }
};

TEST_F(OperatorAlarmAction, ATaggedOperativeAlarmIsReplaced) {
  Standing(500, 2, kAlarmFactTagged | (3 << 16));
  xSmartAlarmAction(*fDm, kRCard, kActionCode, 0, 0, 0, 500, 0, "принято", 0, 0);

  const std::vector<TPendingCall> events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kRDevice);
  EXPECT_EQ(events[0].Args[1], kOperator);
  EXPECT_EQ(events[0].Args[2], kActionCode);
  EXPECT_EQ(events[0].Args[4], 0x40100000);
  EXPECT_EQ(events[0].Text, "принято(" + KrnEventCodeToStr(512) + ")");
  const auto ev = static_cast<std::uint32_t>(testing::LastTakenTapeEventId());
  EXPECT_EQ(Alarms(ev), (std::vector<std::string>{Format("2:%d:5 new", kActionCode)}));
  EXPECT_EQ(CardState(), 7);
  EXPECT_EQ(CardLastAction(), static_cast<std::int32_t>(ev));
}

// With bit 0x8 the tagged alarm is kept beside the new record.
TEST_F(OperatorAlarmAction, AKeptTaggedAlarmStays) {
  Standing(500, 2, kAlarmFactTagged | 0x8 | (3 << 16));
  xSmartAlarmAction(*fDm, kRCard, kActionCode, 0, 0, 0, 500, 0, "", 0, 0);
  Events();
  const auto ev = static_cast<std::uint32_t>(testing::LastTakenTapeEventId());
  EXPECT_THAT(Alarms(ev), ::testing::UnorderedElementsAre("2:512:30408", Format("2:%d:5 new", kActionCode)));
}

TEST_F(OperatorAlarmAction, LongTermAlarmsAreDroppedByBit0x20) {
  Standing(501, 4, 0);
  xSmartAlarmAction(*fDm, kRCard, kActionCode, 0x0520, 0, 0, 0, 0, "", 0, 0);
  Events();
  const auto ev = static_cast<std::uint32_t>(testing::LastTakenTapeEventId());
  EXPECT_EQ(Alarms(ev), (std::vector<std::string>{Format("5:%d:4 new", kActionCode)}));
  EXPECT_EQ(CardState(), 7);
}

TEST_F(OperatorAlarmAction, TheTestBitsRaiseIntoPotTen) {
  Standing(502, 2, 0);
  xSmartAlarmAction(*fDm, kRCard, kActionCode, 0x15, 0, 0, 0, 0, "", 0, 0);
  Events();
  const auto ev = static_cast<std::uint32_t>(testing::LastTakenTapeEventId());
  EXPECT_THAT(Alarms(ev), ::testing::Contains(Format("10:%d:0 new", kActionCode)));
}

TEST_F(OperatorAlarmAction, AnActionFromADeviceKeepsTheCardsLastAction) {
  Standing(502, 2, 0);
  const std::int32_t before = CardLastAction();
  xSmartAlarmAction(*fDm, kRCard, kActionCode, 0, 0, 0, 0, 0, "с прибора", 77, 0);
  const std::vector<TPendingCall> events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[1], 77);
  EXPECT_EQ(events[0].Args[4], 0x44000);
  EXPECT_EQ(events[0].Text, "с прибора");
  EXPECT_EQ(CardLastAction(), before);
  // The record joins the card's operative alarm under the pot rules.
  const auto ev = static_cast<std::uint32_t>(testing::LastTakenTapeEventId());
  EXPECT_THAT(Alarms(ev), ::testing::Contains(::testing::StartsWith(Format("2:%d:", kActionCode))));
}

// Without an alarm and without long-term bits only the event is written.
TEST_F(OperatorAlarmAction, WithoutAnAlarmOnlyTheEvent) {
  xSmartAlarmAction(*fDm, kRCard, kActionCode, 0, 0, 0, 0, 0, "", 0, 0);
  EXPECT_EQ(Events().size(), 1u);
  EXPECT_TRUE(Alarms().empty());
  EXPECT_EQ(CardState(), 2);
}

TEST_F(OperatorAlarmAction, TheAskingWorkstationGetsTheCard) {
  TakePendingCalls();
  xSmartAlarmAction(*fDm, kRCard, kActionCode, 0, 0, 0, 0, 0, "", 0, 0x1234);
  // The card document is built for that link: its long texts are read for the card.
  bool built = false;
  for (const TPendingCall& c : TakePendingCalls())
    built = built || (c.Name == "xGetAnothercustBlobFields" && !c.Args.empty() && c.Args[0] == kRCard);
  EXPECT_TRUE(built);
}

TEST_F(OperatorAlarmAction, MobileObjects) {
  xSmartAlarmAction(*fDm, kMpoActionCustId, kActionCode, 0, 0, 0, 0, 0, "", 0, 0);
  EXPECT_TRUE(Events().empty());
  xSmartAlarmAction(*fDm, kMpoActionCustId, kActionCode, 0, 0, testing::kRCar, 0, 0, "на месте", 0, 0);
  const std::vector<TPendingCall> events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], testing::kRCar);
  EXPECT_EQ(events[0].Args[5], kMpoActionCustId);
  EXPECT_TRUE(Alarms().empty());
}

}  // namespace
}  // namespace qardoa::krn::operator_alarm_action_test
