// qrdxlsx.so as the kernel meets it: loaded by file name, through the kernel's own loader.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "export_fixture.h"
#include "framework/kernelsvc/qrdxlsx.h"
#include "framework/testing/test_files.h"
#include "framework/testing/test_paths.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::helpers {
namespace {

using testing::TFailureList;
using testing::TLogRecorder;

class QrdxlsxLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { Library.Load(TLibVer::Create(1, 0, 0, 1), qardoa::test::BuildPath(QARDOA_QRDXLSX_LIBRARY)); }
  void TearDown() override { Library.Unload(); }

  TExportResult Export(const std::string& FileName, TFailureList& List, TLogRecorder* Log,
                       bool WithConsumer = true) {
    const std::u16string label = Utf8ToUtf16("Север"), name = Utf8ToUtf16(FileName),
                         dir = Utf8ToUtf16(ExportDir.Path()), login = u"operator",
                         password = u"s3cret", temp = Utf8ToUtf16(TempDir.Path() + "/");
    const TExportConsumerFailure consumer = List.Record();
    const TExportLogInfo info = Log ? Log->InfoRecord() : TExportLogInfo{};
    const TExportLogErr err = Log ? Log->ErrRecord() : TExportLogErr{};
    return Library.ExportFailuresMode1(label.c_str(), 2, name.c_str(),
                                       WithConsumer ? &consumer : nullptr, dir.c_str(),
                                       login.c_str(), password.c_str(), temp.c_str(), ellOn,
                                       Log ? &info : nullptr, Log ? &err : nullptr);
  }

  TQrdxlsx Library;
  test::TempFolder ExportDir{"qrdxlsx-export"};
  test::TempFolder TempDir{"qrdxlsx-temp"};
};

TEST_F(QrdxlsxLibraryTest, VersionAndBuildInfo) {
  ASSERT_TRUE(Library.IsLoaded());
  EXPECT_TRUE(Library.accepted);
  EXPECT_EQ(Library.GetDLLVersion(), 16'777'217u);
  const std::string info = Library.GetBuildInfo();
  EXPECT_EQ(info, "12022024120000[" + std::to_string(__GNUC__) + "]LINUX64");
}

TEST_F(QrdxlsxLibraryTest, OnlyTheThreeExportsAreVisible) {
  for (const char* name : {"ExportFailuresMode1", "GetDLLVersion", "GetBuildInfo"})
    EXPECT_NE(dlsym(Library.handle, name), nullptr) << name;
  // The framework copy inside stays the library's own.
  EXPECT_EQ(dlsym(Library.handle, "_ZN6qardoa10BundleInfo5BuildB5cxx11Ev"), nullptr);
  EXPECT_EQ(dlsym(Library.handle, "_ZN6qardoa10DigitsOnlyB5cxx11ESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr);
}

TEST_F(QrdxlsxLibraryTest, ExportsAndLetsGoOfEveryObject) {
  TFailureList list({{"1", "d", "o", "a"}, {"2", "d", "o", "a"}});
  TLogRecorder log;
  EXPECT_EQ(Export("r.xlsx", list, &log), erSuccess);
  EXPECT_TRUE(std::filesystem::exists(ExportDir.Path() + "/r.xlsx"));
  EXPECT_EQ(list.Calls(), 3);
  EXPECT_EQ(list.Refs(), 0);
  EXPECT_EQ(log.Refs(), 0);
  EXPECT_EQ(log.Result(), "RESULT code=1");
  for (const auto& m : log.Info) EXPECT_EQ(m.Message.find("s3cret"), std::string::npos);
}

TEST_F(QrdxlsxLibraryTest, WithoutSinksOnlyTheResultSpeaks) {
  TFailureList list({});
  EXPECT_EQ(Export("r.xlsx", list, nullptr), erSuccess);
  EXPECT_EQ(Export("r.xlsx", list, nullptr, false), erProcessError);
  EXPECT_EQ(list.Refs(), 0);
}

TEST_F(QrdxlsxLibraryTest, ManyExportsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<TExportResult> results(4, erNone);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      TFailureList list({{"1", "d", "o", "a"}});
      results[t] = Export("r" + std::to_string(t) + ".xlsx", list, nullptr);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const TExportResult r : results) EXPECT_EQ(r, erSuccess);
  EXPECT_TRUE(std::filesystem::is_empty(TempDir.Path()));
}

}  // namespace
}  // namespace qardoa::helpers
