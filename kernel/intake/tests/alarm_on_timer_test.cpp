// The alarm-on-timer zone poll: the zone bitmap, the poll of the zones that still carry
// link-failure alarms, the turn of the polled zones' alarms into direction-failure alarms
// and the "AOT" lines that explain each step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/intake/alarm_on_timer.h"
#include "kernel/intake/tests/card_cases_fixture.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST(ZoneBitmap, BuildAndRead) {
  const std::vector<std::uint8_t> bitmap = BuildZoneBitmap({2, 9});
  EXPECT_THAT(bitmap, ElementsAre(2, 2, 0x02, 0x01));
  bool cut = true;
  EXPECT_THAT(ReadZoneBitmap(bitmap, cut), ElementsAre(2, 9));
  EXPECT_FALSE(cut);
  // Byte 0 of zone 8 says 2 while its set needs one byte: the set's own count rules.
  EXPECT_THAT(BuildZoneBitmap({8}), ElementsAre(2, 1, 0x80));
  EXPECT_THAT(ReadZoneBitmap(BuildZoneBitmap({8}), cut), ElementsAre(8));
}

TEST(ZoneBitmap, ReadStaysInsideTheBuffer) {
  struct TCase {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::int32_t> Zones;
    bool Cut;
  };
  for (const TCase& c : {TCase{{2, 9, 0x02}, {2}, true}, TCase{{2, 255}, {}, true}, TCase{{2}, {}, true},
                         TCase{{}, {}, false}, TCase{{1, 0}, {}, false}, TCase{{1, 1, 0x81, 0xFF}, {1, 8}, false}}) {
    bool cut = false;
    // A copy of exactly the bytes, so that the sanitizer sees any read past them.
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.Bytes.size() + 1]);
    if (!c.Bytes.empty()) std::memcpy(exact.get(), c.Bytes.data(), c.Bytes.size());
    EXPECT_EQ(ReadZoneBitmap(std::span(exact.get(), c.Bytes.size()), cut), c.Zones);
    EXPECT_EQ(cut, c.Cut);
  }
}

class AlarmOnTimer : public CardCasesTest {
 protected:
  static constexpr std::int32_t kLoop9 = 109;
  static constexpr std::int32_t kLoop9Card = 509;

  void SetUp() override {
    CardCasesTest::SetUp();
    KrnLogAOT.store(true);
    AddAll({Node(kLoop9).Par(kDevice).Type(162).Sub(1).La(9).Cust(kLoop9Card)});
    AddCard(kLoop9Card);
    NodeOf(kLoop1)->isActive = 0;
    NodeOf(kLoop2)->ObjSubtype = 1;
    NodeOf(kLoop9)->isActive = 1;
    for (const std::int32_t card : {kDeviceCard, kLoop1Card, kLoop2Card, kLoop9Card})
      ASSERT_TRUE(kcusts.load()->Set_CustStates(card, 7, 30, false));
    SetAlarmAttrUpdateSink([this](const TAlarmAttrUpdateList& L) {
      for (std::int32_t i = 0; i < L.ListCount; ++i) {
        TAlarmAttrUpdateListRec e;
        std::memcpy(&e, L.IdList.data() + sizeof(e) * static_cast<std::size_t>(i), sizeof(e));
        updates.push_back({e.NewAttr, e.NewEvCode, static_cast<std::int32_t>(e.AlarmId)});
      }
      return queueAnswer;
    });
    from = AotLog().size();
    Take();
  }
  void TearDown() override {
    SetAlarmAttrUpdateSink({});
    CardCasesTest::TearDown();
  }
  std::string Aot() const { return AotLog().substr(from); }
  TKrnMsgHandlerRec Restored() { return Msg(42, 7, 30, 42); }

  std::vector<std::vector<std::int32_t>> updates;
  bool queueAnswer = true;
  std::size_t from = 0;
};

TEST_F(AlarmOnTimer, PollMarksTheZonesAndSendsTheirBitmap) {
  PutAlarm(202, kLoop2Card, kLoop2, 2, 301);
  PutAlarm(209, kLoop9Card, kLoop9, 2, 614);
  PutAlarm(201, kLoop1Card, kLoop1, 2, 301);  // an inactive zone stays out
  TKrnMsgHandlerRec r = Restored();
  EXPECT_TRUE(PollAlarmZones(r, DM, true));
  EXPECT_EQ(updates, (std::vector<std::vector<std::int32_t>>{{6, 591, 202}, {6, 591, 209}}));
  const auto commands = CallsOf(Take().Calls, "KrnBuildAndRunCommand");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].Args[0], kDeviceCard);
  EXPECT_EQ(commands[0].Args[1], kDevice);
  EXPECT_EQ(commands[0].Args[2], 0x2000003D);
  EXPECT_EQ(commands[0].Text, std::string("\x02\x02\x02\x01", 4));
  EXPECT_THAT(Aot(), HasSubstr(" Id=100 Cid=500 - AOT started(2)"));
}

TEST_F(AlarmOnTimer, ZonesWithoutLinkFailureAlarmsAreExplained) {
  PutAlarm(202, kLoop2Card, kLoop2, 2, 312);
  TKrnMsgHandlerRec r = Restored();
  EXPECT_FALSE(PollAlarmZones(r, DM, true));
  EXPECT_THAT(updates, IsEmpty());
  EXPECT_THAT(CallsOf(Take().Calls, "KrnBuildAndRunCommand"), IsEmpty());
  EXPECT_THAT(Aot(), HasSubstr("Loop break due to wrong ev_code:\""));
  EXPECT_THAT(Aot(), HasSubstr("Loop break due to alarm not found"));
  EXPECT_THAT(Aot(), HasSubstr("No armed zones(0)"));
}

TEST_F(AlarmOnTimer, SecondStartWhilePollIsAwaited) {
  PutAlarm(202, kLoop2Card, kLoop2, 2, 301);
  cocked.PollCust = kDeviceCard;
  TKrnMsgHandlerRec r = Restored();
  EXPECT_FALSE(PollAlarmZones(r, DM, true));
  EXPECT_THAT(Aot(), HasSubstr("Already started..."));
  EXPECT_THAT(updates, IsEmpty());
  EXPECT_THAT(CallsOf(Take().Calls, "KrnBuildAndRunCommand"), IsEmpty());
}

TEST_F(AlarmOnTimer, PollNotEnteredExplainsWhy) {
  TKrnMsgHandlerRec other = Restored();
  other.cust_id = kLoop2Card;
  EXPECT_FALSE(PollAlarmZones(other, DM, true));
  EXPECT_THAT(Aot(), HasSubstr("Not entered due to op^.Cust_Id=500<>MHR.Cust_Id=502"));
  TKrnMsgHandlerRec disarmed = Msg(42, 7, 50, 42);
  EXPECT_FALSE(PollAlarmZones(disarmed, DM, true));
  EXPECT_THAT(Aot(), HasSubstr("Not entered due to st=7,st_ex=50"));
  TKrnMsgHandlerRec none = Restored();
  none.OP_id = 4242;
  EXPECT_FALSE(PollAlarmZones(none, DM, true));
  EXPECT_THAT(Aot(), HasSubstr("Not entered due to device not found"));
}

TEST_F(AlarmOnTimer, LinesOnlyWhileTheSwitchIsOn) {
  TKrnMsgHandlerRec r = Restored();
  EXPECT_FALSE(PollAlarmZones(r, DM, false));
  EXPECT_EQ(Aot(), "");
}

TEST_F(AlarmOnTimer, FailedQueueingIsLoggedAndThePollStillGoes) {
  queueAnswer = false;
  PutAlarm(202, kLoop2Card, kLoop2, 2, 301);
  const std::size_t errors = ErrorLog().size();
  TKrnMsgHandlerRec r = Restored();
  EXPECT_TRUE(PollAlarmZones(r, DM, true));
  EXPECT_THAT(ErrorLog().substr(errors), HasSubstr("Ala id's cnt=1"));
  EXPECT_EQ(CallsOf(Take().Calls, "KrnBuildAndRunCommand").size(), 1u);
}

TEST_F(AlarmOnTimer, FinishedPollTurnsOnlyItsZonesInto610) {
  PutAlarm(201, kLoop1Card, kLoop1, 2, 591);
  PutAlarm(202, kLoop2Card, kLoop2, 2, 591);
  PutAlarm(209, kLoop9Card, kLoop9, 2, 591);
  NodeOf(kLoop1)->isActive = 1;
  const std::vector<std::uint8_t> bitmap = BuildZoneBitmap({2, 9});
  EXPECT_TRUE(ApplySpaaZones(kDevice, bitmap, DM, true));
  EXPECT_EQ(updates, (std::vector<std::vector<std::int32_t>>{{4, 610, 202}, {4, 610, 209}}));
  EXPECT_THAT(Aot(), HasSubstr("Id=100 Cid=500 - SPAA - Proper Zones=2"));
}

TEST_F(AlarmOnTimer, FinishedPollSkipsZonesNoLongerAt591) {
  PutAlarm(202, kLoop2Card, kLoop2, 2, 610);
  EXPECT_FALSE(ApplySpaaZones(kDevice, BuildZoneBitmap({2, 9}), DM, true));
  EXPECT_THAT(updates, IsEmpty());
  EXPECT_THAT(Aot(), HasSubstr("SPAA - No proper zone"));
}

TEST_F(AlarmOnTimer, EmptyOrMissingBitmap) {
  const std::uint8_t empty[] = {0, 1, 0xFF};
  EXPECT_FALSE(ApplySpaaZones(kDevice, empty, DM, true));
  EXPECT_THAT(Aot(), HasSubstr("Not entered due to Zone's bitmap is empty!"));
  EXPECT_FALSE(ApplySpaaZones(kDevice, {}, DM, true));
  EXPECT_THAT(Aot(), HasSubstr("Not entered due to No zone's bitmap!"));
  EXPECT_FALSE(ApplySpaaZones(4242, BuildZoneBitmap({2}), DM, true));
  EXPECT_THAT(Aot(), HasSubstr("Device Id=4242 not found"));
  EXPECT_THAT(updates, IsEmpty());
}

TEST_F(AlarmOnTimer, SetClaimingMoreThanItBringsIsCutWithOneLine) {
  PutAlarm(202, kLoop2Card, kLoop2, 2, 591);
  PutAlarm(209, kLoop9Card, kLoop9, 2, 591);
  const std::size_t errors = ErrorLog().size();
  const std::uint8_t claims[] = {2, 40, 0x02};
  EXPECT_TRUE(ApplySpaaZones(kDevice, claims, DM, true));
  EXPECT_EQ(updates, (std::vector<std::vector<std::int32_t>>{{4, 610, 202}}));
  const std::string errorLines = ErrorLog().substr(errors);
  EXPECT_THAT(errorLines, HasSubstr("the zone set claims 40 bytes, the bitmap brings 1"));
  EXPECT_EQ(std::count(errorLines.begin(), errorLines.end(), '\n'), 1);
}

TEST_F(AlarmOnTimer, StartOnAnotherKindOfDeviceDoesNothing) {
  PutAlarm(202, kLoop2Card, kLoop2, 2, 301);
  TKrnMsgHandlerRec r = Restored();
  EXPECT_FALSE(StartAlarmOnTimer(r, DM, 1, 0));
  EXPECT_THAT(updates, IsEmpty());
  EXPECT_THAT(Take().CardWrites, IsEmpty());
}


TEST_F(AlarmOnTimer, StartSettlesTheZonePanelsOfAPanelDevice) {
  constexpr std::int32_t kPanel = 120, kPanelCard = 520, kQuiet = 121, kQuietCard = 521, kPanelLoop = 122;
  NodeOf(kDevice)->ObjSubtype = 300;
  // The panel's one loop is armed: a card in alarm that may not be reset derives 7/49.
  AddAll({Node(kPanel).Par(kDevice).Type(157).Sub(201).La(1).Cust(kPanelCard),
          Node(kQuiet).Par(kDevice).Type(157).Sub(201).La(2).Cust(kQuietCard),
          Node(kPanelLoop).Par(kPanel).Type(162).Sub(1).La(1).Cust(kPanelCard)});
  for (const std::int32_t id : {kPanel, kQuiet, kPanelLoop}) NodeOf(id)->isActive = 1;
  NodeOf(kPanelLoop)->State = 2;
  AddCard(kPanelCard);
  AddCard(kQuietCard);
  ASSERT_TRUE(kcusts.load()->Set_CustStates(kPanelCard, 7, 30, false));
  ASSERT_TRUE(kcusts.load()->Set_CustStates(kQuietCard, 7, 30, false));
  PutAlarm(220, kPanelCard, kPanel, 2, 301, 2);
  PutAlarm(221, kQuietCard, kQuiet, 2, 312, 2);  // no link failure: left alone
  Take();
  TKrnMsgHandlerRec r = Restored();
  r.OPSubtype = 300;
  EXPECT_TRUE(StartAlarmOnTimer(r, DM, 1, 591));
  const TCardEffects e = Take();
  EXPECT_THAT(e.CardWrites, ElementsAre(TCardWrite{kPanelCard, "set CUSTSTATUS=7,CUSTSTATUSEX=49"}));
  EXPECT_EQ(+r.AlarmViewParam, 1);
  TAlarmRec a{};
  ASSERT_TRUE(LocalAlarmTable()->GetAlarmDataById(220, a));
  EXPECT_EQ(a.AlarmStatus, 591);
  EXPECT_EQ(a.AlarmFact, 1);
}

}  // namespace
}  // namespace qardoa::krn::testing
