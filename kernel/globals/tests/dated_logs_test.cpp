#include "kernel/globals/dated_logs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/bundle_info.h"
#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class DatedLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    std::filesystem::remove_all(Folder());
    KrnDiskFreeBytes = 1073741824;
  }
  void TearDown() override {
    KrnDiskFreeBytes = 1073741824;
    KrnLogGsm = false;
    KrnLogDev = false;
    KrnLogTimeReplyClients = false;
    SetGsmMessageLogFolder("");
  }

  static std::string DayFolder() {
    return testing::TestLogFolder() + "/" + FormatDateTimeWith("yyyymmdd", Now(), KrnFormatSettings);
  }
  static std::string Folder() {
    return DayFolder() + "/" + AppName() + "-" + BundleInfo::Version(false) + "/";
  }
  static std::string LogFile(const std::string& Name) {
    return Folder() + Name + " " + FormatDateTimeWith("yyyy_mm_dd", Now(), KrnFormatSettings) +
           ".log";
  }
  static std::string Log(const std::string& Name) { return test::ReadFile(LogFile(Name)); }
};

TEST_F(DatedLogs, NamedLogLines) {
  WriteToNamedLog("GsmLog", "abc", true, 2);
  WriteToNamedLog("GsmLog", "def", true, -1);
  WriteToNamedLog("GsmLog", "ghi", false, 0);
  const std::string text = Log("GsmLog");
  EXPECT_THAT(text, MatchesRegex("[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}::     abc\r\n"
                                 "[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}:: def\r\n"
                                 "ghi\r\n"));
  EXPECT_EQ(GetDatedLogFileName("", "log", -1),
            Folder() + FormatDateTimeWith("yyyy_mm_dd", Now(), KrnFormatSettings) + ".log");
  EXPECT_TRUE(GetDatedFileName("GsmLog", "log", false));
  EXPECT_FALSE(GetDatedFileName("NoSuchLog", "log", false));
}

TEST_F(DatedLogs, FreeSpaceGuard) {
  KrnDiskFreeBytes = kKrnMinFreeLogBytes - 1;
  WriteToNamedLog("Guarded", "x", false, 0);
  EXPECT_FALSE(std::filesystem::exists(LogFile("Guarded")));
  EXPECT_EQ(GetDatedLogFileName("Guarded", "log", -1), "");
  KrnLogInfo("main log below the guard");  // the main log does not care
  const std::string day = FormatDT("yyyymmdd", Now());
  EXPECT_THAT(test::ReadFile(testing::TestLogFolder() + "/" + day + "/app_" + day + ".log"),
              HasSubstr("main log below the guard"));
  KrnDiskFreeBytes = kKrnMinFreeLogBytes;
  WriteToNamedLog("Guarded", "y", false, 0);
  EXPECT_EQ(Log("Guarded"), "y\r\n");
  KrnDiskFreeBytes = kKrnMinFreeLogBytes - 1;
  WriteToNamedLog("Guarded", "z", false, 0);
  EXPECT_EQ(Log("Guarded"), "y\r\n");
}

TEST_F(DatedLogs, SwitchedOffWritersCreateNothing) {
  WriteGsmLog("off");
  WriteDevLog("Msg [abc]", 0x0100007F);
  WriteTimeRLLog("off", "T", Now());
  EXPECT_FALSE(std::filesystem::exists(Folder()));
  KrnLogGsm = true;
  KrnLogDev = true;
  WriteGsmLog("on");
  WriteDevLog("Msg [abc]", 0x0100007F);
  WriteDevLog("plain", 0x0100007F);
  WriteDevLog("Msg [x]", 0);
  EXPECT_THAT(Log("GsmLog"), HasSubstr(":: on\r\n"));
  EXPECT_THAT(Log("DevLog"), HasSubstr(":: Msg 127.0.0.1[abc]\r\n"));
  EXPECT_THAT(Log("DevLog"), HasSubstr(":: plain\r\n"));
  EXPECT_THAT(Log("DevLog"), HasSubstr(":: Msg [x]\r\n"));
}

TEST_F(DatedLogs, ElapsedTimes) {
  WriteElapsedLog("Elapsed", "ninety", Now() - 90.0 / 86400);
  WriteElapsedLog("Elapsed", "day", Now() - 25.0 / 24);
  const std::string text = Log("Elapsed");
  // The clock moves between the call and the test's own reading: allow a second.
  EXPECT_THAT(text, ContainsRegex(": 00:01:3[01]:[0-9]{3} -> ninety\r\n"));
  EXPECT_THAT(text, ContainsRegex(": 01:00:0[01]:[0-9]{3} -> day\r\n"));
}

TEST_F(DatedLogs, NetInfoLogs) {
  NetInfo(0x0100000A, 80, 0, -1, "", "n1", "hello", 0);
  EXPECT_FALSE(std::filesystem::exists(LogFile("NetInfo/NI_0")));
  EXPECT_THAT(Log("NetInfo/NI"),
              MatchesRegex("[0-9:]{12}:::\\[010\\.000\\.000\\.001:00080\\] Id=,Num=n1,\"hello\"\r\n"));
  NetInfo(0x0100000A, 80, 5, 2, "", "n2", "Disconnect now", 2 | 4);
  EXPECT_THAT(Log("NetInfo/NI_5"), HasSubstr("[10.0.0.1:80][index 2] Id=5,Num=n2,\"Disconnect now\""));
  EXPECT_THAT(Log("NetInfo/NI"), HasSubstr("Id=5,"));
  // An outside id names a file inside the dated folder, never another folder.
  NetInfo(0, 0, 0, -1, "../../x", "", "m", 2);
  EXPECT_TRUE(std::filesystem::exists(LogFile("NetInfo/NI_.._.._x")));
  EXPECT_EQ(GetDatedLogFileName("../escape", "log", -1), "");
  EXPECT_EQ(GetDatedLogFileName("/abs", "log", -1), "");
  EXPECT_EQ(GetDatedLogFileName("a\nb", "log", -1), "");
}

TEST_F(DatedLogs, FileWriters) {
  const std::string file = Folder() + "files/sub/out.bin";
  std::string message;
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  EXPECT_TRUE(WriteBufToFileEx(file, bytes, message, false));
  EXPECT_TRUE(WriteBufToFile(file, bytes, false));
  EXPECT_EQ(test::ReadFile(file).size(), 6u);
  EXPECT_TRUE(WriteBufToFile(file, std::vector<std::uint8_t>{9}, true));
  EXPECT_EQ(test::ReadFile(file), "\x09");
  EXPECT_TRUE(AppendTextToFile(file, "ab", message, true));
  EXPECT_EQ(test::ReadFile(file), "\x09" "ab");
  EXPECT_FALSE(AppendTextToFile("/proc/no/such/dir/f.txt", "x", message, true));
  EXPECT_EQ(message, "ForceDirectories(\"/proc/no/such/dir\") failed...");
}

TEST_F(DatedLogs, GsmMessagesAndDiskFigures) {
  WriteGsmMessageLog("nothing");
  const std::string gsm = testing::TestLogFolder() + "/gsm";
  SetGsmMessageLogFolder(gsm);
  WriteGsmMessageLog("AT+OK");
  const std::string text = test::ReadFile(
      gsm + "/GSMMessage_" + FormatDateTimeWith("yyyy_mm_dd", Now(), KrnFormatSettings) + ".log");
  EXPECT_THAT(text, MatchesRegex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{2} [0-9:]{8}: AT\\+OK"));

  KrnDiskFreeBytes = 0;
  EXPECT_EQ(UpdateTotalDiskSpace(), ' ');
  EXPECT_GT(KrnDiskTotalBytes.load(), 0);
  EXPECT_GT(KrnDiskFreeBytes.load(), 0);
}

TEST(KernelTraceSwitches, MsgHandlerSetting) {
  SetKrnTraceFromMsgHandler("orvex");
  EXPECT_TRUE(DevTraceOn && SqlTraceOn);
  SetKrnTraceFromMsgHandler("Orvex");
  EXPECT_FALSE(DevTraceOn || SqlTraceOn);
}

}  // namespace
}  // namespace qardoa::krn
