#include "framework/base/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/testing/test_files.h"

namespace qardoa {
namespace {

TEST(FileNames, FolderAndNameOfAPath) {
  const struct {
    const char* Path;
    const char* Folder;
    const char* Name;
  } cases[] = {
      {"/a/b/c.txt", "/a/b", "c.txt"}, {"/c.txt", "/", "c.txt"}, {"c.txt", ".", "c.txt"},
      {"a/b/", "a/b", ""},             {"/", "/", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOf(c.Path), c.Folder) << c.Path;
    EXPECT_EQ(FileNameOf(c.Path), c.Name) << c.Path;
  }
}

TEST(FileNames, ExistenceTellsFilesFromFoldersThroughLinks) {
  test::TempFolder dir;
  const std::string file = dir.Path() + "/file";
  std::ofstream(file) << "x";
  std::filesystem::create_directory_symlink(dir.Path(), dir.Path() + "/link");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_TRUE(DirectoryExists(dir.Path() + "/link"));
  EXPECT_FALSE(FileExists(dir.Path() + "/link"));
  EXPECT_TRUE(PathExists(dir.Path() + "/link"));
  EXPECT_FALSE(PathExists(dir.Path() + "/none"));
  EXPECT_FALSE(FileExists(dir.Path() + "/none"));
}

TEST(FileNames, SameTextAsciiIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(SameTextAscii("LocalHost", "localhost"));
  EXPECT_FALSE(SameTextAscii("localhost", "localhost."));
  EXPECT_FALSE(SameTextAscii("Ж", "ж"));
}

}  // namespace
}  // namespace qardoa
