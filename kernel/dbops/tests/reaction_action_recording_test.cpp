#include "kernel/dbops/reaction_action_recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/request_queue.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::DataModuleTest;

constexpr std::int32_t kCrew = 5;       // executor of type 280
constexpr std::int32_t kOrg = 6;        // executor of type 360
constexpr std::int32_t kCard = 9;
constexpr std::int32_t kDevice = 3;
constexpr std::uint32_t kNewAlarm = 700;  // the id the alarm-update hook gives a new alarm

// One call of xSetActionReact.
struct TReactCall {
  std::uint16_t Action;
  std::uint32_t AlarmId;
  std::int32_t ExecId;
  std::int32_t CustId;
  std::int32_t DeviceId;
  std::int32_t OperId;
};

// A recorded action write: alarm, executor, code.
struct TWrite {
  std::int64_t Alarm;
  std::int64_t Exec;
  std::int64_t Code;
  bool operator==(const TWrite&) const = default;
};

struct TReactCase {
  const char* Name;
  std::vector<TReactCall> Before;  // run first, their writes not checked
  TReactCall Call;
  std::int32_t Car;  // what the crew's car lookup answers
  bool Result;
  std::vector<TWrite> Writes;
  std::string Assignment;  // "" none, else a part of the queued 2015 event
};

class ReactionActions : public DataModuleTest, public ::testing::WithParamInterface<TReactCase> {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    CreateReactCaches();
    ASSERT_TRUE(KrnCacheReactexec()->Add(280, kCrew, 1, "Экипаж-2"));
    ASSERT_TRUE(KrnCacheReactexec()->Add(360, kOrg, 1, "ЧОП"));
    SetPendingAnswer("xReactSmartUpdateAlarm", kNewAlarm);
    SetKrnRequestRecording(true);
    TakeQueuedKrnRequests();
    TakePendingCalls();
    KrnAppObjId.store(4444);
    dm = Module("react");
  }
  void TearDown() override {
    dm.reset();
    FreeReactCaches();
    SetKrnRequestRecording(false);
    TakeQueuedKrnRequests();
    ClearPendingAnswers();
    TakePendingCalls();
    DataModuleTest::TearDown();
  }

  bool Run(const TReactCall& C) {
    TArrProgActionReact a;
    TArrAlarmreactUpd b;
    std::uint32_t eventId = 0;
    return xSetActionReact(*dm, a, b, C.Action, C.AlarmId, C.ExecId, C.CustId, C.DeviceId, C.OperId, eventId,
                           "комментарий", 2);
  }

  static std::vector<TWrite> Writes(const std::vector<TPendingCall>& Calls) {
    std::vector<TWrite> out;
    for (const TPendingCall& c : Calls)
      if (c.Name == "ReactActionWriter") out.push_back({c.Args.at(0), c.Args.at(1), c.Args.at(3)});
    return out;
  }

  std::unique_ptr<TDM_44> dm;
};

TEST_P(ReactionActions, RouteByActionCode) {
  const TReactCase& c = GetParam();
  for (const TReactCall& before : c.Before) ASSERT_TRUE(Run(before));
  TakePendingCalls();
  TakeQueuedKrnRequests();
  SetPendingAnswer("xGetCarIdByGzId", c.Car);
  EXPECT_EQ(Run(c.Call), c.Result);
  const std::vector<TPendingCall> calls = TakePendingCalls();
  EXPECT_THAT(Writes(calls), ElementsAreArray(c.Writes));
  std::vector<std::string> assignments;
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests())
    if (r.Text.find("<CODE>2015</CODE>") != std::string::npos) assignments.push_back(r.Text);
  if (c.Assignment.empty()) {
    EXPECT_TRUE(assignments.empty());
  } else {
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_THAT(assignments[0], HasSubstr(c.Assignment));
    EXPECT_THAT(assignments[0], HasSubstr("<OBJ_ID>77</OBJ_ID>"));
    EXPECT_THAT(assignments[0], HasSubstr("<CustId>9</CustId>"));
  }
}

const TReactCall kCall701{780, 701, kCrew, kCard, kDevice, -1};

INSTANTIATE_TEST_SUITE_P(
    Table, ReactionActions,
    ::testing::Values(
        TReactCase{"CancelWithoutAlarmRunsNothing", {}, {2016, 0, kCrew, kCard, kDevice, -1}, -1, false, {}, ""},
        TReactCase{"ArrivalWithoutAlarmCallsFirst",
                   {},
                   {783, 0, kCrew, kCard, kDevice, -1},
                   -1,
                   true,
                   {{kNewAlarm, kCrew, 780}, {kNewAlarm, kCrew, 783}},
                   ""},
        TReactCase{"ArrivalOfACalledCrewIsOnlyTheArrival",
                   {kCall701},
                   {783, 701, kCrew, kCard, kDevice, -1},
                   -1,
                   true,
                   {{701, kCrew, 783}},
                   ""},
        TReactCase{"DecisionOnGuardIsRecordedAgainAsDecision",
                   {kCall701, {1000, 701, kOrg, kCard, kDevice, -1}},
                   {756, 701, kCrew, -1, -1, 8},
                   -1,
                   true,
                   {{701, kCrew, 756}, {701, kOrg, 1007}},
                   ""},
        TReactCase{"AssignmentToReactionQueuesNoCarEvent",
                   {},
                   {1000, 702, kOrg, kCard, kDevice, -1},
                   77,
                   true,
                   {{702, kOrg, 1000}},
                   ""},
        TReactCase{"CrewWithoutCar", {}, {780, 703, kCrew, kCard, kDevice, -1}, -1, true, {{703, kCrew, 780}}, ""},
        TReactCase{"CrewCarByTheKernel",
                   {},
                   {780, 704, kCrew, kCard, kDevice, -1},
                   77,
                   true,
                   {{704, kCrew, 780}},
                   "<USER_ID>4444</USER_ID><CODE>2015</CODE><MSG_ID>195944109</MSG_ID><Ev_Class>0</Ev_Class>"},
        TReactCase{"CrewCarByAnOperator",
                   {},
                   {780, 705, kCrew, kCard, kDevice, 9},
                   77,
                   true,
                   {{705, kCrew, 780}},
                   "<USER_ID>9</USER_ID><CODE>2015</CODE><MSG_ID>195944109</MSG_ID><Ev_Class>1074790400</Ev_Class>"}),
    [](const ::testing::TestParamInfo<TReactCase>& I) { return std::string(I.param.Name); });

TEST(ReactionActionsWithoutCache, AnswerFalse) {
  TArrProgActionReact a;
  TArrAlarmreactUpd b;
  std::uint32_t eventId = 0;
  TDM_44 dm("", "", "", "none");
  EXPECT_FALSE(xSetActionReact(dm, a, b, 780, 1, kCrew, kCard, kDevice, -1, eventId, "", 2));
}

}  // namespace
}  // namespace qardoa::krn
