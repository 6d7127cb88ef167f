#include "framework/tasks/file_awaiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/testing/test_files.h"

namespace qardoa {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Waits for a condition with a deadline.
template <class F>
bool Eventually(F Condition, std::chrono::milliseconds Limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

struct Done {
  std::int32_t key;
  bool hadValue;
  TAwaitReason reason;
};

class TestAwaiter : public AFileAwaiter {
 public:
  explicit TestAwaiter(std::uint32_t Freq) : AFileAwaiter(Freq) {}

  std::vector<Done> Dones() {
    std::lock_guard lock(m);
    return dones;
  }
  int waitBegins = 0, waitEnds = 0;
  std::promise<void> waitBegun;
  std::uint32_t CurrentTimeout() { return Timeout(); }

 protected:
  void OnDone(const std::int32_t& Key, const TAwaitedFilePtr& Value, TAwaitReason Reason) override {
    std::lock_guard lock(m);
    dones.push_back({Key, Value != nullptr, Reason});
  }
  void OnWaitBegin(const std::string&, std::int32_t, std::int32_t, std::thread::id) override {
    ++waitBegins;
    waitBegun.set_value();
  }
  void OnWaitEnd(const std::string&, std::thread::id) override { ++waitEnds; }
  void OnError(const std::exception&, const std::string&) override {}

 private:
  std::mutex m;
  std::vector<Done> dones;
};

TEST(FileAwaiter, AwaitCreatesFolderAndFileOfTheAnnouncedSize) {
  test::TempFolder dir("qrd-await");
  auto a = TThread::Create<TestAwaiter>(60000);
  EXPECT_EQ(a->CurrentTimeout(), INFINITE);  // idle: no wake until the first Await
  const std::string path = dir.Path() + "/in/deep/a.anf";
  ASSERT_TRUE(a->Await(7, path, 4096));
  EXPECT_EQ(fs::file_size(path), 4096u);
  EXPECT_EQ(a->CurrentTimeout(), 60000u);
  EXPECT_EQ(a->Count(), 1);
}

TEST(FileAwaiter, SecondAwaitOfAPresentKeyLeavesTheFirstIntact) {
  test::TempFolder dir("qrd-await");
  auto a = TThread::Create<TestAwaiter>(60000);
  const std::string first = dir.Path() + "/first.bin";
  ASSERT_TRUE(a->Await(1, first, 10));
  auto f = a->Use(1, "");
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->Write("abc", 3));
  EXPECT_FALSE(a->Await(1, dir.Path() + "/other.bin", 20));
  EXPECT_FALSE(fs::exists(dir.Path() + "/other.bin"));
  EXPECT_FALSE(a->Await(1, first, 5));
  EXPECT_EQ(a->Use(1, ""), f);
  EXPECT_FALSE(f->Closed());
  EXPECT_EQ(a->Complete(1, 0), first);
  EXPECT_EQ(fs::file_size(first), 10u);
  std::ifstream in(first, std::ios::binary);
  std::string head(3, '\0');
  in.read(head.data(), 3);
  EXPECT_EQ(head, "abc");
}

TEST(FileAwaiter, CompleteKeepsOrDeletesByReason) {
  test::TempFolder dir("qrd-await");
  auto a = TThread::Create<TestAwaiter>(60000);
  const std::string kept = dir.Path() + "/kept", gone = dir.Path() + "/gone";
  ASSERT_TRUE(a->Await(1, kept, 1));
  ASSERT_TRUE(a->Await(2, gone, 1));
  auto held = a->Use(2, "");
  EXPECT_EQ(a->Complete(1, 0), kept);
  EXPECT_EQ(a->Complete(2, 2), gone);
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(gone));
  // The holder of an ended transfer cannot write into a closed stream.
  EXPECT_FALSE(held->Write("x", 1));
  EXPECT_EQ(a->Complete(3, 2), "");
  const auto dones = a->Dones();
  ASSERT_EQ(dones.size(), 3u);
  EXPECT_EQ(dones[0].reason, 0);
  EXPECT_EQ(dones[1].reason, 2);
  EXPECT_FALSE(dones[2].hadValue);
  EXPECT_EQ(a->Count(), 0);
}

TEST(FileAwaiter, UseWithAndWithoutPath) {
  test::TempFolder dir("qrd-await");
  auto a = TThread::Create<TestAwaiter>(60000);
  EXPECT_EQ(a->Use(5, ""), nullptr);
  auto f = a->Use(5, dir.Path() + "/sub/u.bin");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Size(), 0);
  EXPECT_EQ(a->Use(5, ""), f);
  // A folder that cannot be made reaches the caller.
  std::ofstream(dir.Path() + "/plain") << "x";
  EXPECT_THROW(a->Use(6, dir.Path() + "/plain/x/y.bin"), EOSError);
  EXPECT_FALSE(a->Await(6, dir.Path() + "/plain/x/y.bin", 1));
}

TEST(FileAwaiter, StalledTransferExpiresAndItsFileIsDeleted) {
  test::TempFolder dir("qrd-await");
  auto a = TThread::Create<TestAwaiter>(100);
  const std::string path = dir.Path() + "/stalled";
  ASSERT_TRUE(a->Await(9, path, 100));
  ASSERT_TRUE(Eventually([&] { return !fs::exists(path); }));
  const auto dones = a->Dones();
  ASSERT_EQ(dones.size(), 1u);
  EXPECT_EQ(dones[0].key, 9);
  EXPECT_EQ(dones[0].reason, 1);
  EXPECT_EQ(a->Count(), 0);
}

TEST(FileAwaiter, FileThatCannotBeCreatedGivesFalseAfterTheRetries) {
  test::TempFolder dir("qrd-await");
  auto a = TThread::Create<TestAwaiter>(60000);
  fs::create_directory(dir.Path() + "/isdir");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(a->Await(1, dir.Path() + "/isdir", 1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_EQ(a->Count(), 0);
  // The key is free again.
  EXPECT_TRUE(a->Await(1, dir.Path() + "/ok", 1));
}

TEST(FileAwaiter, WaitForReturnsWhenFewEnoughAreLeft) {
  test::TempFolder dir("qrd-await");
  auto a = TThread::Create<TestAwaiter>(60000);
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(a->Await(k, dir.Path() + "/" + std::to_string(k), 1));
  a->WaitFor("nobody", 5, 5);
  EXPECT_EQ(a->waitBegins, 0);
  EXPECT_EQ(a->waitEnds, 0);

  auto begun = a->waitBegun.get_future();
  auto waiter = std::async(std::launch::async, [&] { a->WaitFor("test", 5, 3); });
  ASSERT_EQ(begun.wait_for(10s), std::future_status::ready);
  a->Complete(0, 0);
  EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
  a->Complete(1, 0);
  ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(a->waitBegins, 1);
  EXPECT_EQ(a->waitEnds, 1);
}

TEST(FileAwaiter, DestroyingDeletesUnfinishedFiles) {
  test::TempFolder dir("qrd-await");
  const std::string one = dir.Path() + "/1", two = dir.Path() + "/2", done = dir.Path() + "/3";
  {
    auto a = TThread::Create<TestAwaiter>(60000);
    ASSERT_TRUE(a->Await(1, one, 1));
    ASSERT_TRUE(a->Await(2, two, 1));
    ASSERT_TRUE(a->Await(3, done, 1));
    a->Complete(3, 0);
  }
  EXPECT_FALSE(fs::exists(one));
  EXPECT_FALSE(fs::exists(two));
  EXPECT_TRUE(fs::exists(done));

  // The same through Free on a task that frees itself.
  auto* freeing = TThread::CreateFreeing<TestAwaiter>(60000);
  ASSERT_TRUE(freeing->Await(1, one, 1));
  freeing->Free();
  EXPECT_TRUE(Eventually([&] { return !fs::exists(one); }));
}

}  // namespace
}  // namespace qardoa
