#include "framework/system/system_utils.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>

#include "framework/base/exceptions.h"
#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"
#include "framework/text/regex.h"

namespace qardoa {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

using test::TempFolder;

void WriteFile(const std::string& Path, const std::string& Content) {
  std::ofstream(Path, std::ios::binary) << Content;
}

bool Exists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0;
}

TEST(LibVerTest, PartsComparisonAndText) {
  const TLibVer v = TLibVer::Create(0x01020304u);
  EXPECT_EQ(v.VersionToString(), "1.2.3.4");
  EXPECT_EQ(TLibVer::Create(16777217u).VersionToString(), "1.0.0.1");
  EXPECT_LT(TLibVer::Create(1, 2, 0, 0).CompareVersion(TLibVer::Create(1, 10, 0, 0)), 0);
  EXPECT_GT(TLibVer::Create(1, 0, 0, 1).CompareVersion(TLibVer::Create(1, 0, 0, 0)), 0);
  EXPECT_GT(TLibVer::Create(2, 0, 0, 0).CompareVersion(TLibVer::Create(1, 9, 9, 9)), 0);
  EXPECT_EQ(v.CompareVersion(TLibVer::Create(1, 2, 3, 4)), 0);
}

TEST(TryTextToIPv4Test, FourNumbersOfAQuadFirstInLowestByte) {
  struct Case {
    const char* Text;
    bool Ok;
    std::int64_t Address;
  };
  const Case cases[] = {
      {"10.1.2.3", true, 0x0302010A},
      {"a1.2.3.4b", true, 0x04030201},
      {" 192.168.0.1 ", true, 0x0100A8C0},
      {"0.0.0.0", true, 0},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"10.1.2.3.4", false, 0},
      {"10.0.0.300", false, 0},
      {"1.2.3", false, 0},
      {"", false, 0},
      {"1.2.3.4:99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    std::int64_t address = -1;
    EXPECT_EQ(TryTextToIPv4(c.Text, address), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_EQ(address, c.Address) << c.Text;
    }
  }
}

TEST(IsLocalAddressTest, LoopbackNamesHostNameAndOwnAddresses) {
  const std::vector<std::string> own = {"10.0.0.5"};
  struct Case {
    const char* Host;
    bool EmptyIsLocal;
    bool Local;
  };
  const Case cases[] = {
      {"127.0.0.1", false, true}, {"127.1", false, true},   {"127.0.1", false, true},
      {"::1", false, true},       {"0:0:0:0:0:0:0:1", false, true},
      {"localhost", false, true}, {"LOCALHOST", false, false}, {"myhost", false, true},
      {"MyHost", false, true},    {" 10.0.0.5\t", false, true}, {"10.0.0.6", false, false},
      {"128.0.0.1", false, false}, {"", false, false},        {"  ", true, true},
      {"127.0.0.1.5", false, false}, {"\xC3\x28::1", false, false},  // not UTF-8
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsLocalAddress(c.Host, "MYHOST", own, c.EmptyIsLocal), c.Local) << c.Host;
  // A host name that could not be read does not make an empty host local.
  EXPECT_FALSE(IsLocalAddress("", "", own, false));
}

TEST(IsLocalHostTest, ThisComputer) {
  std::string upper = GetHostName();
  ASSERT_FALSE(upper.empty());
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  EXPECT_TRUE(IsLocalHost("::1", false));
  EXPECT_TRUE(IsLocalHost("127.1", false));
  EXPECT_TRUE(IsLocalHost(upper, false));
  EXPECT_FALSE(IsLocalHost("", false));
  EXPECT_TRUE(IsLocalHost("", true));
  for (const auto& address : GetLocalAddresses(TIPVersion::ipv4)) {
    EXPECT_NE(address.rfind("127.", 0), 0u) << address;
    EXPECT_TRUE(IsLocalHost(address, false)) << address;
  }
  EXPECT_EQ(GetLocalIp(TIPVersion::ipv4, "0.0.0.0").empty(), false);
}

TEST(NormalizePathTest, SlashesAndTrailingDelimiter) {
  EXPECT_EQ(NormalizePath("a\\\\b///c", true), "a/b/c/");
  EXPECT_EQ(NormalizePath("/x//y/", false), "/x/y/");
  EXPECT_EQ(NormalizePath("/x", false), "/x");
  EXPECT_EQ(NormalizePath("", true), "");
}

TEST(OpenFileStreamRetryTest, RetriesOtherErrorsButNotAMissingFile) {
  struct Case {
    int Error;
    bool Raise;
    int Attempts;
  };
  for (const Case c : {Case{EACCES, false, 4}, Case{EACCES, true, 4}, Case{ENOENT, true, 1}}) {
    int attempts = 0;
    const TFileOpener failing = [&](const std::string&, const char*) -> std::FILE* {
      ++attempts;
      errno = c.Error;
      return nullptr;
    };
    if (c.Raise && c.Error != ENOENT) {
      try {
        OpenFileStreamRetry("/x/f", 3, "rb", 1, true, failing);
        ADD_FAILURE() << "no error raised";
      } catch (const EOSError& E) {
        EXPECT_EQ(E.ErrorCode(), EACCES);
        EXPECT_THAT(std::string(E.what()), HasSubstr("(/x/f)"));
      }
    } else {
      EXPECT_EQ(OpenFileStreamRetry("/x/f", 3, "rb", 1, c.Raise, failing), nullptr);
    }
    EXPECT_EQ(attempts, c.Attempts) << c.Error;
  }
}

TEST(OpenFileStreamRetryTest, RealFiles) {
  TempFolder dir;
  WriteFile(dir.Path() + "/f", "data");
  auto file = OpenFileStreamRetry(dir.Path() + "/f", 3, "rb", 1, true);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fgetc(file.get()), 'd');
  EXPECT_EQ(OpenFileStreamRetry(dir.Path() + "/missing", 3, "rb", 1, true), nullptr);
  EXPECT_THROW(OpenFileStreamRetry(dir.Path(), 2, "r+b", 1, true), EOSError);  // a folder
}

TEST(FileFactsTest, SizesAndFreeSpace) {
  TempFolder dir;
  WriteFile(dir.Path() + "/five", "12345");
  EXPECT_EQ(FileSizeOrNone(dir.Path() + "/five"), 5);
  EXPECT_EQ(FileSizeOrNone(dir.Path() + "/none"), -1);
  EXPECT_GT(DiskFreeSpace(dir.Path()), 0);
  try {
    DiskFreeSpace(dir.Path() + "/none");
    ADD_FAILURE() << "no error raised";
  } catch (const ESystemException& E) {
    EXPECT_THAT(std::string(E.what()), HasSubstr("statvfs('" + dir.Path() + "/none') = -1"));
  }
  EXPECT_NO_THROW(CheckDiskFreeSpace(dir.Path(), 1));
  EXPECT_THROW(CheckDiskFreeSpace(dir.Path(), INT64_MAX), EInsufficientDiskSpaceException);
}

TEST(UniqueNamesTest, GuidRandomAndSiblingForms) {
  TempFolder dir;
  const std::string folder = dir.Path() + "/";
  EXPECT_TRUE(TRegex("^" + folder + "n[0-9A-F]{32}$").IsMatch(UniqueGuidFileName("n", folder)));
  EXPECT_TRUE(TRegex("^" + folder + "p[a-z0-9]{8}\\.[a-z0-9]{3}$")
                  .IsMatch(UniqueRandomFileName(folder + "p")));
  EXPECT_TRUE(TRegex("^" + folder + "file\\.txt~[0-9A-F]{32}$")
                  .IsMatch(UniqueSiblingFileName(folder + "file.txt")));
}

TEST(GetFileListTest, WalksFilesAndStopsQuietly) {
  TempFolder dir;
  ::mkdir((dir.Path() + "/sub").c_str(), 0700);
  WriteFile(dir.Path() + "/a", "");
  WriteFile(dir.Path() + "/sub/b", "");
  std::vector<std::string> flat, deep;
  GetFileList(dir.Path() + "//", [&](const std::string& F) { return flat.push_back(F), true; },
              false);
  GetFileList(dir.Path(), [&](const std::string& F) { return deep.push_back(F), true; }, true);
  EXPECT_THAT(flat, ElementsAre(dir.Path() + "/a"));
  EXPECT_THAT(deep, UnorderedElementsAre(dir.Path() + "/a", dir.Path() + "/sub/b"));
  int offered = 0;
  EXPECT_NO_THROW(GetFileList(dir.Path(), [&](const std::string&) { return ++offered, false; },
                              true));
  EXPECT_EQ(offered, 1);
  EXPECT_THROW(GetFileList(dir.Path(), [](const std::string&) -> bool { throw Exception("x"); },
                           true),
               Exception);
  GetFileList(dir.Path() + "/none", [&](const std::string&) { return ++offered, true; }, true);
  EXPECT_EQ(offered, 1);
}

TEST(ForceDirectoriesTest, CreatesParentsOrRaisesWithTheFolder) {
  TempFolder dir;
  ForceDirectoriesOrRaise(dir.Path() + "/a/b/c");
  EXPECT_TRUE(Exists(dir.Path() + "/a/b/c"));
  WriteFile(dir.Path() + "/file", "");
  try {
    ForceDirectoriesOrRaise(dir.Path() + "/file/x");
    ADD_FAILURE() << "no error raised";
  } catch (const EOSError& E) {
    EXPECT_THAT(std::string(E.what()), HasSubstr(" (" + dir.Path() + "/file/x)"));
  }
}

TEST(PathinfoTest, MissingFolderReportsItsNearestParentsFileSystem) {
  TempFolder dir;
  // A folder name that would break out of a badly quoted command line.
  const std::string odd = dir.Path() + "/it's $(touch " + dir.Path() + "/canary)";
  ::mkdir(odd.c_str(), 0700);
  const TPathinfo info = TPathinfo::Create(odd + "/not/yet", "data", true);
  EXPECT_EQ(info.fName, "data");
  EXPECT_EQ(info.fPath, odd + "/not/yet");
  EXPECT_GT(info.fTotalSpace, 0);
  EXPECT_GE(info.fFreeSpace, 0);
  EXPECT_FALSE(info.fFileSystem.empty());
  EXPECT_EQ(info.fDrive.substr(0, 1), "/");
  EXPECT_FALSE(info.fVolume.empty());
  EXPECT_EQ(info.fHostName, GetHostName());
  EXPECT_FALSE(Exists(dir.Path() + "/canary"));

  const TPathinfo none = TPathinfo::Create("relative/none", "x", true);
  EXPECT_EQ(none.fTotalSpace, -1);
  EXPECT_EQ(none.fFreeSpace, -1);
}

TEST(SmallRoutinesTest, WaitResultTextsByteValuesAndLibraries) {
  EXPECT_EQ(HWaitResult::ToString(wrSignaled), "Signaled");
  EXPECT_EQ(HWaitResult::ToString(wrTimeout), "Timeout");
  EXPECT_EQ(HWaitResult::ToString(wrAbandoned), "Abandoned");
  EXPECT_EQ(HWaitResult::ToString(wrError), "Error");
  EXPECT_EQ(HWaitResult::ToString(wrIOCompletion), "IOCompletion");
  EXPECT_EQ(HWaitResult::ToString(7), "WaitResult#7");
  std::uint8_t byte = 0;
  EXPECT_TRUE(IsByteValue(255, byte));
  EXPECT_EQ(byte, 255);
  EXPECT_FALSE(IsByteValue(256, byte));
  EXPECT_TRUE(ReleaseLibrary(nullptr));
  EXPECT_EQ(FindSystemTool("sh"), "/bin/sh");
  EXPECT_EQ(FindSystemTool("no-such-tool-here"), "no-such-tool-here");
}

}  // namespace
}  // namespace qardoa
