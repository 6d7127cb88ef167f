#include "framework/base/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "framework/testing/test_files.h"

namespace qardoa {
namespace {

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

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

TEST(FileNames, ForceDirectoriesMakesTheMissingParents) {
  test::TempFolder dir;
  const std::string deep = dir.Path() + "/a/b/c/";
  ASSERT_TRUE(ForceDirectories(deep, 0750));
  EXPECT_TRUE(DirectoryExists(deep));
  struct stat st {};
  ::stat((dir.Path() + "/a/b").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0750u & ~CurrentUmask());
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  std::ofstream(dir.Path() + "/file") << "x";
  EXPECT_FALSE(ForceDirectories(dir.Path() + "/file/sub"));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(ForceDirectories(dir.Path() + "/file"));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(ForceDirectories(""));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace qardoa
