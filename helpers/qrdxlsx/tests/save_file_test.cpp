// The safe save, with refusals injected through the file layer.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "framework/testing/test_files.h"
#include "helpers/qrdxlsx/failures_mode1.h"

namespace qardoa::helpers {
namespace {

using testing::TLogRecorder;

// The real file system, but refusing the steps a test names.
class TRefusingFiles : public TExportFiles {
 public:
  bool RefuseCreate = false;
  bool RefuseFirstRename = false;
  bool RefuseSecondRename = false;
  int CreateCalls = 0;
  int SourceNames = 0;
  int Renames = 0;

  std::string UniqueSourceName(const std::string& Folder) override {
    ++SourceNames;
    return TExportFiles::UniqueSourceName(Folder);
  }
  std::FILE* CreateSource(const std::string& Path) override {
    ++CreateCalls;
    if (RefuseCreate) {
      errno = EACCES;
      return nullptr;
    }
    return TExportFiles::CreateSource(Path);
  }
  bool Rename(const std::string& From, const std::string& To) override {
    ++Renames;
    if ((Renames == 1 && RefuseFirstRename) || (Renames == 2 && RefuseSecondRename)) return false;
    return TExportFiles::Rename(From, To);
  }
};

class SaveFileTest : public ::testing::Test {
 protected:
  TExportResult Save(const std::string& Image, TExportLogLevel Level = ellOn,
                     const std::string& FileDir = {}) {
    const TExportLogInfo info = Log.InfoRecord();
    const TExportLogErr err = Log.ErrRecord();
    TReportExpFailuresMode1 exporter("R", 0, "r.xlsx", nullptr,
                                     FileDir.empty() ? ExportDir.Path() : FileDir, "", "",
                                     TempDir.Path() + "/", Level, &info, &err);
    exporter.SetFiles(Files);
    return exporter.SaveFile(Image, "r.xlsx");
  }
  std::string Target() const { return ExportDir.Path() + "/r.xlsx"; }
  void WriteTarget(const std::string& Content) const { std::ofstream(Target()) << Content; }
  // Names in the export folder other than the target.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ExportDir.Path()))
      if (e.path().filename() != "r.xlsx") names.push_back(e.path().filename().string());
    return names;
  }

  // The progress messages with their file names replaced by what they stand for: DIR the
  // export folder, SRC the random source, SIB a "~" and 32 hex digits name.
  std::vector<std::string> Shapes() const {
    std::vector<std::string> shapes;
    for (std::string m : Log.FileMessages()) {
      const std::string temp = TempDir.Path() + "/";
      for (std::size_t at = m.find(temp); at != std::string::npos; at = m.find(temp))
        m.replace(at, temp.size() + 12, "SRC");
      for (std::size_t at = m.find(ExportDir.Path()); at != std::string::npos;
           at = m.find(ExportDir.Path()))
        m.replace(at, ExportDir.Path().size(), "DIR");
      for (std::size_t at = m.find("r.xlsx~"); at != std::string::npos; at = m.find("r.xlsx~")) {
        const std::string digits = m.substr(at + 7, 32);
        EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << m;
        m.replace(at, 7 + 32, "SIB");
      }
      shapes.push_back(m);
    }
    return shapes;
  }

  test::TempFolder ExportDir{"qrdxlsx-export"};
  test::TempFolder TempDir{"qrdxlsx-temp"};
  TLogRecorder Log;
  TRefusingFiles Files;
};

TEST_F(SaveFileTest, IntoAnEmptyFolder) {
  ASSERT_EQ(Save("image"), erSuccess);
  EXPECT_EQ(test::ReadFile(Target()), "image");
  EXPECT_EQ(Shapes(),
            (std::vector<std::string>{
                "check directory \"DIR\"", "source=\"SRC\"", "open (source) \"SRC\"",
                "size (source) \"SRC\" =5", "close (source) \"SRC\"", "target=\"DIR/r.xlsx\"",
                "copy (source, target) \"SRC\" -> \"DIR/r.xlsx\"", "size (target) \"DIR/r.xlsx\" =5",
                "remove (source) \"SRC\""}));
  EXPECT_EQ(Log.Result(), "RESULT code=1");
  EXPECT_TRUE(Log.Errors.empty());
  EXPECT_TRUE(std::filesystem::is_empty(TempDir.Path()));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SaveFileTest, OverAnExistingTarget) {
  WriteTarget("old");
  ASSERT_EQ(Save("new image"), erSuccess);
  EXPECT_EQ(test::ReadFile(Target()), "new image");
  EXPECT_EQ(Shapes(),
            (std::vector<std::string>{
                "check directory \"DIR\"", "source=\"SRC\"", "open (source) \"SRC\"",
                "size (source) \"SRC\" =9", "close (source) \"SRC\"", "target=\"DIR/r.xlsx\"",
                "temp=\"DIR/SIB\"", "copy (source, temp) \"SRC\" -> \"DIR/SIB\"",
                "backup=\"DIR/SIB\"",
                "rename (target, backup) \"DIR/r.xlsx\" -> \"DIR/SIB\" =success",
                "rename (temp, target) \"DIR/SIB\" -> \"DIR/r.xlsx\" =success",
                "remove (backup) \"DIR/SIB\"", "size (target) \"DIR/r.xlsx\" =9",
                "remove (source) \"SRC\""}));
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_TRUE(std::filesystem::is_empty(TempDir.Path()));
}

TEST_F(SaveFileTest, RefusedRenamesLeaveTheOldTarget) {
  WriteTarget("old");
  Files.RefuseFirstRename = true;
  ASSERT_EQ(Save("new"), erFileCreateFailed);
  EXPECT_EQ(test::ReadFile(Target()), "old");
  const std::vector<std::string> shapes = Shapes();
  EXPECT_EQ(shapes[9], "rename (target, backup) \"DIR/r.xlsx\" -> \"DIR/SIB\" =failed");
  EXPECT_EQ(shapes[10], "remove (temp) \"DIR/SIB\"");
  EXPECT_EQ(Log.Result(), "RESULT code=4");
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SaveFileTest, ARefusedExchangeIsRolledBack) {
  WriteTarget("old");
  Files.RefuseSecondRename = true;
  ASSERT_EQ(Save("new"), erFileCreateFailed);
  EXPECT_EQ(test::ReadFile(Target()), "old");
  const std::vector<std::string> shapes = Shapes();
  EXPECT_EQ(shapes[10], "rename (temp, target) \"DIR/SIB\" -> \"DIR/r.xlsx\" =failed");
  EXPECT_EQ(shapes[11], "rename (backup, target) \"DIR/SIB\" -> \"DIR/r.xlsx\" =success");
  EXPECT_EQ(shapes[12], "remove (temp) \"DIR/SIB\"");
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SaveFileTest, AFolderUnderTheTargetName) {
  std::filesystem::create_directory(Target());
  ASSERT_EQ(Save("new"), erFileCreateFailed);
  ASSERT_EQ(Log.Errors.size(), 1u);
  EXPECT_EQ(Log.Errors[0].Place, "TReportExpFailuresMode1.SaveFile(copy: source, target)");
  EXPECT_TRUE(std::filesystem::is_directory(Target()));
  EXPECT_TRUE(std::filesystem::is_empty(TempDir.Path()));
}

TEST_F(SaveFileTest, AMissingExportFolder) {
  ASSERT_EQ(Save("x", ellOn, ExportDir.Path() + "/missing"), erDirectoryAccessFailed);
  EXPECT_EQ(Shapes(),
            (std::vector<std::string>{"check directory \"DIR/missing\""}));
  EXPECT_EQ(Log.Result(), "RESULT code=5");
  EXPECT_EQ(Files.SourceNames, 0);
  EXPECT_TRUE(std::filesystem::is_empty(TempDir.Path()));
}

TEST_F(SaveFileTest, AnUnwritableTemporaryFolderIsTriedSixTimes) {
  Files.RefuseCreate = true;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Save("x"), erFileCreateFailed);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(Files.CreateCalls, 6);
  ASSERT_EQ(Log.Errors.size(), 1u);
  EXPECT_EQ(Log.Errors[0].Place, "TReportExpFailuresMode1.SaveFile(create)");
  EXPECT_EQ(Log.Result(), "RESULT code=4");
}

TEST_F(SaveFileTest, TheFolderWithOrWithoutSeparatorNamesTheSameTarget) {
  ASSERT_EQ(Save("a", ellOn, ExportDir.Path() + "/"), erSuccess);
  EXPECT_EQ(Shapes()[5], "target=\"DIR/r.xlsx\"");
}

TEST_F(SaveFileTest, TheLogLevelGatesProgressButNotFailures) {
  Files.RefuseCreate = false;
  std::filesystem::create_directory(Target());
  ASSERT_EQ(Save("x", ellOff), erFileCreateFailed);
  EXPECT_TRUE(Log.Info.empty());
  EXPECT_EQ(Log.Errors.size(), 1u);
  std::filesystem::remove(Target());
  ASSERT_EQ(Save("x", ellOnDebug), erSuccess);
  EXPECT_EQ(Log.FileMessages().size(), 9u);
  for (const auto& m : Log.Info) EXPECT_EQ(m.Level, ellOn);
}

}  // namespace
}  // namespace qardoa::helpers
