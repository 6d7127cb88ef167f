#include "framework/base/root_services.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/testing/test_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace qardoa {
namespace {

// Started again with QARDOA_TEST_RUNMODE_CHILD set, the test program only reports its run
// modes as its exit code: bit 0 SILENT, bit 1 STRICT, bit 2 IsRunMode(3).
const bool kRunModeChild = [] {
  if (!std::getenv("QARDOA_TEST_RUNMODE_CHILD")) return false;
  std::_Exit((IsRunMode(RUNMODE_SILENT) ? 1 : 0) | (IsRunMode(RUNMODE_STRICT) ? 2 : 0) |
             (IsRunMode(RUNMODE_SILENT | RUNMODE_STRICT) ? 4 : 0));
}();

using test::ReadFile;

void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

unsigned Mode(const std::string& Path) {
  struct stat st {};
  if (::lstat(Path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Text made of the classes in Pattern: '9' a decimal digit, 'X' an upper-case hex digit,
// any other character itself.
bool Matches(std::string_view Text, std::string_view Pattern) {
  if (Text.size() != Pattern.size()) return false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    const bool digit = c >= '0' && c <= '9';
    if (Pattern[i] == '9' ? !digit
        : Pattern[i] == 'X' ? !(digit || (c >= 'A' && c <= 'F'))
                            : c != Pattern[i])
      return false;
  }
  return true;
}

// A fresh folder per test, removed afterwards.
class TScratch {
 public:
  TScratch() {
    std::string pattern = fs::path(::testing::TempDir() + "/qrdbaseXXXXXX").lexically_normal().string();
    fPath = ::mkdtemp(pattern.data());
  }
  ~TScratch() {
    std::error_code ignored;
    fs::remove_all(fPath, ignored);
  }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

// A scratch folder for death tests: their child runs the test again from the top and finds
// the parent's folder through the environment variable Key.
class TSharedScratch {
 public:
  explicit TSharedScratch(const char* Key) : fKey(Key) {
    if (const char* inherited = std::getenv(Key)) {
      fPath = inherited;
      return;
    }
    std::string pattern = fs::path(::testing::TempDir() + "/qrdbaseXXXXXX").lexically_normal().string();
    fPath = ::mkdtemp(pattern.data());
    ::setenv(Key, fPath.c_str(), 1);
    fOwner = true;
  }
  ~TSharedScratch() {
    if (!fOwner) return;
    std::error_code ignored;
    fs::remove_all(fPath, ignored);
    ::unsetenv(fKey);
  }
  const std::string& Path() const { return fPath; }

 private:
  const char* fKey;
  std::string fPath;
  bool fOwner = false;
};

// The pid of a process that has ended.
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

int RunSelf(const std::vector<std::string>& Args) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.emplace_back("QARDOA_TEST_RUNMODE_CHILD=1");
  std::vector<char*> argv{const_cast<char*>("/proc/self/exe")};
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
    return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RootServices, ProcessFacts) {
  EXPECT_EQ(PackagePath(), "orvex/qardoa");
  EXPECT_EQ(AppFileName(), "framework_base_tests");
  EXPECT_EQ(AppName(), "framework_base_tests");
  EXPECT_EQ(CurDir(), fs::current_path().string());
  EXPECT_GT(GetPid(), 0);
  EXPECT_FALSE(GetUserName().empty());
  EXPECT_FALSE(GetGroupName().empty());
  EXPECT_EQ(BoolToStr(true), "1");
  EXPECT_EQ(BoolToStr(false), "0");
}

TEST(RootServices, SystemFoldersAndOverrides) {
  for (const char* name : {"QARDOA_ETC_DIR", "QARDOA_LOG_DIR", "QARDOA_DATA_DIR", "QARDOA_RUN_DIR"})
    ::unsetenv(name);
  EXPECT_EQ(EtcDir(), "/etc/orvex/qardoa");
  EXPECT_EQ(LogDir(), "/var/log/orvex/qardoa");
  EXPECT_EQ(DataDir(), "/var/opt/orvex/qardoa");
  EXPECT_EQ(RunDir(), "/run/orvex/qardoa");

  ::setenv("QARDOA_LOG_DIR", "/srv/log/", 1);
  ::setenv("QARDOA_RUN_DIR", "", 1);
  EXPECT_EQ(LogDir(), "/srv/log");
  EXPECT_EQ(RunDir(), "/run/orvex/qardoa");
  SetLogDir("/set/log");
  SetEtcDir("/set/etc");
  SetDataDir("/set/data");
  SetRunDir("/set/run");
  EXPECT_EQ(LogDir(), "/set/log");
  EXPECT_EQ(EtcDir(), "/set/etc");
  EXPECT_EQ(DataDir(), "/set/data");
  EXPECT_EQ(RunDir(), "/set/run");
  for (auto* setter : {&SetEtcDir, &SetLogDir, &SetDataDir, &SetRunDir}) setter("");
  EXPECT_EQ(LogDir(), "/srv/log");
  ::unsetenv("QARDOA_LOG_DIR");
  ::unsetenv("QARDOA_RUN_DIR");
}

TEST(RootServices, RunModesNeedTheExactSwitches) {
  struct Case {
    std::vector<std::string> args;
    std::uint8_t modes;
  };
  const Case cases[] = {
      {{"-SILENT"}, RUNMODE_SILENT},
      {{"-STRICT"}, RUNMODE_STRICT},
      {{"-STRICT", "x", "-SILENT"}, RUNMODE_SILENT | RUNMODE_STRICT},
      {{"-silent"}, 0},
      {{"SILENT"}, 0},
      {{"--SILENT"}, 0},
      {{"/SILENT"}, 0},
      {{"-SILENTX"}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRunModes(c.args), c.modes);
  EXPECT_TRUE(IsRunMode(0));
  EXPECT_FALSE(IsRunMode(RUNMODE_SILENT));

  EXPECT_EQ(RunSelf({}), 0);
  EXPECT_EQ(RunSelf({"-SILENT"}), 1);
  EXPECT_EQ(RunSelf({"-silent", "SILENT", "-STRICT"}), 2);
  EXPECT_EQ(RunSelf({"-STRICT", "-SILENT"}), 1 | 2 | 4);
}

TEST(RootServices, RunInfoFile) {
  TScratch dir;
  WriteRunInfo(dir.Path());
  EXPECT_EQ(ReadFile(dir.Path() + "/.qrdruninfo"),
            std::to_string(::getpid()) + "\n" + GetUserName() + "\n" + GetGroupName() + "\n");
  std::int32_t pid = 0;
  ASSERT_TRUE(ReadRunInfo(dir.Path(), pid));
  EXPECT_EQ(pid, ::getpid());

  struct Case {
    const char* content;
    bool ok;
    std::int32_t pid;
  };
  const Case cases[] = {
      {"123\nu\ng\n", true, 123}, {"77", true, 77},     {"0\n", false, 0},
      {"-5\n", false, 0},         {"abc\n", false, 0},  {"", false, 0},
      {"99999999999\n", false, 0}, {"12x\n", false, 0}, {"$1F\n", false, 0},
  };
  for (const Case& c : cases) {
    WriteFile(dir.Path() + "/.qrdruninfo", c.content);
    pid = -1;
    EXPECT_EQ(ReadRunInfo(dir.Path(), pid), c.ok) << c.content;
    if (c.ok) {
      EXPECT_EQ(pid, c.pid);
    }
  }
  EXPECT_FALSE(ReadRunInfo(dir.Path() + "/missing", pid));
}

TEST(RootServices, DeleteTreeNeverFollowsLinks) {
  TScratch dir;
  const std::string outside = dir.Path() + "/outside";
  const std::string tree = dir.Path() + "/tree";
  fs::create_directories(outside);
  WriteFile(outside + "/keep.txt", "x");
  fs::create_directories(tree + "/a/b");
  WriteFile(tree + "/a/b/f", "1");
  WriteFile(tree + "/g", "2");
  fs::create_directory_symlink(outside, tree + "/a/link");

  EXPECT_TRUE(DeleteTree(tree, false));
  EXPECT_TRUE(fs::exists(tree));
  EXPECT_TRUE(fs::is_empty(tree));
  EXPECT_TRUE(fs::exists(outside + "/keep.txt"));

  fs::create_directories(tree + "/c");
  EXPECT_TRUE(DeleteTree(tree, true));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_FALSE(DeleteTree(tree, true));

  fs::create_directory_symlink(outside, dir.Path() + "/rootlink");
  EXPECT_FALSE(DeleteTree(dir.Path() + "/rootlink", true));
  EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
}

TEST(ProcessTempDir, CreatesFoldersWithSafeModes) {
  TScratch sys;
  const mode_t old = ::umask(0);
  std::string folder;
  {
    TProcessTempDir temp(sys.Path() + "//", "orvex/qardoa", "app");
    EXPECT_EQ(temp.TempBase(), sys.Path() + "/orvex/qardoa");
    EXPECT_EQ(temp.AppTempRoot(), sys.Path() + "/orvex/qardoa/app");
    try {
      temp.TempDir();
      FAIL() << "a folder before its name was chosen";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Failed to access temp folder ");
    }
    temp.ChooseFolder();
    folder = temp.Folder();
    EXPECT_EQ(folder.substr(0, temp.AppTempRoot().size() + 1), temp.AppTempRoot() + "/");
    EXPECT_TRUE(Matches(folder.substr(temp.AppTempRoot().size() + 1), std::string(32, 'X')));
    EXPECT_EQ(temp.TempDir(), folder + "/");

    EXPECT_EQ(Mode(sys.Path() + "/orvex"), 01777u);
    EXPECT_EQ(Mode(sys.Path() + "/orvex/qardoa"), 01777u);
    EXPECT_EQ(Mode(temp.AppTempRoot()), 0775u);
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(ReadFile(folder + "/.qrdruninfo"),
              std::to_string(::getpid()) + "\n" + GetUserName() + "\n" + GetGroupName() + "\n");
    EXPECT_TRUE(fs::exists(folder + "/.qrdkeeptmp"));

    // Another process sees the keep file locked.
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open((folder + "/.qrdkeeptmp").c_str(), O_RDONLY);
      struct flock probe {};
      probe.l_type = F_WRLCK;
      probe.l_whence = SEEK_SET;
      std::_Exit(fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A lost folder comes back on the next request.
    DeleteTree(folder, true);
    EXPECT_EQ(temp.TempDir(), folder + "/");
    EXPECT_TRUE(fs::exists(folder + "/.qrdruninfo"));
  }
  ::umask(old);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(sys.Path() + "/orvex/qardoa/app"));
}

TEST(ProcessTempDir, RefusesSymbolicLinksInTheSharedBase) {
  for (const std::string linked : {"orvex", "orvex/qardoa", "orvex/qardoa/app"}) {
    TScratch sys;
    const std::string target = sys.Path() + "/elsewhere";
    fs::create_directories(target);
    const fs::path link = fs::path(sys.Path()) / linked;
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(target, link);
    TProcessTempDir temp(sys.Path(), "orvex/qardoa", "app");
    temp.ChooseFolder();
    EXPECT_FALSE(temp.EnsureTempDir()) << linked;
    EXPECT_TRUE(fs::is_empty(target)) << linked;
    EXPECT_THROW(temp.TempDir(), Exception);
  }
}

TEST(ProcessTempDir, SweepRemovesOnlyFoldersOfGoneProcesses) {
  TScratch sys;
  TProcessTempDir temp(sys.Path(), "orvex/qardoa", "app");
  const std::string root = temp.AppTempRoot();
  auto makeFolder = [&](const std::string& name, std::int64_t pid, bool keep, bool extra) {
    const std::string path = root + "/" + name;
    fs::create_directories(path);
    if (pid != 0) WriteFile(path + "/.qrdruninfo", std::to_string(pid) + "\nu\ng\n");
    if (keep) WriteFile(path + "/.qrdkeeptmp", "");
    if (extra) WriteFile(path + "/data", "x");
    return path;
  };
  const pid_t dead = DeadPid();
  const std::string gone = makeFolder("gone", dead, true, true);
  const std::string alive = makeFolder("alive", ::getpid(), true, true);
  const std::string empty = makeFolder("empty", 0, false, false);
  const std::string aliveEmpty = makeFolder("aliveEmpty", 0, false, false);
  const std::string noKeep = makeFolder("noKeep", dead, false, true);
  const std::string noInfo = makeFolder("noInfo", 0, true, true);
  const std::string locked = makeFolder("locked", 0, true, true);
  const std::string outside = sys.Path() + "/outside";
  fs::create_directories(outside);
  WriteFile(outside + "/.qrdkeeptmp", "");
  fs::create_directory_symlink(outside, root + "/link");

  // A process setting its folder up holds the keep lock before its run information exists.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(release[1]);
    const int fd = ::open((locked + "/.qrdkeeptmp").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(release[0], &c, 1);
    std::_Exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);

  temp.SweepStaleTempDirs();

  ::close(release[1]);
  int status = 0;
  ::waitpid(holder, &status, 0);
  for (int fd : {ready[0], ready[1], release[0]}) ::close(fd);

  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(alive + "/data"));
  EXPECT_TRUE(fs::exists(alive + "/.qrdkeeptmp"));
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_FALSE(fs::exists(aliveEmpty));
  EXPECT_TRUE(fs::exists(noKeep + "/data"));
  EXPECT_FALSE(fs::exists(noInfo));
  EXPECT_TRUE(fs::exists(locked + "/.qrdkeeptmp"));
  EXPECT_TRUE(fs::exists(outside + "/.qrdkeeptmp"));
  EXPECT_TRUE(fs::is_symlink(root + "/link"));
}

// A child that sets a process folder up by hand under Folder, up to Steps of the three
// (make the folder, lock the keep file, write its run information), then waits to be killed.
pid_t StartHalfMadeFolder(const std::string& Folder, int Steps) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::mkdir(Folder.c_str(), 0700);
    if (Steps >= 2) {
      const int fd = ::open((Folder + "/.qrdkeeptmp").c_str(), O_RDWR | O_CREAT, 0600);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      ::fcntl(fd, F_SETLK, &lock);
    }
    if (Steps >= 3) WriteFile(Folder + "/.qrdruninfo", std::to_string(::getpid()) + "\nu\ng\n");
    (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();
  }
  char c;
  const bool ok = child > 0 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  ::close(ready[1]);
  return ok ? child : -1;
}

void Kill(pid_t Child) {
  ::kill(Child, SIGKILL);
  int status = 0;
  ::waitpid(Child, &status, 0);
}

// A process that died before its half-made folder was renamed into place leaves it in the
// temp base; the sweep removes it once its owner is gone, by the rule of the visible ones.
TEST(ProcessTempDir, SweepRemovesHalfMadeFoldersOfDeadProcesses) {
  TScratch sys;
  TProcessTempDir temp(sys.Path(), "orvex/qardoa", "app");
  temp.ChooseFolder();
  ASSERT_TRUE(temp.EnsureTempDir());
  const std::string base = temp.TempBase();
  std::vector<std::string> dead;
  for (int steps = 1; steps <= 3; ++steps) {
    const std::string folder = base + "/.new-dead" + std::to_string(steps);
    const pid_t child = StartHalfMadeFolder(folder, steps);
    ASSERT_GT(child, 0);
    Kill(child);
    dead.push_back(folder);
  }
  const std::string live = base + "/.new-live";
  const pid_t owner = StartHalfMadeFolder(live, 3);
  ASSERT_GT(owner, 0);
  const std::string other = base + "/.keep-me";
  fs::create_directories(other);

  temp.SweepStaleTempDirs();
  const bool liveKept = fs::exists(live + "/.qrdruninfo");
  Kill(owner);

  for (const std::string& folder : dead) EXPECT_FALSE(fs::exists(folder)) << folder;
  EXPECT_TRUE(liveKept);
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(temp.Folder() + "/.qrdruninfo"));
  temp.SweepStaleTempDirs();
  EXPECT_FALSE(fs::exists(live));
}

// Programs started together sweep the shared root while the others are making their folders.
TEST(ProcessTempDir, FolderBeingMadeIsNeverSweptByAnotherProcess) {
  TScratch sys;
  TProcessTempDir first(sys.Path(), "orvex/qardoa", "app");
  first.ChooseFolder();
  ASSERT_TRUE(first.EnsureTempDir());
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  const pid_t sweeper = ::fork();
  if (sweeper == 0) {
    ::close(stop[1]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    TProcessTempDir other(sys.Path(), "orvex/qardoa", "app");
    char c;
    while (::read(stop[0], &c, 1) < 0 && errno == EAGAIN) other.SweepStaleTempDirs();
    std::_Exit(0);
  }
  ::close(stop[0]);
  int failures = 0;
  for (int i = 0; i < 300; ++i) {
    TProcessTempDir temp(sys.Path(), "orvex/qardoa", "app");
    temp.ChooseFolder();
    if (!temp.EnsureTempDir() || !fs::exists(temp.Folder() + "/.qrdruninfo")) ++failures;
  }
  ::close(stop[1]);
  int status = 0;
  ::waitpid(sweeper, &status, 0);
  EXPECT_EQ(failures, 0);
  // Nothing half-made is left beside the program root.
  for (const auto& entry : fs::directory_iterator(first.TempBase()))
    EXPECT_EQ(entry.path().string(), first.AppTempRoot());
}

TEST(ProcessTempDir, ForkedChildLeavesTheParentsFolder) {
  TScratch sys;
  TProcessTempDir temp(sys.Path(), "orvex/qardoa", "app");
  temp.ChooseFolder();
  ASSERT_TRUE(temp.EnsureTempDir());
  const pid_t child = ::fork();
  if (child == 0) {
    temp.~TProcessTempDir();  // what the child's exit would run
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(fs::exists(temp.Folder() + "/.qrdkeeptmp"));
}

class FatalReport : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogDir(fLogs.Path());
    SetFatalErrorSink([this](const std::string& text) { fSinkTexts.push_back(text); });
  }
  void TearDown() override {
    SetFatalErrorSink({});
    SetLogDir("");
  }

  std::vector<std::string> CrashFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fLogs.Path()))
      files.push_back(entry.path().string());
    return files;
  }

  TScratch fLogs;
  std::vector<std::string> fSinkTexts;
  std::vector<std::string> fWriterTexts;
  TFatalWriter Writer(bool Shown) {
    return [this, Shown](const std::string& text) {
      fWriterTexts.push_back(text);
      return Shown;
    };
  }
};

TEST_F(FatalReport, SinkAndWriterTexts) {
  WriteFatal(Exception(""), "Routine", "", Writer(true), true);
  ASSERT_EQ(fSinkTexts.size(), 1u);
  EXPECT_EQ(fSinkTexts[0], "!FATAL!Exception (Routine): ");
  ASSERT_EQ(fWriterTexts.size(), 1u);
  EXPECT_EQ(fWriterTexts[0], "!FATAL!Exception#255 (Routine): \n");

  WriteFatal(EReturnException("stopped", -7), "Run", "module", Writer(true), true);
  EXPECT_EQ(fSinkTexts[1], "!FATAL!EReturnException (Run): stopped //module");
  EXPECT_EQ(fWriterTexts[1], "!FATAL!EReturnException#7 (Run): stopped //module\n");
  EXPECT_TRUE(CrashFiles().empty());

  WriteFatal(ENofatalException("quiet", 3), "Run", "", Writer(true), true);
  EXPECT_EQ(fSinkTexts.size(), 2u);
  EXPECT_EQ(fWriterTexts.size(), 2u);
  EXPECT_TRUE(CrashFiles().empty());
}

TEST_F(FatalReport, CrashFileWhenNoWriterShowsIt) {
  WriteFatal(std::runtime_error("disk gone"), "Open", "archive", Writer(false), true);
  const std::vector<std::string> files = CrashFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = fs::path(files[0]).filename().string();
  const std::string prefix = "!FATAL!framework_base_tests" + std::to_string(::getpid());
  EXPECT_EQ(name.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(Matches(name.substr(prefix.size()), "_99999999_999999999")) << name;
  EXPECT_EQ(Mode(files[0]), 0664u);
  const std::string content = ReadFile(files[0]);
  const size_t firstLine = content.find('\n');
  ASSERT_NE(firstLine, std::string::npos);
  const std::string stamp = content.substr(0, firstLine);
  EXPECT_TRUE(Matches(stamp, "99.99.9999 99:99:99") || Matches(stamp, "99.99.9999")) << stamp;
  EXPECT_EQ(content.substr(firstLine), "\nOpen\nstd::runtime_error\ndisk gone\narchive\n#255\n");
}

TEST(FatalExit, ExitCodes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TSharedScratch logs("QARDOA_TEST_SCRATCH_EXIT");
  SetLogDir(logs.Path());
  EXPECT_EXIT(WriteFatal(EReturnException("x", -7), "T", ""), ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(WriteFatal(EReturnException("x", 1000), "T", ""), ::testing::ExitedWithCode(255),
              "");
  EXPECT_EXIT(WriteFatal(std::runtime_error("x"), "T", ""), ::testing::ExitedWithCode(255), "");
  SetLogDir("");
}

TEST(FatalExit, NofatalEndsSilently) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TSharedScratch logs("QARDOA_TEST_SCRATCH_NOFATAL");
  ::setenv("QARDOA_LOG_DIR", logs.Path().c_str(), 1);
  EXPECT_EXIT(
      {
        SetFatalErrorSink([](const std::string&) { std::_Exit(99); });
        WriteFatal(ENofatalException("bye", 3), "T", "", [](const std::string&) {
          std::_Exit(98);
          return true;
        });
      },
      ::testing::ExitedWithCode(3), "^$");
  EXPECT_TRUE(fs::is_empty(logs.Path()));
  ::unsetenv("QARDOA_LOG_DIR");
}

TEST(FatalExit, DeferredRoutineThatRaisesEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TSharedScratch dir("QARDOA_TEST_SCRATCH_DEFER");
  ::setenv("TMP", dir.Path().c_str(), 1);
  ::setenv("QARDOA_LOG_DIR", dir.Path().c_str(), 1);
  EXPECT_EXIT(
      {
        DeferInitialization("Mod", [] { throw EReturnException("no", 9); }, 0);
        FlushDeferInitialization();
      },
      ::testing::ExitedWithCode(9), "");
  EXPECT_EXIT(
      {
        DeferInitialization("Mod", [] { throw std::logic_error("bad"); }, 0);
        FlushDeferInitialization();
      },
      ::testing::ExitedWithCode(255), "");
  ::unsetenv("TMP");
  ::unsetenv("QARDOA_LOG_DIR");
}

TEST(FatalExit, UncreatableTempFolderEndsWith148) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TSharedScratch dir("QARDOA_TEST_SCRATCH_148");
  WriteFile(dir.Path() + "/file", "");
  ::setenv("TMP", (dir.Path() + "/file").c_str(), 1);
  ::setenv("QARDOA_LOG_DIR", dir.Path().c_str(), 1);
  EXPECT_EXIT(FlushDeferInitialization(), ::testing::ExitedWithCode(148), "");
  bool reported = false;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    const std::string content = ReadFile(entry.path().string());
    if (content.find("Failed to create temp folder " + dir.Path() + "/file/orvex/qardoa/") !=
        std::string::npos)
      reported = content.find("EReturnException") != std::string::npos;
  }
  EXPECT_TRUE(reported);
  ::unsetenv("TMP");
  ::unsetenv("QARDOA_LOG_DIR");
}

// The start of a program: stale folders swept, its own folder made, removed at exit.
TEST(FatalExit, StartSweepsAndCreatesAndExitRemoves) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TSharedScratch dir("QARDOA_TEST_SCRATCH_START");
  ::setenv("TMP", dir.Path().c_str(), 1);
  const std::string root = dir.Path() + "/orvex/qardoa/framework_base_tests";
  fs::create_directories(root + "/STALE");
  WriteFile(root + "/STALE/.qrdruninfo", std::to_string(DeadPid()) + "\n");
  WriteFile(root + "/STALE/.qrdkeeptmp", "");
  EXPECT_EXIT(
      {
        int order = 0;
        DeferInitialization("Later", [&order, &root] { order = fs::exists(root + "/STALE") ? 1 : 2; }, 5);
        FlushDeferInitialization();
        const std::string temp = TempDir();
        const bool ok = order == 2 && temp.rfind(root + "/", 0) == 0 &&
                        fs::exists(temp + ".qrdruninfo") && AppTempRoot() == root &&
                        TempBase() == dir.Path() + "/orvex/qardoa";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(root + "/STALE"));
  EXPECT_TRUE(fs::is_empty(root));
  ::unsetenv("TMP");
}

}  // namespace
}  // namespace qardoa
