// Parameters, profiles, scripts, scheduled tasks, schemes and the controller and device
// requests handed on through the change queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

class RequestChangesTest : public ChangeKindsTest {
 protected:
  void SetUp() override {
    ChangeKindsTest::SetUp();
    KrnTimerTasks.store(&Tasks);
  }
  void TearDown() override {
    KrnTimerTasks.store(nullptr);
    ChangeKindsTest::TearDown();
  }
  TRecordingTasks Tasks;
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
      {26, 8, "<ID>-1</ID>", "InitQardoSKD", {}},
      {26, 4, "<ID>5</ID>", "InitQardoSKD", {}},
      {26, 8, "<ID>5</ID>", "InitQardoSKD", {"5"}},
      {28, 8, "<ID>5</ID>", "GetStatusControllerSKD", {"5"}},
      {29, 8, "<ID>5</ID><CMD>7</CMD><LEN>2</LEN><NUM>3</NUM><NVAL>4</NVAL>", "LoadControllerStep1.cmd",
       {"5,7,3,2,4"}},
      {30, 8, "<ID>5</ID><CMD>172</CMD><PAR3>1</PAR3><PAR4><CS_COUNT>0</CS_COUNT></PAR4>", "ConnServTableCommand",
       {"5,172,1,9|<CS_COUNT>0</CS_COUNT>"}},
      {30, 8, "<ID>5</ID><CMD>172</CMD>", "WorkSendCommandByDevId", {}},
      {30, 8, "<ID>5</ID><CMD>169</CMD><TEC>1</TEC>", "WorkSendCommandByDevId", {"24,9,-1,5,169,1,-1,-1,-1,0"}},
      {30, 8, "<ID>5</ID><CMD>175</CMD><PAR4>абв</PAR4>", "WorkSendCommandByDevId",
       {"31,9,-1,5,175,-1,-1,-1,-1,3|\xE0\xE1\xE2"}},
      {49, 8, "<ID>5</ID><CMD>170</CMD>", "WorkSendCommandByDevId", {"24,9,-1,5,170,-1,-1,-1,-1,0"}},
      {31, 8, "<ID>5</ID>", "GetVersion_Controller", {"5,64,9,853|link 9"}},
      {36, 8, "<ID>5</ID><PLEN>16</PLEN>", "GetTest_Controller", {"5,16,9,851|link 9"}},
      {42, 8, "<ID>5</ID>", "GetInit_Controller", {"5,64,9,859|link 9"}},
      {34, 8, "<ID>5</ID>", "GetClear_Controller", {"5,9"}},
      {45, 8, "<ID>5</ID>", "Load_TypeNaprLPP", {"5,9,34"}},
      {52, 4, "", "SendSchemes", {"0,0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Obj) + "/" + std::to_string(c.Act) + " " + c.Text);
    Change(c.Obj, c.Act, c.Text, 9);
    EXPECT_EQ(CallsOf(TakePendingCalls(), c.Call), c.Expected);
  }
}

// A load request goes to the controller above the device.
TEST_F(RequestChangesTest, LoadRequestFindsTheControllerOfTheDevice) {
  Node(70, 0, 159, 10);
  Node(71, 70, 157, 5);
  Change(27, 8, "<ID>71</ID>", 9);
  EXPECT_THAT(CallsOf(TakePendingCalls(), "LoadControllerStep1"), ElementsAre("70,71,9,-1"));
  Change(27, 8, "<ID>72</ID>", 9);
  EXPECT_THAT(CallsOf(TakePendingCalls(), "LoadControllerStep1"), IsEmpty());
}

TEST_F(RequestChangesTest, DeviceCommandWithTooLongAFourthParameterIsRefused) {
  Change(30, 8, "<ID>5</ID><CMD>169</CMD><PAR4>" + std::string(kDeviceCommandSize, 'a') + "</PAR4>", 9);
  EXPECT_THAT(CallsOf(TakePendingCalls(), "WorkSendCommandByDevId"), IsEmpty());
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
