#include "framework/workers/dirtrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Scan {
  std::vector<std::string> added, addedInitial, changed, removed;
  std::int32_t nAdded = -1, nChanged = -1, nRemoved = -1;
};

class TestTracker : public ADirtrack {
 public:
  explicit TestTracker(std::string Root) : fRoot(std::move(Root)) {}

  std::atomic<bool> reset{false};
  std::atomic<bool> failOnLog{false};
  std::atomic<int> errors{0};
  std::atomic<bool> rejectLog{false};

  // Runs one more scan and returns what it reported (the first scan runs by itself).
  Scan Next() {
    std::unique_lock lock(m);
    const size_t want = fTaken + 1;
    if (scans.size() < want) {
      lock.unlock();
      // Force is refused while a step executes; the accepted one starts the scan.
      while (!Force()) std::this_thread::sleep_for(1ms);
      lock.lock();
    }
    EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return scans.size() >= want; }));
    if (scans.size() < want) return {};
    return scans[fTaken++];
  }
  Scan First() {
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return !scans.empty(); }));
    fTaken = 1;
    return scans.empty() ? Scan{} : scans[0];
  }

 protected:
  std::uint32_t Timeout() override { return INFINITE; }
  void OnError(const std::exception& E, const std::string& Method) override {
    EXPECT_EQ(Method, "TestTrackerProcess") << E.what();
    cur = {};  // the failed scan sends no summary
    ++errors;
  }
  void CheckReset(bool& Reset) override { Reset = reset.exchange(false); }
  void OnFileAdded(const std::string& Path, bool Initial) override {
    if (Path.ends_with(".log") && failOnLog.exchange(false)) throw std::runtime_error("hook");
    (Initial ? cur.addedInitial : cur.added).push_back(Rel(Path));
  }
  void OnFileChanged(const std::string& Path) override { cur.changed.push_back(Rel(Path)); }
  void OnFileRemoved(const std::string& Path) override { cur.removed.push_back(Rel(Path)); }
  bool Accept(const std::string& Path) override {
    if (Path.ends_with(".tmp")) return false;
    return !(rejectLog && Path.ends_with(".log"));
  }
  std::string Folder() override { return fRoot; }
  void OnScanDone(std::int32_t A, std::int32_t C, std::int32_t R) override {
    cur.nAdded = A;
    cur.nChanged = C;
    cur.nRemoved = R;
    for (auto* v : {&cur.added, &cur.addedInitial, &cur.changed, &cur.removed})
      std::sort(v->begin(), v->end());
    std::lock_guard lock(m);
    scans.push_back(cur);
    cur = {};
    cv.notify_all();
  }

 private:
  std::string Rel(const std::string& Path) { return Path.substr(fRoot.size() + 1); }

  const std::string fRoot;
  Scan cur;
  std::mutex m;
  std::condition_variable cv;
  std::vector<Scan> scans;
  size_t fTaken = 0;
};

class DirtrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qrd-dirtrack-XXXXXX").string();
    base = ::mkdtemp(tmpl.data());
    root = base + "/watched";
    fs::create_directories(root + "/sub");
    Write("a.anf");
    Write("b.log");
    Write("sub/c.anf");
    Write("skip.tmp");
  }
  void TearDown() override { fs::remove_all(base); }

  void Write(const std::string& rel) { std::ofstream(root + "/" + rel) << rel; }
  // A new modification time, well apart from the old one.
  void Touch(const std::string& rel) {
    const auto p = root + "/" + rel;
    fs::last_write_time(p, fs::last_write_time(p) + 10s);
  }

  using V = std::vector<std::string>;
  std::string base, root;
};

TEST_F(DirtrackTest, ReportsInitialFilesThenDifferences) {
  auto t = TThread::Create<TestTracker>(root);
  auto s = t->First();
  EXPECT_EQ(s.addedInitial, (V{"a.anf", "b.log", "sub/c.anf"}));
  EXPECT_TRUE(s.added.empty());
  EXPECT_EQ(std::tie(s.nAdded, s.nChanged, s.nRemoved), std::make_tuple(3, 0, 0));

  s = t->Next();
  EXPECT_EQ(std::tie(s.nAdded, s.nChanged, s.nRemoved), std::make_tuple(0, 0, 0));

  Touch("sub/c.anf");
  fs::remove(root + "/a.anf");
  Write("new.anf");
  s = t->Next();
  EXPECT_EQ(s.changed, V{"sub/c.anf"});
  EXPECT_EQ(s.removed, V{"a.anf"});
  EXPECT_EQ(s.added, V{"new.anf"});
  EXPECT_EQ(std::tie(s.nAdded, s.nChanged, s.nRemoved), std::make_tuple(1, 1, 1));

  fs::rename(root + "/new.anf", root + "/sub/renamed.anf");
  s = t->Next();
  EXPECT_EQ(s.removed, V{"new.anf"});
  EXPECT_EQ(s.added, V{"sub/renamed.anf"});
  EXPECT_TRUE(s.changed.empty());
}

TEST_F(DirtrackTest, RejectedBrokenAndResetFiles) {
  auto t = TThread::Create<TestTracker>(root);
  t->First();
  t->rejectLog = true;
  auto s = t->Next();
  EXPECT_EQ(s.removed, V{"b.log"});

  // A broken link has no readable time and counts as absent.
  fs::create_symlink(root + "/nowhere", root + "/broken.anf");
  s = t->Next();
  EXPECT_EQ(std::tie(s.nAdded, s.nChanged, s.nRemoved), std::make_tuple(0, 0, 0));

  t->reset = true;
  s = t->Next();
  EXPECT_EQ(s.added, (V{"a.anf", "sub/c.anf"}));
  EXPECT_TRUE(s.addedInitial.empty());
  EXPECT_TRUE(s.removed.empty());
}

TEST_F(DirtrackTest, FolderDeletedAndRecreated) {
  auto t = TThread::Create<TestTracker>(root);
  t->First();
  fs::remove_all(root);
  auto s = t->Next();
  EXPECT_EQ(s.removed, (V{"a.anf", "b.log", "sub/c.anf"}));
  fs::create_directories(root + "/sub");
  Write("a.anf");
  Write("sub/c.anf");
  s = t->Next();
  EXPECT_EQ(s.added, (V{"a.anf", "sub/c.anf"}));
  EXPECT_TRUE(s.addedInitial.empty());
}

TEST_F(DirtrackTest, AScanThatFailsIsTakenUpByTheNextOne) {
  auto t = TThread::Create<TestTracker>(root);
  t->First();
  Write("d.log");
  t->failOnLog = true;
  while (!t->Force()) std::this_thread::sleep_for(1ms);
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (t->errors == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(t->errors, 1);
  // The next scan reports the new file and every path the failed one had not
  // reached, as added; nothing is lost or reported removed.
  auto s = t->Next();
  EXPECT_TRUE(std::find(s.added.begin(), s.added.end(), "d.log") != s.added.end());
  for (const auto& p : s.added)
    EXPECT_TRUE(p == "a.anf" || p == "b.log" || p == "sub/c.anf" || p == "d.log") << p;
  EXPECT_TRUE(s.removed.empty());
  EXPECT_TRUE(s.changed.empty());
  s = t->Next();
  EXPECT_EQ(std::tie(s.nAdded, s.nChanged, s.nRemoved), std::make_tuple(0, 0, 0));
}

}  // namespace
}  // namespace qardoa
