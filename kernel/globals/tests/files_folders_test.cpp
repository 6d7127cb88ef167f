#include "kernel/globals/files_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/globals/checksums.h"

namespace qardoa::krn {
namespace {

namespace fs = std::filesystem;

void PutFolderFile(const std::string& Path, const std::string& Bytes) {
  fs::create_directories(fs::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Bytes;
}

class FilesFolders : public ::testing::Test {
 protected:
  test::TempFolder fTemp{"qrd-krnfiles"};
  std::string Path(const std::string& Name) const { return fTemp.Path() + "/" + Name; }
};

TEST_F(FilesFolders, RemovesATreeOfEmptyFolders) {
  fs::create_directories(Path("tree/a"));
  fs::create_directories(Path("tree/b"));
  EXPECT_TRUE(RemoveEmptyFolderTree("  " + Path("tree") + " ", true));
  EXPECT_FALSE(fs::exists(Path("tree")));

  fs::create_directories(Path("keep/a"));
  EXPECT_FALSE(RemoveEmptyFolderTree(Path("keep"), false));
  EXPECT_TRUE(fs::exists(Path("keep")));
  EXPECT_FALSE(fs::exists(Path("keep/a")));
}

TEST_F(FilesFolders, AFileKeepsItsFolderAndEveryParent) {
  fs::create_directories(Path("tree/empty"));
  PutFolderFile(Path("tree/b/c/file.bin"), "x");
  EXPECT_FALSE(RemoveEmptyFolderTree(Path("tree"), true));
  EXPECT_TRUE(fs::exists(Path("tree/b/c/file.bin")));
  EXPECT_FALSE(fs::exists(Path("tree/empty")));
  EXPECT_FALSE(RemoveEmptyFolderTree(Path("missing"), true));
}

TEST_F(FilesFolders, LinksAreNeverFollowed) {
  fs::create_directories(Path("outside/inner"));
  fs::create_directories(Path("tree"));
  fs::create_directory_symlink(Path("outside"), Path("tree/link"));
  EXPECT_FALSE(RemoveEmptyFolderTree(Path("tree"), true));
  EXPECT_TRUE(fs::exists(Path("outside/inner")));
}

TEST_F(FilesFolders, FilePiecesAndTheirEnd) {
  PutFolderFile(Path("d/data.bin"), "0123456789");
  std::array<std::uint8_t, 16> buffer{};
  std::int32_t read = -1;
  EXPECT_TRUE(LoadFileFromDir(fTemp.Path() + "/d ", "data.bin", 2, 4, buffer, &read));
  EXPECT_EQ(read, 4);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "2345");

  EXPECT_FALSE(LoadFileFromDir(Path("d"), "data.bin", 8, 4, buffer));
  EXPECT_TRUE(LoadFileFromDir(Path("d"), "data.bin", 8, 4, buffer, &read));
  EXPECT_EQ(read, 2);
  EXPECT_FALSE(LoadFileFromDir(Path("d"), "data.bin", 10, 4, buffer));
  EXPECT_FALSE(LoadFileFromDir(Path("d"), "data.bin", 50, 4, buffer, &read));
  EXPECT_EQ(read, 0);
  EXPECT_FALSE(LoadFileFromDir(Path("d"), "none.bin", 0, 1, buffer, &read));
  EXPECT_FALSE(LoadFileFromDir(Path("d"), "data.bin", -1, 1, buffer, &read));
  EXPECT_FALSE(LoadFileFromDir(Path("d"), "data.bin", 0, 17, buffer, &read));
}

TEST_F(FilesFolders, NamesThatLeaveTheFolderAreRefused) {
  PutFolderFile(Path("secret.txt"), "secret");
  PutFolderFile(Path("d/ok.txt"), "ok");
  std::array<std::uint8_t, 8> buffer{};
  std::int32_t read = 0;
  const std::vector<std::string> refused = {"../secret.txt", "x/../../secret.txt", Path("secret.txt"),
                                            "..", "a\nb", std::string("ok.txt\0x", 8), ""};
  for (const std::string& name : refused) {
    EXPECT_FALSE(SafeNameInFolder(name)) << name;
    EXPECT_FALSE(LoadFileFromDir(Path("d"), name, 0, 2, buffer, &read)) << name;
    EXPECT_FALSE(SaveBufToFileInDir(Path("d"), name, 2, buffer)) << name;
  }
  EXPECT_EQ(test::ReadFile(Path("secret.txt")), "secret");
  for (const std::string name : {"ok.txt", "sub/ok.txt", "a..b", ".hidden"})
    EXPECT_TRUE(SafeNameInFolder(name)) << name;
  EXPECT_TRUE(LoadFileFromDir(Path("d"), "ok.txt", 0, 2, buffer, &read));
}

TEST_F(FilesFolders, SavingWritesOrAnswersFalse) {
  const std::vector<std::uint8_t> bytes = {'a', 'b', 'c', 'd'};
  EXPECT_TRUE(SaveBufToFileInDir(fTemp.Path(), "out.bin", 3, bytes));
  EXPECT_EQ(test::ReadFile(Path("out.bin")), "abc");
  EXPECT_TRUE(SaveBufToFileInDir(fTemp.Path(), "out.bin", 1, bytes));
  EXPECT_EQ(test::ReadFile(Path("out.bin")), "a");
  EXPECT_FALSE(SaveBufToFileInDir(fTemp.Path(), "out.bin", 5, bytes));
  EXPECT_FALSE(SaveBufToFileInDir(Path("no/such/folder"), "out.bin", 3, bytes));
  EXPECT_FALSE(SaveBufToFileInDir("/dev", "full", 3, bytes));  // the device is always full
}

TEST_F(FilesFolders, SizesCrcAndExtensions) {
  PutFolderFile(Path("a.log"), "123456789");
  PutFolderFile(Path("b.log"), "");
  PutFolderFile(Path("c.txt"), "x");
  PutFolderFile(Path("sub/d.log"), "x");
  std::int32_t low = -1;
  std::uint32_t high = 7;
  std::int32_t crc = -1;
  EXPECT_TRUE(GetFileSizeAndCrc8(Path("a.log"), low, &high, crc));
  EXPECT_EQ(low, 9);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(crc, 0xA1);  // the check value of CRC-8/MAXIM-DOW
  EXPECT_FALSE(GetFileSizeAndCrc8(Path("none"), low, &high, crc));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(crc, 0);
  EXPECT_TRUE(GetFileSizeParts(Path("b.log"), low));
  EXPECT_EQ(low, 0);
  EXPECT_FALSE(GetFileSizeParts(Path("none"), low, &high));

  std::vector<std::string> list;
  FindFilesByExt(fTemp.Path(), "log", list);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<std::string>{Path("a.log"), Path("b.log")}));
  FindFilesByExt(Path("missing"), "log", list);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(NormalizeDirPath("a\\b//c"), "a/b/c/");
}

}  // namespace
}  // namespace qardoa::krn
