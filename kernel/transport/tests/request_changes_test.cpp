// Parameters, profiles, scripts, scheduled tasks, schemes and the controller and device
// requests handed on through the change queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "framework/base/format.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/channels/sarnix_handler.h"
#include "kernel/reports/timer_tasks.h"
#include "kernel/transport/request_changes.h"
#include "kernel/transport/tests/change_kinds_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::CallsOf;
using testing::ChangeKindsTest;

class TRecordingTasks : public TTimerTasksEventHandler {
 public:
  void UpdateTimerTasksInList(const std::vector<TTimerTaskChange>& arrParamLoad) override {
    for (const TTimerTaskChange& c : arrParamLoad)
      Changes.push_back(std::to_string(c.TaskId) + "," + std::to_string(c.Change));
  }
  bool AddManualRunTask(std::int32_t idTask, std::uint64_t link, TDateTime) override {
    Runs.push_back(std::to_string(idTask) + "," + std::to_string(link));
    return true;
  }
  std::vector<std::string> Changes;
  std::vector<std::string> Runs;
};

class TRecordingMixor : public TMixorMsgHandler {
 public:
  bool AddMixorCmd(std::int32_t Server, std::int32_t Dev, std::int32_t Cmd, std::int32_t P1, std::int32_t P2,
                   const std::string&, TDateTime, TDateTime, TDateTime, std::int32_t) override {
    Sent.push_back(Format("%d %d %d %d %d", Server, Dev, Cmd, P1, P2));
    return true;
  }
  std::vector<std::string> Take() { return std::exchange(Sent, {}); }
  std::vector<std::string> Sent;
};

class RequestChangesTest : public ChangeKindsTest {
 protected:
  void SetUp() override {
    ChangeKindsTest::SetUp();
    KrnTimerTasks.store(&Tasks);
    MixorMsgHandler.store(&Mixor);
    SarnixMsgHandler.store(&Sarnix);
    Node(70, 0, 159, 10);  // tracker-kind module
    Node(5, 70, 159, 6);   // access-control controller
  }
  void TearDown() override {
    KrnTimerTasks.store(nullptr);
    MixorMsgHandler.store(nullptr);
    SarnixMsgHandler.store(nullptr);
    ChangeKindsTest::TearDown();
  }
  TRecordingTasks Tasks;
  TRecordingMixor Mixor;
  TSarnixMsgHandler Sarnix;
};

// One request each, and what it handed on (the call's numbers, then "|" and its text).
TEST_F(RequestChangesTest, RequestsHandOnTheirValues) {
  struct TCase {
    std::int32_t Obj;
    std::int32_t Act;
    const char* Text;
    const char* Call;
    std::vector<std::string> Expected;
  };
  const std::string link = "9";
  const TCase cases[] = {
      {15, 4, "<ID>3</ID><ID>x</ID>", "xActionProfile", {"3,4,1"}},
      {15, 8, "<ID>x</ID>", "xActionProfile", {}},
      // Device commands reach the command builder: card, device, command, two values, the
      // log flag and the link, then the parameter text; 170 to 174 are the connection
      // server's and need their server list.
      {30, 8, "<ID>5</ID><CMD>172</CMD>", "KrnBuildAndRunCommand", {}},
      {30, 8, "<ID>5</ID><CMD>169</CMD><TEC>1</TEC>", "KrnBuildAndRunCommand", {"-1,5,169,0,0,1,9"}},
      {30, 8, "<ID>5</ID><CMD>92</CMD><PAR4>абв</PAR4>", "KrnBuildAndRunCommand", {"-1,5,92,0,0,1,9|абв"}},
      {49, 8, "<ID>5</ID><CMD>170</CMD>", "KrnBuildAndRunCommand", {"-1,5,170,0,0,1,9"}},
      // Link, controller, request code, job mode; link 9 is no client, so no user text.
      {31, 8, "<ID>5</ID>", "InitControllerThread", {"9,5,853,64"}},
      {36, 8, "<ID>5</ID><PLEN>16</PLEN>", "InitControllerThread", {"9,5,851,16"}},
      {42, 8, "<ID>5</ID>", "InitControllerThread", {"9,5,859,64"}},
      {34, 8, "<ID>5</ID>", "xSendKVDB", {"5,4,9,0"}},
      {45, 8, "<ID>5</ID>", "TSarnixMsgHandler.SarnixCmdBuilder", {"5,34"}},
      {52, 4, "", "SendSchemes", {"0,0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Obj) + "/" + std::to_string(c.Act) + " " + c.Text);
    Change(c.Obj, c.Act, c.Text, 9);
    EXPECT_EQ(CallsOf(TakePendingCalls(), c.Call), c.Expected);
  }
}

// The access-control requests reach the Mixor thread through the controller's module.
TEST_F(RequestChangesTest, ControllerRequestsReachTheMixorThread) {
  struct TCase {
    std::int32_t Obj;
    std::int32_t Act;
    const char* Text;
    std::vector<std::string> Sent;
  };
  std::vector<std::string> parameterSet;
  for (const std::int32_t p : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 22, 23})
    parameterSet.push_back(Format("70 5 260 %d 0", p));
  const TCase cases[] = {
      {26, 8, "<ID>-1</ID>", {}},
      {26, 4, "<ID>5</ID>", {}},
      {26, 8, "<ID>5</ID>", parameterSet},
      {28, 8, "<ID>5</ID>", {"70 5 229 -1 -1"}},
      {29, 8, "<ID>5</ID><CMD>2</CMD><LEN>2</LEN><NUM>3</NUM><NVAL>4</NVAL>", {"70 5 260 3 4"}},
      {29, 8, "<ID>5</ID><CMD>0</CMD><LEN>2</LEN><NUM>3</NUM><NVAL>4</NVAL>", {"70 5 261 3 2"}},
      // The device's own controller: the module above it, the job for the controller.
      {27, 8, "<ID>71</ID>", {"70 70 260 79 0", "70 70 228 -1 -1"}},
      {27, 8, "<ID>72</ID>", {}},
  };
  Node(71, 70, 157, 5);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Obj) + "/" + std::to_string(c.Act) + " " + c.Text);
    Change(c.Obj, c.Act, c.Text, 9);
    EXPECT_EQ(Mixor.Take(), c.Sent);
  }
}

TEST_F(RequestChangesTest, DeviceCommandWithTooLongAFourthParameterIsRefused) {
  Change(30, 8, "<ID>5</ID><CMD>169</CMD><PAR4>" + std::string(kDeviceCommandSize, 'a') + "</PAR4>", 9);
  EXPECT_THAT(CallsOf(TakePendingCalls(), "KrnBuildAndRunCommand"), IsEmpty());
  std::vector<std::uint8_t> buffer;
  std::int32_t length = 0;
  ASSERT_TRUE(BuildDeviceCommand("<PAR4>" + std::string(kDeviceCommandSize - 28, 'a') + "</PAR4>", buffer, length));
  EXPECT_EQ(length, static_cast<std::int32_t>(kDeviceCommandSize));
}

TEST_F(RequestChangesTest, ScheduledTaskChanges) {
  Change(48, 6, "<ID>5</ID><ID>x</ID><ID>7</ID>");
  Change(48, 4, "<ID>8</ID><ID></ID><ID>9</ID>");
  EXPECT_THAT(Tasks.Changes, ElementsAre("5,2", "7,2", "8,0"));
  Change(48, 15, "<DT_EXP>01.01.2027</DT_EXP>", 9);
  Change(48, 15, "<ID>6</ID>", 9);
  EXPECT_THAT(Tasks.Runs, ElementsAre("6,9"));
  KrnTimerTasks.store(nullptr);
  Change(48, 8, "<ID>10</ID>");
  EXPECT_THAT(Tasks.Changes, ElementsAre("5,2", "7,2", "8,0"));
}

// A script without text stores nothing but the list still goes out; a script id without a
// row fetches no list.
TEST_F(RequestChangesTest, ScriptChangesReadTheScriptRow) {
  Exec("insert into SCRIPTS (ID_SCRIPT, NAME, SCRIPT) values (4, 'Пустой', NULL)");
  SetPendingAnswer("ssGetAllScripts", 0, "<SCRIPTS/>");
  Change(22, 4, "<ID>4</ID>");
  EXPECT_THAT(CallsOf(TakePendingCalls(), "ssGetAllScripts"), ElementsAre(""));
  Change(22, 4, "<ID>44</ID>");
  EXPECT_THAT(CallsOf(TakePendingCalls(), "ssGetAllScripts"), IsEmpty());
  Change(22, 6, "<ID>x</ID>");
  EXPECT_THAT(CallsOf(TakePendingCalls(), "ssGetAllScripts"), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn
