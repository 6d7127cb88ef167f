#include "kernel/globals/random_password.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "framework/testing/test_files.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

void WritePasswordList(const std::string& Path, std::string_view Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

TEST(RandomPassword, MissingListIsCreatedOwnerOnly) {
  test::TempFolder folder("qrd-pwd");
  const std::string path = folder.Path() + "/password.txt";
  const std::string word = GetRandomPasswordIn(folder.Path());
  const std::string text = test::ReadFile(path);
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(text.starts_with("МОСКВА\nТУЛА\nКИЕВ\n"));
  EXPECT_TRUE(text.ends_with("ЛАДОГА\nРУБИН\n"));
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 46u);
  EXPECT_NE(text.find("\nGFWZUO\n"), std::string::npos);
  EXPECT_NE(text.find("\n" + word + "\n"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(RandomPassword, EditedListIsDrawnUniformly) {
  test::TempFolder folder("qrd-pwd");
  WritePasswordList(folder.Path() + "/password.txt", "ОДИН\r\nДВА\n\nТРИ");
  std::map<std::string, int> drawn;
  for (int i = 0; i < 3000; ++i) ++drawn[GetRandomPasswordIn(folder.Path())];
  ASSERT_EQ(drawn.size(), 3u);
  // Each word is drawn about a third of the time; the first gets no extra weight.
  for (const auto& [word, count] : drawn) {
    EXPECT_GT(count, 800) << word;
    EXPECT_LT(count, 1200) << word;
  }
}

TEST(RandomPassword, FallbackWordWhenNothingCanBeDrawn) {
  (void)testing::TestLogFolder();
  test::TempFolder folder("qrd-pwd");
  WritePasswordList(folder.Path() + "/password.txt", "\n\n");
  EXPECT_EQ(GetRandomPasswordIn(folder.Path()), "Gfwzuo");
  SetRandomPasswordFallback("Запасное");
  EXPECT_EQ(GetRandomPasswordIn(folder.Path()), "Запасное");
  // A folder that cannot take the list: logged, the fallback answered.
  EXPECT_EQ(GetRandomPasswordIn(folder.Path() + "/missing/deeper"), "Запасное");
  SetRandomPasswordFallback("Gfwzuo");
}

}  // namespace
}  // namespace qardoa::krn
