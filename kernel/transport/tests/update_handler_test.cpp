// The data-change applier thread on the real object cache: its loop, the re-initialisation
// a change asks for, the idle wait that a push or a stop ends, the binding log and a full
// ring.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/tests/hardware_test_kit.h"
#include "kernel/transport/update_handler.h"

namespace qardoa::krn {
namespace {

using hwtest::CallsOf;
using testing::QueuedEventTexts;
using ::testing::HasSubstr;
using ::testing::Not;

bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool LogHas(const std::string& Title, const std::string& Text) {
  return WaitFor([&] { return hwtest::DatedLogText(Title).find(Text) != std::string::npos; });
}

int CountOf(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (auto at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// Modules that are never connected: the applier runs without a database here.
std::unique_ptr<TDM_44> PlainModule(void*, const std::string& Db, const std::string& User, const std::string& Pswd,
                                    const std::string& Name) {
  return std::make_unique<TDM_44>(Db, User, Pswd, Name);
}

class UpdateHandlerTest : public hwtest::HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    KrnThreadsDBAllowed.store(false);
    TakePendingCalls();
    KrnReinitBusy.store(false);
    KrnReinitFromId.store(-1);
  }
  void TearDown() override {
    Applier.reset();
    ClearPendingAnswers();
    KrnReinitBusy.store(false);
    KrnThreadsDBAllowed.store(true);
    HardwareTest::TearDown();
  }
  // A running applier without a database; LoopTimeout seconds of idle wait per pass.
  TKrnUpdateHandler& Start(std::int32_t LoopTimeout = 100) {
    Applier = TThread::Create<TKrnUpdateHandler>(DM, nullptr, &PlainModule);
    Applier->LoopTimeout.store(LoopTimeout);
    Applier->SetEnableExecWoDBConnect(true);
    return *Applier;
  }
  // Pushes one change and waits until the applier has applied it: the ring is empty and the
  // position is the after-a-message mark (a taken message moves it off that mark first).
  void Apply(std::int32_t Obj, std::int32_t Act, const std::string& Text, std::uint64_t Link = 0,
             std::int32_t Mode = 0) {
    EXPECT_TRUE(Applier->PushMSG(Obj, Act, Text, Link, Mode));
    EXPECT_TRUE(
        WaitFor([&] { return Applier->GetGTMsgBufferCount() == 0 && Applier->ExecPosition() == 0x5555; }));
  }

  TThreadPtr<TKrnUpdateHandler> Applier;
};

// Device command requests reach the command builder in order with their link; an empty
// text names no device and sends nothing.
TEST_F(UpdateHandlerTest, ChangesReachTheDispatchAsPushedAndInOrder) {
  Add(5, 0, 157, 3);
  Start();
  ASSERT_TRUE(Applier->PushMSG(30, 8, "", 77, 1));
  ASSERT_TRUE(Applier->PushMSG(30, 8, "<ID>5</ID><CMD>169</CMD>", 78, 0));
  ASSERT_TRUE(Applier->PushMSG(30, 8, "<ID>5</ID><CMD>175</CMD>", 79, 0));
  std::vector<std::string> got;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& c : CallsOf(TakePendingCalls(), "KrnBuildAndRunCommand")) got.push_back(c);
    return got.size() >= 2;
  }, std::chrono::seconds(30)));
  // Card, device, command, two values, the log flag and the link.
  EXPECT_THAT(got, ::testing::ElementsAre("-1,5,169,0,0,1,78", "-1,5,175,0,0,1,79"));
}

// No device, or a re-initialisation already running: nothing is started and nothing queued.
TEST_F(UpdateHandlerTest, NoReinitialisationWithoutADeviceOrWhileOneRuns) {
  Add(40, 0, 159, 9, 0x0700000A, 0);
  Start();
  Apply(5, 8, "<ID>40</ID>");
  Apply(77, 1, "<id>40</id>");
  KrnReinitBusy.store(true);
  Apply(-1, 1, "<id>40</id>");
  EXPECT_THAT(QueuedEventTexts(40), ::testing::ElementsAre("Переинициализация устройства"));
  EXPECT_TRUE(QueuedEventTexts().empty());
  EXPECT_EQ(KrnReinitFromId.load(), -1);
  EXPECT_THAT(hwtest::DatedLogText("app"), Not(HasSubstr("Переинит железа")));
}

// A deleted device below a 172/9 branch asks for its own re-initialisation, and it is gone
// from the cache by then.
TEST_F(UpdateHandlerTest, UnknownDeviceIsLoggedAndItsEventStillQueued) {
  Add(4240, 0, 172, 9);
  Add(4242, 4240, 157, 5);
  Start();
  Apply(1, 7, "<ID>4242</ID>");
  EXPECT_TRUE(LogHas("app", "Вызвана переинициализация оборудования начиная с ID:4242 - неизвестное устройство!"));
  EXPECT_THAT(QueuedEventTexts(4242), ::testing::ElementsAre("Переинициализация"));
  EXPECT_FALSE(KrnReinitBusy.load());
  EXPECT_EQ(KrnReinitFromId.load(), -1);
}

// The node kind picks the start: the outside links by their own routine, a 184/1 node
// nothing but the event, any other the branch killed and brought up again.
TEST_F(UpdateHandlerTest, ReinitialisationByNodeKind) {
  struct TCase {
    std::int32_t Type;
    std::int16_t Subtype;
    const char* Call;  // the outside-link start, or "" for none
  };
  const TCase cases[] = {{184, 101, "Init_i_Wardex"}, {176, 4, "Init_i_SMP"},     {176, 3, "EGTS_ServerStart"},
                         {159, 16, "Init_i_Morvik"},  {177, 4, "Init_i_DominationV2"}, {184, 1, ""}};
  Start();
  std::int32_t id = 50;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Call);
    Add(++id, 0, c.Type, c.Subtype);
    TakePendingCalls();
    Ravix.clear();
    Apply(-1, 1, "<id>" + std::to_string(id) + "</id>");
    const std::vector<TPendingCall> calls = TakePendingCalls();
    if (*c.Call != 0) {
      EXPECT_EQ(CallsOf(calls, c.Call), (std::vector<std::string>{std::to_string(id) + ",1"}));
    }
    EXPECT_TRUE(Ravix.empty());
    EXPECT_THAT(QueuedEventTexts(id), ::testing::ElementsAre("Переинициализация устройства", "Переинициализация"));
    EXPECT_TRUE(LogHas("app", "Переинит железа начиная с ID:" + std::to_string(id) + "-Узел " +
                                           std::to_string(id)));
  }
  // A radio station on a device library port: its branch is killed and started again.
  Add(70, 0, 159, 9, 0x0700000A, 0);
  Ravix.clear();
  Apply(-1, 1, "<id>70</id>");
  EXPECT_THAT(Ravix, ::testing::Contains(HasSubstr("create")));
  EXPECT_EQ(KrnReinitFromId.load(), -1);
  // A connection server first brings its routing list up to date.
  Add(80, 0, 156, 34);
  Apply(-1, 1, "<id>80</id>");
  EXPECT_TRUE(LogHas("app", "Количество устройств с обновленным списком каналов - "));
}

// With UpdateHWLoopTimeout 3 an idle pass waits six half-seconds before the next pass
// (a lower bound only: the time is taken before the push that starts the idle wait).
TEST_F(UpdateHandlerTest, IdlePassWaitsTheLoopTimeout) {
  Start(3);
  const auto pushed = std::chrono::steady_clock::now();
  Apply(5, 8, "");
  ASSERT_TRUE(WaitFor([&] { return Applier->ExecPosition() == 1; }, std::chrono::seconds(60)));
  EXPECT_GE(std::chrono::steady_clock::now() - pushed, std::chrono::seconds(3));
}

// The idle wait of UpdateHWLoopTimeout seconds ends at once on a push and on a stop.
TEST_F(UpdateHandlerTest, IdleWaitEndsOnAPushAndOnAStop) {
  Start(1000);
  Apply(5, 8, "<ID>1</ID>");
  // Now idle for up to 1000 s: a push is applied at once all the same.
  const auto pushed = std::chrono::steady_clock::now();
  Apply(5, 8, "<ID>2</ID>");
  EXPECT_LT(std::chrono::steady_clock::now() - pushed, std::chrono::seconds(5));
  const auto stopped = std::chrono::steady_clock::now();
  Applier.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
}

// One field changed on a node of each kind: whether the kind's table compares it.
TEST_F(UpdateHandlerTest, CanUpdateHWByIdComparesTheFieldsOfTheKind) {
  using TChange = void (*)(TKrnConfigTreeNodeRec2&);
  struct TCase {
    const char* Name;
    std::int32_t Type;
    std::int16_t Subtype;
    TChange Change;
    bool Expected;
  };
  const TChange port = [](TKrnConfigTreeNodeRec2& n) { n.ObjInfo.port += 1; };
  const TChange parent = [](TKrnConfigTreeNodeRec2& n) { n.parID += 1; };
  const TChange number = [](TKrnConfigTreeNodeRec2& n) { n.LA += 1; };
  const TChange owner = [](TKrnConfigTreeNodeRec2& n) { n.ObjInfo.GPSSettings.SetFIOOwner("Иванов"); };
  const TChange login = [](TKrnConfigTreeNodeRec2& n) {
    n.ObjInfo.GPSSettings.GPRSConnParams.SetAPN_UserLogin("gprs");
  };
  const TChange nothing = [](TKrnConfigTreeNodeRec2&) {};
  const TCase cases[] = {
      {"station port", 159, 9, port, true},       {"station parent", 159, 9, parent, true},
      {"station none", 159, 9, nothing, false},   {"152 port", 152, 1, port, false},
      {"152 parent", 152, 1, parent, true},       {"154 number", 154, 1, number, false},
      {"172 number", 172, 1, number, true},       {"176/4 owner", 176, 4, owner, true},
      {"176/4 port", 176, 4, port, false},        {"164 login", 164, 1, login, true},
      {"184/101 owner", 184, 101, owner, true},   {"184/101 port", 184, 101, port, false},
      {"other kind", 158, 1, port, false},        {"177/4 port", 177, 4, port, true},
      {"177/4 Trelx removed", 177, 4, [](TKrnConfigTreeNodeRec2& n) { n.ObjInfo.TrelxUse = true; }, false},
  };
  std::int32_t id = 200;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Add(++id, 0, c.Type, c.Subtype);
    TKrnConfigTreeNodeRec2 before{};
    NodeToRec(*NodeOf(id), before);
    c.Change(before);
    TKrnUpdateHandler applier(DM, nullptr, &PlainModule);
    EXPECT_EQ(applier.CanUpdateHWById(id, before), c.Expected);
  }
  // Below a 172/9 branch every node counts as changed; an unknown node never does.
  Add(300, 0, 172, 9);
  Add(301, 300, 158, 1);
  TKrnUpdateHandler applier(DM, nullptr, &PlainModule);
  TKrnConfigTreeNodeRec2 same{};
  NodeToRec(*NodeOf(301), same);
  EXPECT_TRUE(applier.CanUpdateHWById(301, same));
  EXPECT_FALSE(applier.CanUpdateHWById(999, same));
  // A Trelx module newly fitted counts.
  Add(320, 0, 177, 4).ObjInfo.TrelxUse = true;
  NodeToRec(*NodeOf(320), same);
  same.ObjInfo.TrelxUse = false;
  EXPECT_TRUE(applier.CanUpdateHWById(320, same));
  // A tactic newly given to a 157 device marks it, and only then.
  Add(310, 0, 157, 1).ObjInfo.TACTIC = 5;
  TKrnConfigTreeNodeRec2 before{};
  NodeToRec(*NodeOf(310), before);
  before.ObjInfo.TACTIC = 0;
  EXPECT_FALSE(applier.CanUpdateHWById(310, before));
  EXPECT_EQ(NodeOf(310)->ObjInfo.LayoutA.SomeFlags & 0x10, 0x10);
  NodeToRec(*NodeOf(310), before);
  EXPECT_FALSE(applier.CanUpdateHWById(310, before));
  EXPECT_EQ(NodeOf(310)->ObjInfo.LayoutA.SomeFlags & 0x10, 0);
}

TEST_F(UpdateHandlerTest, BindingLogOnlyWithItsSwitchAndAnId) {
  Add(80, 7, 160, 1);
  TKrnUpdateHandler applier(DM, nullptr, &PlainModule);
  applier.UpdateLog("нет", 80);
  applier.LogBinds.store(true);
  applier.UpdateLog("минус один", -1);
  applier.UpdateLog("Привязка", 80);
  applier.UpdateLog("Без узла", 81);
  const std::string log = hwtest::NamedLogText("bindlog");
  EXPECT_THAT(log, Not(HasSubstr("нет")));
  EXPECT_THAT(log, Not(HasSubstr("минус один")));
  EXPECT_THAT(log, HasSubstr("-----> Привязка : (80--7)"));
  EXPECT_THAT(log, HasSubstr("-----> Без узла"));
  EXPECT_THAT(log, Not(HasSubstr("Без узла :")));
}

// A full ring refuses the change and says so, with the count, at most once a minute.
TEST_F(UpdateHandlerTest, FullRingRefusesAndLogsTheLossOnce) {
  TKrnUpdateHandler applier(DM, nullptr, &PlainModule);
  for (std::int32_t i = 0; i < kGTMsgBufferSlots - 1; ++i) ASSERT_TRUE(applier.PushMSG(1, 8, "<ID>1</ID>", 0, 0));
  EXPECT_FALSE(applier.PushMSG(1, 8, "<ID>2</ID>", 0, 0));
  EXPECT_FALSE(applier.PushMSG(1, 8, "<ID>3</ID>", 0, 0));
  const std::string err = hwtest::DatedLogText("err");
  EXPECT_EQ(CountOf(err, "Очередь изменений переполнена, изменения потеряны: 1"), 1);
  EXPECT_EQ(applier.LostChanges(), 1);
  EXPECT_EQ(applier.LostChangesTotal(), 2);
}

}  // namespace
}  // namespace qardoa::krn
