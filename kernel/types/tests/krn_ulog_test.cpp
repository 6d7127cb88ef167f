#include "kernel/types/krn_ulog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/base/bundle_info.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/equipment_busy.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/types/kv_send.h"
#include "platform/kv/tests/kv_test_service.h"

namespace qardoa::krn {
namespace {

using ::testing::MatchesRegex;

class KeyHolderLog : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnDiskFreeBytes = 1073741824;
    KrnLogXoAndKeys = true;
    std::filesystem::remove(LogFile("log"));
    std::filesystem::remove(LogFile("err"));
  }
  void TearDown() override {
    KrnLogXoAndKeys = false;
    KrnBusyInitDevices = false;
    KrnBusyInitChannels = false;
    KrnBusyInitLinks = false;
  }
  static std::string LogFile(const std::string& Ext) {
    return GetLogFolder("", "") + "logXoKey " +
           FormatDateTimeWith("yyyy_mm_dd", Now(), KrnFormatSettings) + "." + Ext;
  }
};

TEST_F(KeyHolderLog, LinesWithAndWithoutTime) {
  ULog::TLog::saveToFile("logXoKey", "Добавление ключа", ULog::wmLog, true);
  ULog::TLog::saveToFile("logXoKey", "plain", ULog::wmLog, false);
  ULog::TLog::saveToFile("logXoKey", "failed", ULog::wmErr, false);
  EXPECT_THAT(test::ReadFile(LogFile("log")),
              MatchesRegex("[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}:: Добавление ключа\nplain\n"));
  EXPECT_EQ(test::ReadFile(LogFile("err")), "failed\n");
  EXPECT_EQ(ULog::TWriteModeHelper::toString(ULog::wmLog), "log");
  EXPECT_EQ(ULog::TWriteModeHelper::toString(ULog::wmErr), "err");
}

TEST_F(KeyHolderLog, QuietWhileOffOrBusy) {
  KrnLogXoAndKeys = false;
  ULog::TLog::saveToFile("logXoKey", "off", ULog::wmLog, true);
  KrnLogXoAndKeys = true;
  for (std::atomic<bool>* busy : {&KrnBusyInitDevices, &KrnBusyInitChannels, &KrnBusyInitLinks}) {
    *busy = true;
    ULog::TLog::saveToFile("logXoKey", "busy", ULog::wmLog, true);
    *busy = false;
  }
  EXPECT_FALSE(std::filesystem::exists(LogFile("log")));
  ULog::TLog::saveToFile("logXoKey", "on", ULog::wmLog, false);
  EXPECT_EQ(test::ReadFile(LogFile("log")), "on\n");
  // A name that would leave the dated folder writes nothing.
  ULog::TLog::saveToFile("../logXoKey", "out", ULog::wmLog, false);
  EXPECT_EQ(test::ReadFile(LogFile("log")), "on\n");
}

TEST(KvPassThrough, ResultsOfTheLibraryUnchanged) {
  kv::test::TKvTestService service;
  ASSERT_TRUE(service.Start());
  const std::uint8_t packet[4] = {0xAA, 0x01, 0x02, 0x03};
  std::int32_t status = 77;
  service.Answer(0, 0xFFFC);
  EXPECT_EQ(KrnSendExKV(service.Port(), 1, packet, 4, status), 0);
  EXPECT_EQ(status, 0xFFFC);
  service.Answer(6, 0);
  EXPECT_EQ(KrnSetFlagKV(service.Port(), nullptr, 1), 6);
  EXPECT_EQ(KrnSendExKV(0, 1, packet, 4, status), -1);
}

}  // namespace
}  // namespace qardoa::krn
