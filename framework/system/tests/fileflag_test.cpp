#include "framework/system/fileflag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>

#include "framework/testing/archive_test_util.h"

namespace qardoa {
namespace {

using namespace std::chrono_literals;

class FileflagTest : public testing::ArchiveDir {
 protected:
  std::string FlagPath(const std::string& Name = "qardoa.conf") const {
    return rootText + Name + ".ff";
  }
  static bool Exists(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0;
  }
  static ino_t Inode(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Leaves a flag file behind, dated AgeSeconds in the past.
  static void PlantFlag(const std::string& Path, std::int64_t AgeSeconds) {
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    SetAge(Path, AgeSeconds);
  }
  static void SetAge(const std::string& Path, std::int64_t AgeSeconds) {
    SetTime(Path, std::time(nullptr) - AgeSeconds);
  }
  static void SetTime(const std::string& Path, std::time_t Seconds) {
    timespec times[2];
    times[0].tv_sec = Seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
};

TEST_F(FileflagTest, TrycountZeroFailsAtOnceAndCreatesNothing) {
  TFileflag flag(root.string(), "qardoa.conf", false, 100, 0);
  std::atomic<int> attempts{0};
  flag.SetAttemptHook([&](std::uint32_t) { ++attempts; });
  EXPECT_FALSE(flag.Capture());
  EXPECT_EQ(attempts.load(), 0);
  EXPECT_FALSE(Exists(FlagPath()));
}

TEST_F(FileflagTest, FreeFlagIsTakenAtFirstAttemptAndDeletedOnRelease) {
  for (const std::string name : {"qardoa.conf", ""}) {
    SCOPED_TRACE(name);
    TFileflag flag(root.string(), name, false, 10000, 100);
    std::uint32_t last = 0;
    flag.SetAttemptHook([&](std::uint32_t Attempt) { last = Attempt; });
    ASSERT_TRUE(flag.Capture());
    EXPECT_EQ(last, 1u);  // no second attempt, so no wait
    EXPECT_EQ(flag.FileName(), FlagPath(name));
    EXPECT_TRUE(Exists(FlagPath(name)));
    flag.Release();
    EXPECT_FALSE(Exists(FlagPath(name)));
  }
}

TEST_F(FileflagTest, SecondObjectOfTheProcessWaitsForTheFirst) {
  TFileflag first(root.string(), "qardoa.conf", false, 100, 100);
  ASSERT_TRUE(first.Capture());
  TFileflag second(root.string(), "qardoa.conf", false, 100, 3);
  std::uint32_t last = 0;
  second.SetAttemptHook([&](std::uint32_t Attempt) { last = Attempt; });
  EXPECT_FALSE(second.Capture());
  EXPECT_EQ(last, 3u);
  EXPECT_TRUE(Exists(FlagPath()));  // the loser's failure leaves the holder's flag alone
  first.Release();
  EXPECT_TRUE(second.Capture());
}

TEST_F(FileflagTest, ClassCaptureRaisesWithTheFlagPath) {
  auto holder = TFileflag::Capture(root.string(), 1, "qardoa.conf", 10, false);
  try {
    TFileflag::Capture(root.string(), 2, "qardoa.conf", 10, false);
    FAIL() << "capture of a held flag succeeded";
  } catch (const EFileflagCaptureFailed& E) {
    EXPECT_EQ(E.Message(), FlagPath());
  }
  holder.reset();
  EXPECT_FALSE(Exists(FlagPath()));
}

TEST_F(FileflagTest, AbandonedFlagIsBrokenAtTheThirdAttemptAndTakenInIt) {
  PlantFlag(FlagPath(), 600);
  TFileflag flag(root.string(), "qardoa.conf", false, 10, 100);
  std::uint32_t last = 0;
  flag.SetAttemptHook([&](std::uint32_t Attempt) { last = Attempt; });
  ASSERT_TRUE(flag.Capture());
  EXPECT_EQ(last, 3u);
  struct stat st {};
  ASSERT_EQ(::lstat(FlagPath().c_str(), &st), 0);
  EXPECT_LT(std::time(nullptr) - st.st_mtime, 60);  // a fresh flag, not the planted one
}

TEST_F(FileflagTest, YoungLeftoverIsNotBroken) {
  PlantFlag(FlagPath(), 30);
  TFileflag flag(root.string(), "qardoa.conf", false, 10, 6);
  EXPECT_FALSE(flag.Capture());
  EXPECT_TRUE(Exists(FlagPath()));
}

TEST_F(FileflagTest, FlagRecreatedBetweenAttemptsIsNeverDeleted) {
  PlantFlag(FlagPath(), 600);
  TFileflag flag(root.string(), "qardoa.conf", false, 10, 8);
  // Another holder takes the flag anew before every look: old, but never the same time.
  const std::time_t base = std::time(nullptr) - 600;
  flag.SetAttemptHook([&](std::uint32_t Attempt) { SetTime(FlagPath(), base - Attempt); });
  const ino_t planted = Inode(FlagPath());
  EXPECT_FALSE(flag.Capture());
  EXPECT_EQ(Inode(FlagPath()), planted);
}

TEST_F(FileflagTest, ReleaseWithoutCaptureDeletesNothing) {
  TFileflag holder(root.string(), "qardoa.conf", false, 10, 1);
  ASSERT_TRUE(holder.Capture());
  {
    TFileflag idle(root.string(), "qardoa.conf", false, 10, 1);
    idle.Release();
  }
  EXPECT_TRUE(Exists(FlagPath()));
}

TEST_F(FileflagTest, ReleaseLeavesAFlagThatIsNoLongerOurs) {
  TFileflag first(root.string(), "qardoa.conf", false, 10, 1);
  ASSERT_TRUE(first.Capture());
  // A waiter broke our flag as abandoned and took it.
  ASSERT_EQ(::unlink(FlagPath().c_str()), 0);
  TFileflag second(root.string(), "qardoa.conf", false, 10, 1);
  ASSERT_TRUE(second.Capture());
  first.Release();
  EXPECT_TRUE(Exists(FlagPath()));
  second.Release();
  EXPECT_FALSE(Exists(FlagPath()));
}

TEST_F(FileflagTest, ReleaseFromAnotherThreadEndsTheCapture) {
  TFileflag holder(root.string(), "qardoa.conf", false, 10, 1);
  ASSERT_TRUE(holder.Capture());
  // Without the release this capture would wait 1000 x 100 ms.
  TFileflag waiter(root.string(), "qardoa.conf", false, 100, 1000);
  std::promise<void> started;
  std::atomic<bool> told{false};
  waiter.SetAttemptHook([&](std::uint32_t) {
    if (!told.exchange(true)) started.set_value();
  });
  auto result = std::async(std::launch::async, [&] { return waiter.Capture(); });
  ASSERT_EQ(started.get_future().wait_for(30s), std::future_status::ready);
  waiter.Release();
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(result.get());
  EXPECT_TRUE(Exists(FlagPath()));  // still the holder's
}

TEST_F(FileflagTest, MissingFolder) {
  const std::string missing = rootText + "a/b";
  EXPECT_THROW(TFileflag(missing, "x", false, 10, 1), EDirectoryNotFoundException);
  TFileflag forced(missing, "x", true, 10, 1);
  EXPECT_TRUE(forced.Capture());
  EXPECT_TRUE(Exists(missing + "/x.ff"));
}

}  // namespace
}  // namespace qardoa
