#include "framework/workers/accessor.h"
#include "framework/workers/file_accessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "framework/testing/test_files.h"

namespace qardoa {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(Accessor, SecondTakerGetsTheItemAfterDrop) {
  TAccessor<int> a(1000, 10);
  ASSERT_TRUE(a.Take(1));
  EXPECT_TRUE(a.Take(2));
  auto second = std::async(std::launch::async, [&] { return a.Take(1); });
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
  a.Drop(1);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(second.get());
  EXPECT_TRUE(a.IsTaken(1));
}

TEST(Accessor, GivesUpAfterAllWaits) {
  TAccessor<int> a(10, 3);
  ASSERT_TRUE(a.Take(1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(a.Take(1));
  // Three waits of 10 ms each were made before giving up.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(Accessor, DropOfAFreeItemChangesNothing) {
  TAccessor<int> a(10, 1);
  a.Drop(5);
  EXPECT_FALSE(a.IsTaken(5));
  ASSERT_TRUE(a.Take(5));
  a.Drop(6);
  EXPECT_TRUE(a.IsTaken(5));
}

TEST(FileAccessor, SpellingsOfOnePathAreOneItem) {
  test::TempFolder dir("qrd-accessor");
  TFileAccessor a(10, 2);
  auto s = a.Take(dir.Path() + "\\f.idx", fmCreate);
  ASSERT_TRUE(s);
  EXPECT_EQ(a.FileName(s.get()), dir.Path() + "/f.idx");
  EXPECT_FALSE(a.Take(dir.Path() + "//f.idx", fmOpenReadWrite));
  a.Drop(std::move(s));
  auto again = a.Take(dir.Path() + "//f.idx", fmOpenReadWrite);
  EXPECT_TRUE(again);
  a.Drop(std::move(again));
}

TEST(FileAccessor, MissingAndUnopenableFiles) {
  test::TempFolder dir("qrd-accessor");
  TFileAccessor a(10, 1);
  EXPECT_FALSE(a.Take(dir.Path() + "/none", fmOpenRead));
  EXPECT_FALSE(a.IsTaken(dir.Path() + "/none"));
  EXPECT_FALSE(a.Take("", fmCreate));
  // A folder exists but cannot be opened for writing: the path is released at once.
  fs::create_directory(dir.Path() + "/sub");
  EXPECT_FALSE(a.Take(dir.Path() + "/sub", fmOpenReadWrite));
  EXPECT_FALSE(a.IsTaken(dir.Path() + "/sub"));
}

TEST(FileAccessor, ModuleAccessorCreatesAndHolds) {
  test::TempFolder dir("qrd-accessor");
  const std::string path = dir.Path() + "/new.bin";
  auto s = FileAccessor_Take(path, fmCreate);
  ASSERT_TRUE(s);
  EXPECT_TRUE(fs::exists(path));
  ASSERT_EQ(std::fwrite("abc", 1, 3, s.get()), 3u);
  std::fflush(s.get());
  auto waiter = std::async(std::launch::async, [&] { return FileAccessor_Take(path, fmOpenRead); });
  EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
  FileAccessor_Drop(std::move(s));
  ASSERT_EQ(waiter.wait_for(15s), std::future_status::ready);
  auto r = waiter.get();
  ASSERT_TRUE(r);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, r.get()), 3u);
  EXPECT_STREQ(buf, "abc");
  FileAccessor_Drop(std::move(r));
}

}  // namespace
}  // namespace qardoa
