#include "dbupdate/qrddbupdate/client_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "framework/testing/test_files.h"

namespace qardoa::dbup {
namespace {

namespace fs = std::filesystem;

class ClientLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The search turns the first "bin" of the whole path into "lib": the root must have none.
    do {
      fRoot = std::make_unique<qardoa::test::TempFolder>("qrd-fbclient");
    } while (fRoot->Path().find("bin") != std::string::npos);
    ASSERT_FALSE(fRoot->Path().empty());
  }
  // A folder under the root, created, with a trailing "/".
  std::string Folder(const std::string& Relative) {
    fs::create_directories(fRoot->Path() + "/" + Relative);
    return fRoot->Path() + "/" + Relative + "/";
  }
  void PutLibrary(const std::string& FolderPath) {
    std::ofstream(FolderPath + kClientLibraryName) << "not really a library";
  }
  std::unique_ptr<qardoa::test::TempFolder> fRoot;
};

TEST_F(ClientLibraryTest, TheFolderItselfWhenItHoldsTheLibrary) {
  const std::string Bin = Folder("opt/fb/bin");
  PutLibrary(Bin);
  PutLibrary(Folder("opt/fb/lib"));
  EXPECT_EQ(FindClientLibraryFolder(Bin), Bin);
}

TEST_F(ClientLibraryTest, TheLibFolderBesideABinFolderWithoutTheLibrary) {
  const std::string Bin = Folder("opt/fb/bin");
  const std::string Lib = Folder("opt/fb/lib");
  PutLibrary(Lib);
  EXPECT_EQ(FindClientLibraryFolder(Bin), Lib);
}

TEST_F(ClientLibraryTest, OnlyTheFirstBinBecomesLib) {
  const std::string Bin = Folder("opt/bin/fb/bin");
  const std::string FirstReplaced = Folder("opt/lib/fb/bin");
  PutLibrary(FirstReplaced);
  PutLibrary(Folder("opt/bin/fb/lib"));
  EXPECT_EQ(FindClientLibraryFolder(Bin), FirstReplaced);
}

TEST_F(ClientLibraryTest, AFolderWithoutItsTrailingSlashNeverMatches) {
  const std::string Bin = Folder("opt/fb/bin");
  PutLibrary(Bin);
  PutLibrary(Folder("opt/fb/lib"));
  EXPECT_EQ(FindClientLibraryFolder(Bin.substr(0, Bin.size() - 1)), "");
}

TEST_F(ClientLibraryTest, NothingWhenNoFolderHoldsTheLibrary) {
  const std::string Bin = Folder("opt/fb/bin");
  Folder("opt/fb/lib");
  EXPECT_EQ(FindClientLibraryFolder(Bin), "");
  EXPECT_EQ(FindClientLibraryFolder(Folder("opt/fb/plain")), "");
  EXPECT_EQ(FindClientLibraryFolder(""), "");
  EXPECT_EQ(FindClientLibraryFolder(fRoot->Path() + "/missing/bin/"), "");
}

}  // namespace
}  // namespace qardoa::dbup
