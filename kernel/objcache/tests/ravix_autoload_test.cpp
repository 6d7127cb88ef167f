#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/thread_base.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/tests/wait_until.h"
#include "kernel/objcache/ravix_autoload_task.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/update_handler.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;
using testing::WaitUntil;

struct TPushed {
  std::int32_t ObjCode;
  std::int32_t ActCode;
  std::string Text;
  std::uint64_t Link;
  std::int32_t Mode;
};

// An applier that is never started: it records what is pushed.
class TRecordingApplier : public TKrnUpdateHandler {
 public:
  TRecordingApplier()
      : TKrnUpdateHandler(UnconnectedModule(), nullptr,
                          [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
                             const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); }) {}
  static const TDM_44& UnconnectedModule() {
    static const TDM_44 module("", "", "", "TRecordingApplier");
    return module;
  }
  bool PushMSG(std::int32_t ObjCode, std::int32_t ActCode, const std::string& Text, std::uint64_t Link,
               std::int32_t Mode) override {
    const std::lock_guard lock(fLock);
    fPushed.push_back({ObjCode, ActCode, Text, Link, Mode});
    return true;
  }
  std::vector<TPushed> Pushed() {
    const std::lock_guard lock(fLock);
    return fPushed;
  }

 private:
  std::mutex fLock;
  std::vector<TPushed> fPushed;
};

class LogLines {
 public:
  void Add(const std::string& Line) {
    const std::lock_guard lock(fLock);
    fLines.push_back(Line);
  }
  std::vector<std::string> All() {
    const std::lock_guard lock(fLock);
    return fLines;
  }
  // The messages, without the thread id in front.
  std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    for (const std::string& line : All()) messages.push_back(line.substr(line.find(" | ") + 3));
    return messages;
  }
  bool Has(const std::string& Message) {
    for (const std::string& m : Messages())
      if (m == Message) return true;
    return false;
  }
  std::size_t CountStarting(const std::string& Prefix) {
    std::size_t n = 0;
    for (const std::string& m : Messages()) n += m.rfind(Prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  std::mutex fLock;
  std::vector<std::string> fLines;
};

constexpr TDateTime kT0 = 45000.25;

// Two connection servers 100 and 200 with a port each; device 10 behind port 101, device
// 11 behind both ports, device 12 behind port 201.
class Autoload : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    KrnUpdateHandler.store(&fApplier);
    BuildTree();
  }
  void TearDown() override {
    fTask.reset();
    cache.reset();
    KrnUpdateHandler.store(nullptr);
  }

  void BuildTree() {
    AddAll({Node(100).Type(156).Sub(34).Flags(1).Label("Сервер 1"), Node(101).Par(100).Type(156).Sub(35),
            Node(200).Type(156).Sub(34).Flags(1).Label("Сервер 2"), Node(201).Par(200).Type(156).Sub(35),
            Node(10).Label("Прибор 10"), Node(11), Node(12)});
    std::int32_t linkId = 1;
    for (const auto& [dev, port] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {10, 101}, {11, 101}, {11, 201}, {12, 201}}) {
      ASSERT_TRUE(cache->Links_AddLinkInfo(PortLink(linkId++, dev, port), "t", "test"));
    }
  }
  static TLinksTableRec PortLink(std::int32_t Id, std::int32_t Dev, std::int32_t Port) {
    TLinksTableRec link{};
    link.id = Id;
    link.objId = Dev;
    link.parID = Port;
    link.CATEGORY = 9;
    link.type_ = 1;
    return link;
  }

  TRavixAutoloadTask& Start(std::vector<std::string> Args, bool WithClock = false) {
    TRavixAutoloadOptions options;
    options.Args = std::move(Args);
    options.Log = [this](const std::string& Line) { fLog.Add(Line); };
    if (WithClock) options.Clock = [this] { return fNow.load(); };
    fTask = TThread::Create<TRavixAutoloadTask>(*cache, std::move(options));
    return *fTask;
  }
  void SetClock(std::int64_t Ms) { fNow.store(IncMilliSecond(kT0, Ms)); }
  // The last "timeout" the task logged; -1 when none.
  std::int64_t LastTimeout() {
    const auto messages = fLog.Messages();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
      if (it->rfind("timeout ", 0) == 0) return std::stoll(it->substr(8));
    return -1;
  }

  TRecordingApplier fApplier;
  LogLines fLog;
  std::atomic<TDateTime> fNow{kT0};
  TThreadPtr<TRavixAutoloadTask> fTask;
};

TEST_F(Autoload, ABurstLoadsEachServerOnceOneLatencyAfterItsFirstPut) {
  TRavixAutoloadTask& task = Start({"-ravixautoloadlog", "-ravixautoloadlatency:1000"}, true);
  task.SetEnabled(true);
  SetClock(0);
  task.PutDevice(10, "Прибор 10", "objs", "S");
  SetClock(300);
  task.PutDevice(11, "", "objs", "S");
  SetClock(600);
  task.PutDevice(12, "", "objs", "S");

  // Quiet, but short of the latency from the first put: nothing goes out.
  SetClock(990);
  task.Force();
  ASSERT_TRUE(WaitUntil([&] { const auto t = LastTimeout(); return t >= 0 && t <= 10; }));
  EXPECT_EQ(task.PendingCount(), 3);
  EXPECT_TRUE(fApplier.Pushed().empty());

  SetClock(1005);
  ASSERT_TRUE(WaitUntil([&] { return fApplier.Pushed().size() == 2; }));
  const auto pushed = fApplier.Pushed();
  EXPECT_EQ(pushed[0].ObjCode, 32);
  EXPECT_EQ(pushed[0].ActCode, 8);
  EXPECT_EQ(pushed[0].Text, "<ID>100</ID><PLEN>64</PLEN>");
  EXPECT_EQ(pushed[0].Link, 0u);
  EXPECT_EQ(pushed[0].Mode, 0);
  EXPECT_EQ(pushed[1].Text, "<ID>200</ID><PLEN>64</PLEN>");
  EXPECT_EQ(task.PendingCount(), 0);
  ASSERT_TRUE(WaitUntil([&] { return fLog.Has("load srv#200 \"Сервер 2\""); }));
  EXPECT_TRUE(fLog.Has("put item: device#10 \"Прибор 10\"; total:1 (objs:S)"));
  EXPECT_TRUE(fLog.Has("get item: device#10 -> [100]"));
  EXPECT_TRUE(fLog.Has("get item: device#11 -> [100,200]"));
  EXPECT_TRUE(fLog.Has("srvids: [100,200]"));
  EXPECT_TRUE(fLog.Has("load srv#100 \"Сервер 1\""));
  EXPECT_EQ(fLog.CountStarting("srvids:"), 1u);
}

TEST_F(Autoload, TheSameIdTwiceKeepsOneItem) {
  TRavixAutoloadTask& task = Start({"-ravixautoloadlog", "-ravixautoloadlatency:3600000"});
  task.SetEnabled(true);
  task.PutDevice(10, "П", "t", "A");
  task.PutDevhub(10, "П", "t", "B");
  EXPECT_EQ(task.PendingCount(), 1);
  EXPECT_TRUE(fLog.Has("put item: device#10 \"П\"; total:1 (t:A)"));
  EXPECT_TRUE(fLog.Has("put item: devhub#10 \"П\"; total:1 (t:B)"));
}

TEST_F(Autoload, OnlyAPortLinkQueuesTheServerAboveThePort) {
  TRavixAutoloadTask& task = Start({"-ravixautoloadlog", "-ravixautoloadlatency:3600000"});
  task.SetEnabled(true);
  struct TCase {
    std::int32_t Port, Category, Type;
  } const ignored[] = {{101, 9, 2}, {101, 8, 1}, {101, 8, 5}, {999, 9, 1}, {100, 9, 1}};
  for (const TCase& c : ignored) task.PutLink(c.Port, c.Category, c.Type, "t", "S");
  EXPECT_EQ(task.PendingCount(), 0);
  task.PutLink(201, 9, 1, "t", "S");
  EXPECT_EQ(task.PendingCount(), 1);
  EXPECT_TRUE(fLog.Has("put item: devhub#200 \"Сервер 2\"; total:1 (t:S)"));
}

TEST_F(Autoload, TheOffSwitchRefusesEnabling) {
  TRavixAutoloadTask& task = Start({"-ravixautoloadlog", "-ravixautoloadoff", "-ravixautoloadlatency:0"});
  task.SetEnabled(true);
  EXPECT_FALSE(task.Enabled());
  EXPECT_TRUE(fLog.Has("enable failed: cmdlineswitch \"ravixautoloadoff\""));
  task.PutDevhub(100, "", "t", "S");
  EXPECT_EQ(task.PendingCount(), 0);
  EXPECT_EQ(fLog.CountStarting("put item"), 0u);
}

TEST_F(Autoload, TheLatencySwitch) {
  struct TCase {
    std::vector<std::string> Args;
    std::uint32_t Latency;
  } const cases[] = {
      {{}, 5000},
      {{"-ravixautoloadlatency:3000"}, 3000},
      {{"-ravixautoloadlatency3000"}, 3000},
      {{"-RavixAutoloadLatency:250"}, 250},
      {{"-ravixautoloadlatency"}, 5000},
      {{"-ravixautoloadlatency:abc"}, 5000},
      {{"-ravixautoloadlatency:-5"}, 5000},
      {{"-ravixautoloadlatency:0"}, 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Start(c.Args).Latency(), c.Latency) << (c.Args.empty() ? "" : c.Args[0]);
  }
  Start({"-ravixautoloadlatency:3000", "-ravixautoloadlog"});
  const auto lines = fLog.All();
  ASSERT_FALSE(lines.empty());
  const std::string& first = lines.front();
  const std::size_t bar = first.find(" | ");
  ASSERT_GE(bar, 10u);
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), bar);
  EXPECT_EQ(first.substr(bar + 3), "latency 3000");
}

TEST_F(Autoload, ALatencyOf0LoadsRightAfterThePutAndNothingIsLoggedWithoutTheSwitch) {
  TRavixAutoloadTask& task = Start({"-ravixautoloadlatency:0"});
  task.PutDevhub(200, "", "t", "lost before enabling");
  task.SetEnabled(true);
  EXPECT_EQ(task.PendingCount(), 0);
  task.PutDevhub(100, "", "t", "S");
  ASSERT_TRUE(WaitUntil([&] { return fApplier.Pushed().size() == 1; }));
  EXPECT_EQ(fApplier.Pushed()[0].Text, "<ID>100</ID><PLEN>64</PLEN>");
  task.PutDevice(12, "", "t", "S");
  ASSERT_TRUE(WaitUntil([&] { return fApplier.Pushed().size() == 2; }));
  EXPECT_EQ(fApplier.Pushed()[1].Text, "<ID>200</ID><PLEN>64</PLEN>");
  EXPECT_TRUE(fLog.All().empty());
}

TEST_F(Autoload, AServerWithoutANodeIsSkipped) {
  TRavixAutoloadTask& task = Start({"-ravixautoloadlatency:0"});
  task.SetEnabled(true);
  task.PutDevhub(555, "", "t", "S");
  task.PutDevhub(100, "", "t", "S");
  ASSERT_TRUE(WaitUntil([&] { return fApplier.Pushed().size() == 1 && task.PendingCount() == 0; }));
  EXPECT_EQ(fApplier.Pushed()[0].Text, "<ID>100</ID><PLEN>64</PLEN>");
}

// A delete walk holds the object-index lock for writing while it queues the removed
// device; a pass of the task meanwhile reads the links and the nodes. Neither may wait
// for the other.
TEST_F(Autoload, DeleteWalksAndPassesRunSideBySide) {
  TObjCacheParts parts;
  parts.RavixAutoload.Args = std::vector<std::string>{"-ravixautoloadlatency:0"};
  MakeCache(std::move(parts));
  BuildTree();
  cache->ravixautoload_Enable();
  std::atomic<bool> done{false};
  std::thread walker([&] {
    for (std::int32_t id = 1000; id < 1400; ++id) {
      cache->iAddObject(*testing::MakeRec(Node(id)), "t");
      cache->Links_AddLinkInfo(PortLink(id, id, id % 2 == 0 ? 101 : 201), "t", "test");
      cache->proplink_Set(id, "<ID>" + std::to_string(id) + "</ID>", "", "t", "S");
      cache->DelObject(id, "t", "S");
    }
    done.store(true);
  });
  if (!WaitUntil([&] { return done.load(); }, std::chrono::seconds(120))) {
    ADD_FAILURE() << "the delete walk and the task's pass wait for each other";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  walker.join();
  // The pending list empties when a pass takes it, before the pass has resolved and pushed.
  EXPECT_TRUE(WaitUntil([&] { return !fApplier.Pushed().empty(); }));
  EXPECT_TRUE(WaitUntil([&] { return cache->RavixAutoloadTask().PendingCount() == 0; }));
}

}  // namespace
}  // namespace qardoa::krn
