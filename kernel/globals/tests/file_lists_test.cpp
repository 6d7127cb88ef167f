#include "kernel/globals/file_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"

namespace qardoa::krn {
namespace {

using ::testing::UnorderedElementsAre;

TEST(FileLists, MaskWithOrWithoutDot) {
  test::TempFolder folder("qrd-filelist");
  for (const char* name : {"a.log", "b.log", "c.txt", "dlog"}) std::ofstream(folder.Path() + "/" + name) << "x";
  std::filesystem::create_directory(folder.Path() + "/old.log");

  std::vector<std::string> list{"stale"};
  GetFileList(folder.Path(), "log", list);
  EXPECT_THAT(list, UnorderedElementsAre("a.log", "b.log", "old.log"));
  GetFileList("  " + folder.Path() + "/  ", ".log", list);
  EXPECT_THAT(list, UnorderedElementsAre("a.log", "b.log", "old.log"));
  GetFileList(folder.Path(), "c.*", list);
  EXPECT_THAT(list, UnorderedElementsAre("c.txt"));
  GetFileList(folder.Path() + "/missing", "log", list);
  EXPECT_TRUE(list.empty());
}

TEST(FileLists, WalkStepCollectsFullNames) {
  std::vector<std::string> list;
  EXPECT_TRUE(AddWalkedEntry(list, "/data/arch", "a.anf"));
  EXPECT_TRUE(AddWalkedEntry(list, "/data", "b"));
  EXPECT_THAT(list, ::testing::ElementsAre("/data/arch/a.anf", "/data/b"));
}

}  // namespace
}  // namespace qardoa::krn
