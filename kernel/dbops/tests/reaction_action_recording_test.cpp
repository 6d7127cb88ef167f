#include "kernel/dbops/reaction_action_recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dbops/tests/reaction_fixture.h"
#include "kernel/hardware/request_queue.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::kRCar;
using testing::kRCard;
using testing::kRCrew;
using testing::kRDevice;
using testing::kROrg;

constexpr std::int32_t kCarlessCrew = 8;  // a crew whose string table names no car
constexpr std::uint32_t kNew = 0;          // in a case's writes: the alarm the call raised

// One call of xSetActionReact.
struct TReactCall {
  std::uint16_t Action;
  std::uint32_t AlarmId;
  std::int32_t ExecId;
  std::int32_t CustId;
  std::int32_t DeviceId;
  std::int32_t OperId;
};

// An action row written: alarm, executor, code.
struct TRecordedWrite {
  std::int64_t Alarm;
  std::int64_t Exec;
  std::int64_t Code;
  bool operator==(const TRecordedWrite&) const = default;
};

void PrintTo(const TRecordedWrite& W, std::ostream* Os) { *Os << "{" << W.Alarm << ", " << W.Exec << ", " << W.Code << "}"; }

struct TReactCase {
  const char* Name;
  std::vector<TReactCall> Before;  // run first, their rows not checked
  TReactCall Call;
  bool Result;
  std::vector<TRecordedWrite> Writes;
  std::string Assignment;  // "" none, else a part of the queued 2015 event
};

class ReactionActionsDb : public testing::ReactionDbTest {
 protected:
  void SetUp() override {
    ReactionDbTest::SetUp();
    KrnCacheReactexec()->Add(kExecTypeCrew, kCarlessCrew, 1, "Экипаж 8");
    // The organisation names the car too: only a called crew's car gets the event.
    fObjects->Strings_AddString(kROrg, 1, "<ID_GPRS>CAR-70</ID_GPRS>");
    SetKrnRequestRecording(true);
    TakeQueuedKrnRequests();
  }
  void TearDown() override {
    SetKrnRequestRecording(false);
    TakeQueuedKrnRequests();
    ReactionDbTest::TearDown();
  }

  bool Run(const TReactCall& C) {
    TArrProgActionReact a;
    TArrAlarmreactUpd b;
    std::uint32_t eventId = 0;
    return xSetActionReact(*fDm, a, b, C.Action, C.AlarmId, C.ExecId, C.CustId, C.DeviceId, C.OperId, eventId,
                           "комментарий", 2);
  }

  std::int64_t LastActionId() const {
    return Count("select coalesce(max(ACTIONID), 0) from REACTION_GZ_ALARM_ACTION");
  }

  // The action rows written after row After, in order.
  std::vector<TRecordedWrite> WritesAfter(std::int64_t After) const {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(
        "select ALARMID, CLIENTID, ACTIONCODE from REACTION_GZ_ALARM_ACTION where ACTIONID > " +
        std::to_string(After) + " order by ACTIONID");
    std::vector<TRecordedWrite> out;
    for (; !rows.Eof(); rows.Next())
      out.push_back({rows.Field(0).AsInt64(), rows.Field(1).AsInt64(), rows.Field(2).AsInt64()});
    return out;
  }
};

class ReactionActions : public ReactionActionsDb, public ::testing::WithParamInterface<TReactCase> {};

TEST_P(ReactionActions, RouteByActionCode) {
  const TReactCase& c = GetParam();
  for (const TReactCall& before : c.Before) ASSERT_TRUE(Run(before));
  const std::int64_t last = LastActionId();
  const std::int32_t alarmsBefore = KrnCacheAlarmreact()->GetCount();
  TakeQueuedKrnRequests();
  EXPECT_EQ(Run(c.Call), c.Result);
  std::vector<TRecordedWrite> expected = c.Writes;
  if (KrnCacheAlarmreact()->GetCount() > alarmsBefore) {
    const std::uint32_t raised = KrnCacheAlarmreact()->GetAlarmIdByCustIdAndDeviceIdAndExecId(
        c.Call.CustId, c.Call.DeviceId, c.Call.ExecId, true);
    ASSERT_NE(raised, 0u);
    for (TRecordedWrite& w : expected)
      if (w.Alarm == kNew) w.Alarm = raised;
  }
  EXPECT_THAT(WritesAfter(last), ElementsAreArray(expected));
  std::vector<std::string> assignments;
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests())
    if (r.Text.find("<CODE>2015</CODE>") != std::string::npos) assignments.push_back(r.Text);
  if (c.Assignment.empty()) {
    EXPECT_TRUE(assignments.empty());
  } else {
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_THAT(assignments[0], HasSubstr(c.Assignment));
    EXPECT_THAT(assignments[0], HasSubstr("<OBJ_ID>" + std::to_string(kRCar) + "</OBJ_ID>"));
    EXPECT_THAT(assignments[0], HasSubstr("<CustId>" + std::to_string(kRCard) + "</CustId>"));
  }
}

const TReactCall kCall701{780, 701, kCarlessCrew, kRCard, kRDevice, -1};

INSTANTIATE_TEST_SUITE_P(
    Table, ReactionActions,
    ::testing::Values(
        TReactCase{"CancelWithoutAlarmRunsNothing", {}, {2016, 0, kRCrew, kRCard, kRDevice, -1}, false, {}, ""},
        TReactCase{"ArrivalWithoutAlarmCallsFirst",
                   {},
                   {783, 0, kCarlessCrew, kRCard, kRDevice, -1},
                   true,
                   {{kNew, kCarlessCrew, 780}, {kNew, kCarlessCrew, 783}},
                   ""},
        TReactCase{"ArrivalOfACalledCrewIsOnlyTheArrival",
                   {kCall701},
                   {783, 701, kCarlessCrew, kRCard, kRDevice, -1},
                   true,
                   {{701, kCarlessCrew, 783}},
                   ""},
        TReactCase{"DecisionOnGuardIsRecordedAgainAsDecision",
                   {kCall701, {1000, 701, kROrg, kRCard, kRDevice, -1}},
                   {756, 701, kCarlessCrew, -1, -1, 8},
                   true,
                   {{701, kCarlessCrew, 756}, {701, kROrg, 1007}},
                   ""},
        TReactCase{"AssignmentToReactionQueuesNoCarEvent",
                   {},
                   {1000, 702, kROrg, kRCard, kRDevice, -1},
                   true,
                   {{702, kROrg, 1000}},
                   ""},
        TReactCase{"CrewWithoutCar", {}, {780, 703, kCarlessCrew, kRCard, kRDevice, -1}, true, {{703, kCarlessCrew, 780}}, ""},
        TReactCase{"CrewCarByTheKernel",
                   {},
                   {780, 704, kRCrew, kRCard, kRDevice, -1},
                   true,
                   {{704, kRCrew, 780}},
                   "<USER_ID>900</USER_ID><CODE>2015</CODE><MSG_ID>195944109</MSG_ID><Ev_Class>0</Ev_Class>"},
        TReactCase{"CrewCarByAnOperator",
                   {},
                   {780, 705, kRCrew, kRCard, kRDevice, 9},
                   true,
                   {{705, kRCrew, 780}},
                   "<USER_ID>9</USER_ID><CODE>2015</CODE><MSG_ID>195944109</MSG_ID><Ev_Class>1074790400</Ev_Class>"}),
    [](const ::testing::TestParamInfo<TReactCase>& I) { return std::string(I.param.Name); });

// A call writes the reaction's alarm row and ties its action row to the action's event.
TEST_F(ReactionActionsDb, ACallWritesTheAlarmRowAndTheActionsEvent) {
  ASSERT_TRUE(Run({780, 0, kRCrew, kRCard, kRDevice, 7}));
  const std::uint32_t alarm = KrnCacheAlarmreact()->GetAlarmIdByCustIdAndDeviceIdAndExecId(kRCard, kRDevice, kRCrew,
                                                                                           true);
  ASSERT_NE(alarm, 0u);
  EXPECT_EQ(Text("select ALARMID || ':' || CLIENTID || ':' || CUSTID || ':' || OBJID || ':' || STATE from "
                 "REACTION_GZ_ALARM"),
            std::to_string(alarm) + ":" + std::to_string(kRCrew) + ":" + std::to_string(kRCard) + ":" +
                std::to_string(kRDevice) + ":0");
  EXPECT_EQ(Text("select IDOPERATOR || ':' || ACTIONCODE from REACTION_GZ_ALARM_ACTION"), "7:780");
  EXPECT_NE(Text("select coalesce(EVENTID, 0) from REACTION_GZ_ALARM_ACTION"), "0");
}

TEST(ReactionActionsWithoutCache, AnswerFalse) {
  TArrProgActionReact a;
  TArrAlarmreactUpd b;
  std::uint32_t eventId = 0;
  TDM_44 dm("", "", "", "none");
  EXPECT_FALSE(xSetActionReact(dm, a, b, 780, 1, kRCrew, kRCard, kRDevice, -1, eventId, "", 2));
}

}  // namespace
}  // namespace qardoa::krn
