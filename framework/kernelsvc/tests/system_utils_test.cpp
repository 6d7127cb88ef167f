#include "framework/kernelsvc/system_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "framework/base/root_services.h"

namespace qardoa {
namespace {

TEST(KernelSystemUtilsTest, ImageTypeFromTheFirstFourBytes) {
  struct Case {
    std::string Head;
    TImageType Type;
  };
  const Case cases[] = {
      {"GIF89a", itGif},           {"BM\x01\x02", itBmp},
      {"\x89PNG\r\n", itPng},      {"\xFF\xD8\xFF\xE0xx", itJpg},
      {"\xFF\xD8\xFF\xE1", itJpg}, {"\xFF\xD8\xFF\xDB", itUnknown},
      {"GI", itUnknown},           {"", itUnknown},
  };
  for (const auto& c : cases) {
    std::istringstream stream(c.Head);
    stream.seekg(static_cast<std::streamoff>(c.Head.size() / 2));
    const auto before = stream.tellg();
    EXPECT_EQ(DetectImageType(stream), c.Type) << c.Head;
    EXPECT_EQ(stream.tellg(), before) << c.Head;
  }
  EXPECT_EQ(HImageType::GetExtension(itJpg), "jpg");
  EXPECT_EQ(HImageType::GetExtension(itGif), "gif");
  EXPECT_EQ(HImageType::GetExtension(itBmp), "bmp");
  EXPECT_EQ(HImageType::GetExtension(itPng), "png");
  EXPECT_EQ(HImageType::GetExtension(itUnknown), "");
}

TEST(KernelSystemUtilsTest, FolderSizeCountsAllFilesBelow) {
  char tmpl[] = "/tmp/qrd-ksu-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  ::mkdir((dir + "/sub").c_str(), 0700);
  std::ofstream(dir + "/a") << "12345";
  std::ofstream(dir + "/sub/b") << "123";
  EXPECT_EQ(GetDirSize(dir), 8);
  EXPECT_EQ(GetDirSize(dir + "/none"), 0);
  DeleteTree(dir, true);
}

TEST(KernelSystemUtilsTest, KernelNamesOfTheSharedRoutines) {
  std::int64_t address = 0;
  EXPECT_FALSE(TryStrToIPv4("10.0.0.300", address));
  EXPECT_FALSE(TryStrToIPv4("1.2.3.4.5", address));
  EXPECT_TRUE(TryStrToIPv4("a1.2.3.4b", address));
  EXPECT_EQ(address, 0x04030201);
  EXPECT_TRUE(IsLocalHost("127.0.0.1", "h", {}, false));
  EXPECT_FALSE(IsLocalHost("", "h", {}, false));
  EXPECT_EQ(GetLocalIps(TIPVersion::ipv4), GetLocalAddresses(TIPVersion::ipv4));
  EXPECT_TRUE(FreeLibraryHandle(nullptr));
}

TEST(KernelSystemUtilsTest, RemoteNameOfALocalAddressIsThisComputersName) {
  EXPECT_EQ(GetRemoteHostName("127.0.0.1", 0), GetHostName());
  EXPECT_EQ(GetRemoteHostName("::1", 5), GetHostName());
}

}  // namespace
}  // namespace qardoa
