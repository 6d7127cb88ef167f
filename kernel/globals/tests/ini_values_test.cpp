#include "kernel/globals/ini_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/root_services.h"
#include "framework/system/qardoa_app.h"
#include "framework/system/system_utils.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;

class IniValues : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestLogFolder(); }
  void TearDown() override { SetThisComputerFileTemplate(""); }
  std::string Path(const std::string& Name) const { return fTemp.Path() + "/" + Name; }
  static std::string ErrLog() {
    const std::string day = FormatDT("yyyymmdd", Now());
    return test::ReadFile(testing::TestLogFolder() + "/" + day + "/err_" + day + ".log");
  }
  test::TempFolder fTemp{"qrd-krnini"};
};

TEST_F(IniValues, ReadsIntegersWithDefaults) {
  std::ofstream(Path("k.ini")) << "[Main]\nCount = 42\nHex=$1F\nText=abc\nEmpty=\nBare\n";
  const std::string file = Path("k.ini");
  EXPECT_EQ(ReadValueFromIniFile(file, "Main", "Count", -1, true), 42);
  EXPECT_EQ(ReadValueFromIniFile(file, "main", "count", -1, true), 42);
  EXPECT_EQ(ReadValueFromIniFile(file, "Main", "Hex", -1, true), 31);
  EXPECT_EQ(ReadValueFromIniFile(file, "Main", "Text", -1, true), -1);
  EXPECT_EQ(ReadValueFromIniFile(file, "Main", "Empty", -2, true), -2);
  EXPECT_EQ(ReadValueFromIniFile(file, "Main", "Bare", -3, true), -3);
  EXPECT_EQ(ReadValueFromIniFile(file, "Main", "Missing", 7, true), 7);
  EXPECT_EQ(ReadValueFromIniFile(file, "Other", "Count", 8, true), 8);
  EXPECT_EQ(ReadValueFromIniFile(Path("none.ini"), "Main", "Count", 9, true), 9);
}

TEST_F(IniValues, SavesKeepOtherValues) {
  const std::string file = Path("sub/s.ini");
  SaveValue2IniFile(file, "Main", "A", 5, true);
  SaveStr2IniFile(file, "Main", "B", "текст", true);
  SaveValue2IniFile(file, "Other", "A", -6, true);
  SaveValue2IniFile(file, "Main", "A", 7, true);
  EXPECT_EQ(ReadValueFromIniFile(file, "Main", "A", 0, true), 7);
  EXPECT_EQ(ReadValueFromIniFile(file, "Other", "A", 0, true), -6);
  EXPECT_THAT(test::ReadFile(file), HasSubstr("B=текст"));
}

TEST_F(IniValues, SmallFilesLiveInTheCacheFolder) {
  const std::string saved = DataDir();
  SetDataDir(fTemp.Path());
  SaveValue2IniFile("small.ini", "S", "V", 11, false);
  EXPECT_EQ(ReadValueFromIniFile("small.ini", "S", "V", 0, false), 11);
  EXPECT_TRUE(std::filesystem::exists(QardoApp::CacheDir() + "/small.ini"));
  SetDataDir(saved);
}

TEST_F(IniValues, ConcurrentSavesLoseNothing) {
  const std::string file = Path("busy.ini");
  constexpr int kThreads = 8;
  constexpr int kKeys = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < kKeys; ++k)
        SaveValue2IniFile(file, "T" + std::to_string(t), "K" + std::to_string(k), t * 100 + k, true);
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k)
      EXPECT_EQ(ReadValueFromIniFile(file, "T" + std::to_string(t), "K" + std::to_string(k), -1,
                                     true),
                t * 100 + k);
  for (const auto& entry : std::filesystem::directory_iterator(fTemp.Path()))
    EXPECT_EQ(entry.path().filename(), "busy.ini");  // no temporary file left behind
}

TEST_F(IniValues, ThisComputerFile) {
  SetThisComputerFileTemplate(Path("etc/%s.conf"));
  EXPECT_EQ(ThisComputerFileName(), Path("etc/" + GetHostName() + ".conf"));
  std::string label = "x";
  std::int32_t id = -1;
  ReadThisComputerParams(label, id);
  EXPECT_EQ(label, "");
  EXPECT_EQ(id, 0);
  EXPECT_TRUE(std::filesystem::is_directory(Path("etc")));

  SaveThisComputerParams("Пульт 2", 12);
  ReadThisComputerParams(label, id);
  EXPECT_EQ(label, "Пульт 2");
  EXPECT_EQ(id, 12);
  EXPECT_THAT(test::ReadFile(ThisComputerFileName()), HasSubstr("[Registry]\nLabel=Пульт 2\nID=12\n"));
}

TEST_F(IniValues, AFolderThatCannotBeMadeIsLogged) {
  std::ofstream(Path("plain")) << "x";
  SetThisComputerFileTemplate(Path("plain/etc/%s.conf"));
  std::string label = "x";
  std::int32_t id = 5;
  ReadThisComputerParams(label, id);
  EXPECT_EQ(label, "");
  EXPECT_EQ(id, 0);
  SaveThisComputerParams("L", 1);
  const std::string log = ErrLog();
  EXPECT_THAT(log, HasSubstr("ReadThisComputerParams  Cannot create directory \"" +
                             Path("plain/etc") + "\""));
  EXPECT_THAT(log, HasSubstr("SaveThisComputerParams  Cannot create directory \""));
  SaveValue2IniFile(Path("plain/x.ini"), "S", "K", 1, true);
  EXPECT_THAT(ErrLog(), HasSubstr("SaveValue2IniFile(IniFile={" + Path("plain/x.ini") +
                                  "},Section={S},ParamName={K},Value={1} "));
}

}  // namespace
}  // namespace qardoa::krn
