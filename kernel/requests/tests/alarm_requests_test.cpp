// Alarm drops, alarm actions and patrol marks on a real workstation link, the alarms in the
// kernel's alarm table and the events on its event tape.
#include <gtest/gtest.h>

#include "kernel/requests/alarm_action_requests.h"
#include "kernel/requests/alarm_list_requests.h"
#include "kernel/requests/card_command_requests.h"
#include "kernel/requests/tests/workstation_fixture.h"

namespace qardoa::krn {
namespace {

using testing::Int32Hex;
using testing::TakeEvents;

// The events of operator actions (the drop reports of the alarm records left out).
std::vector<testing::TTapeEvent> OperatorEvents() {
  std::vector<testing::TTapeEvent> events;
  for (const testing::TTapeEvent& e : TakeEvents())
    if (e.EvClass == kOperatorActionClass) events.push_back(e);
  return events;
}
using testing::TextHex;


std::string Ints(std::initializer_list<std::int32_t> Values) {
  std::string hex;
  for (const std::int32_t v : Values) hex += Int32Hex(v);
  return hex;
}

bool QueuedLastAction() {
  bool found = false;
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries())
    found |= q.Sql.find("LASTOPERACTIONID") != std::string::npos;
  return found;
}

class AlarmRequestsTest : public testing::WorkstationTest {
 protected:
  void SetUp() override {
    WorkstationTest::SetUp();
    Workstation();
    AddCard(kCard);
    AddNode(kPanel, 0, 157, 1, kCard);
    AddNode(301, kPanel, 162, 1, kCard, 2);
  }
};

TEST(AlarmDropEventTest, PotsFiveToFourteenLog549) {
  const struct {
    std::int32_t Pot, Code;
  } rows[] = {{0, 548}, {4, 548}, {5, 549}, {14, 549}, {15, 548}, {2, 548}};
  for (const auto& row : rows) EXPECT_EQ(AlarmDropEventCode(row.Pot), row.Code) << row.Pot;
}

TEST(ActionFlagWordTest, SecondByteIsThePotTwoWhenZero) {
  const struct {
    std::int32_t Word, Pot, Flags;
  } rows[] = {{0x0015, 2, 0x15}, {0x0315, 3, 0x15}, {0x0A30, 10, 0x30}, {0x7FFF0001, 2, 0x01}, {0x00FF0201, 2, 0x01}};
  for (const auto& row : rows) {
    EXPECT_EQ(ActionPot(row.Word), row.Pot) << row.Word;
    EXPECT_EQ(ActionFlags(row.Word), row.Flags) << row.Word;
  }
}

TEST_F(AlarmRequestsTest, OperatorAlarmDropLogsByPotAndDropsThePotsAlarms) {
  const struct {
    std::int32_t Pot, Code;
  } rows[] = {{4, 548}, {5, 549}, {15, 548}};
  std::uint32_t id = 900;
  for (const auto& row : rows) {
    PutAlarm(id, row.Pot, kCard, kPanel);
    Request(1105, Ints({0, 206, kCard, row.Pot}));
    const std::vector<testing::TTapeEvent> events = OperatorEvents();
    ASSERT_EQ(events.size(), 1u) << row.Pot;
    EXPECT_EQ(events[0].Code, row.Code);
    EXPECT_EQ(events[0].ObjId, -1);
    EXPECT_EQ(events[0].CustId, kCard);
    EXPECT_EQ(events[0].UserId, kOperator);
    EXPECT_EQ(events[0].EvClass, kOperatorActionClass);
    EXPECT_FALSE(AlarmStands(id)) << row.Pot;
    ++id;
  }
}

TEST_F(AlarmRequestsTest, AlarmDropByIdTakesTheRecordsPotAndObject) {
  PutAlarm(910, 6, kCard, 301);
  Request(1105, Ints({910, 206, kCard, 0}));
  const std::vector<testing::TTapeEvent> events = OperatorEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Code, 549);
  EXPECT_EQ(events[0].ObjId, 301);
  EXPECT_FALSE(AlarmStands(910));
}

TEST_F(AlarmRequestsTest, AlarmDropDoesNothingForOtherCommandsOrNoAlarmAndCard) {
  PutAlarm(920, 4, kCard, kPanel);
  fHandler->US_xo_id = 7;
  Request(1105, Ints({920, 205, kCard, 4}));
  EXPECT_EQ(fHandler->US_xo_id, -1);
  EXPECT_EQ(Dm().US_xo_id, -1);
  Request(1105, Ints({0, 206, 0, 4}));
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_TRUE(AlarmStands(920));
  // A short body is refused.
  Request(1105, Ints({920, 206, kCard}));
  EXPECT_TRUE(AlarmStands(920));
}

TEST_F(AlarmRequestsTest, ActionOnADeviceWithoutCardNeedsAnObject) {
  Request(1112, Ints({kNoCardAction, 700, 0x0001}) + TextHex("текст") + Ints({0, 0, 0}));
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_TRUE(Arrivals().empty());

  Request(1112, Ints({kNoCardAction, 700, 0x0001}) + TextHex("текст") + Ints({0, kPanel, 0}));
  const std::vector<testing::TTapeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].ObjId, kPanel);
  EXPECT_EQ(events[0].CustId, kNoCardAction);
  EXPECT_EQ(events[0].Text, "текст");
  EXPECT_TRUE(NextXml(std::chrono::milliseconds(500)).empty());
}

TEST_F(AlarmRequestsTest, TheFlagWordsSecondByteChoosesThePot) {
  const struct {
    std::int32_t Word, AlarmPot;
    bool Updated;
  } rows[] = {{0x0001, 2, true}, {0x0301, 3, true}, {0x0301, 2, false}, {0x0001, 3, false}};
  std::uint32_t id = 930;
  for (const auto& row : rows) {
    PutAlarm(id, row.AlarmPot, kCard, kPanel);
    TakeQueuedKrnQueries();
    Request(1112, Ints({kCard, 700, row.Word}) + Ints({0, 0, 0}));
    EXPECT_EQ(QueuedLastAction(), row.Updated) << row.Word << " " << row.AlarmPot;
    EXPECT_EQ(TakeEvents().size(), 1u);
    ClearAlarms();
    ++id;
  }
}

TEST_F(AlarmRequestsTest, OnlyMarkedAttributesDropTheNamedAlarm) {
  const struct {
    std::int32_t Fact;
    bool Dropped;
  } rows[] = {{0x00000408, false}, {0x00010408, true}, {0x0001040C, true}};
  std::uint32_t id = 940;
  for (const auto& row : rows) {
    PutAlarm(id, 2, kCard, kPanel, row.Fact);
    Request(1112, Ints({kCard, 700, 0x0001}) + Ints({0, kPanel, static_cast<std::int32_t>(id)}));
    EXPECT_EQ(!AlarmStands(id), row.Dropped) << std::hex << row.Fact;
    EXPECT_EQ(TakeEvents().size(), 1u);
    ClearAlarms();
    ++id;
  }
}

TEST_F(AlarmRequestsTest, ActionV2ReadsItsTextByLengthAndRefusesAnOverrun) {
  Request(1119, Ints({kCard, 701, 0x0001, 0, 0, kPanel, 0}));
  std::vector<testing::TTapeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Text, "");
  EXPECT_EQ(events[0].Code, 701);

  Request(1119, Ints({kCard, 702, 0x0001, 5}) + TextHex("ГБР-1") + Ints({0, kPanel, 0}));
  events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Text, "ГБР-1");

  Request(1119, Ints({kCard, 703, 0x0001, 500}) + TextHex("ГБР-1") + Ints({0, kPanel, 0}));
  Request(1119, Ints({kCard, 703, 0x0001, -4, 0, kPanel, 0}));
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(AlarmRequestsTest, PatrolMarkWithoutLoopLogsOnTheCardsObject) {
  PutAlarm(950, 5, kCard, 301);
  Request(1113, Ints({kCard, 950, 800, 0}) + TextHex("обход"));
  const std::vector<testing::TTapeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].ObjId, kPanel);
  EXPECT_EQ(events[0].EvClass, kPatrolMarkClass);
  EXPECT_EQ(events[0].Text, "обход");
  EXPECT_FALSE(AlarmStands(950));
}

TEST_F(AlarmRequestsTest, PatrolMarkOnALoopTakesTheLoopWhenTheAlarmIsGone) {
  Request(1113, Ints({kCard, 960, 800, 2}));
  const std::vector<testing::TTapeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].ObjId, 301);
}

TEST_F(AlarmRequestsTest, CardCommandGoesToTheCardsObjectWithItsParameter) {
  Request(1106, Ints({kCard, 202, 77}));
  Request(1106, Ints({31, 202, 77}));
  const std::vector<TPendingCall> built = testing::CallsOf(TakePendingCalls(), "KrnBuildAndRunCommand");
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].Args, (std::vector<std::int64_t>{kCard, kPanel, 202, 0, 77, 1, static_cast<std::int64_t>(fLink)}));
}

TEST_F(AlarmRequestsTest, AnUnregisteredLinkGetsNothingServed) {
  Record()->appType = 0;
  Record()->StoreConnState(lcsInitial);
  PutAlarm(970, 4, kCard, kPanel);
  Request(1105, Ints({970, 206, kCard, 4}));
  EXPECT_TRUE(AlarmStands(970));
  EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace
}  // namespace qardoa::krn
