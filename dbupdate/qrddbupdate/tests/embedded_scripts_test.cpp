#include "dbupdate/qrddbupdate/embedded_scripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/testing/test_paths.h"
#include "framework/text/code_page.h"

namespace qardoa::dbup {
namespace {

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

const std::string kScriptFile = qardoa::test::SourcePath(QARDOA_DBUPDATE_SCRIPTS_DIR) + "/ms_3_8_3.sql";

TEST(EmbeddedScripts, TheCreationScriptIsCarriedAsItsFile) {
  const std::string File = ReadFile(kScriptFile);
  ASSERT_FALSE(File.empty());
  EXPECT_EQ(ReadScriptResource("ms_3_8_3"), File);
  const std::string Text = LoadScriptText(CreationScriptName({3, 8, 3}));
  EXPECT_EQ(Text.rfind("SET SQL DIALECT 3;", 0), 0u);
  EXPECT_EQ(EncodeText(Text, CodePage::Cp1251), File);
  EXPECT_NE(Text.find("Приложение"), std::string::npos);
}

TEST(EmbeddedScripts, DecodingDoesNotDependOnTheLocale) {
  const std::string Bytes = "\xC0\xE1\xE2 \xA8\xB8 \xB9 ok";
  const char* Saved = std::getenv("LANG");
  const std::string Before = AnsiBytesToText(Bytes);
  ::setenv("LANG", "C", 1);
  EXPECT_EQ(AnsiBytesToText(Bytes), Before);
  ::setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(AnsiBytesToText(Bytes), Before);
  if (Saved) ::setenv("LANG", Saved, 1); else ::unsetenv("LANG");
  EXPECT_EQ(Before, "Абв Ёё № ok");
}

TEST(EmbeddedScripts, NamesAndTheLastId) {
  EXPECT_EQ(CreationScriptName({3, 7, 1}), "ms_3_7_1");
  EXPECT_EQ(UpdateScriptName(1203), "up_1203");
  EXPECT_EQ(LastUpdateId(), 1203);
  EXPECT_TRUE(ScriptResourceExists("ms_3_8_3"));
  EXPECT_FALSE(ScriptResourceExists("ms_3_7_0"));
  try {
    ReadScriptResource("ms_3_7_0");
    ADD_FAILURE() << "no error";
  } catch (const EResNotFound& E) {
    EXPECT_STREQ(E.what(), "Resource ms_3_7_0 not found");
  }
}

TEST(EmbeddedScripts, ALengthPrefixBeyondTheBytesIsRefused) {
  const unsigned char Good[] = {3, 0, 0, 0, 'a', 'b', 'c', 'x'};
  const unsigned char Long[] = {4, 0, 0, 0, 'a', 'b', 'c'};
  const unsigned char Huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};
  const unsigned char Short[] = {1, 0};  // no whole prefix
  EXPECT_EQ(ResourceBytes({"good", Good, Good + sizeof Good}), "abc");
  const unsigned char Empty[] = {0, 0, 0, 0};
  EXPECT_EQ(ResourceBytes({"empty", Empty, Empty + sizeof Empty}), "");
  for (const TEmbeddedResource& R : {TEmbeddedResource{"long", Long, Long + sizeof Long},
                                     TEmbeddedResource{"huge", Huge, Huge + sizeof Huge},
                                     TEmbeddedResource{"short", Short, Short + sizeof Short}})
    EXPECT_THROW(ResourceBytes(R), EResourceFormat) << R.Name;
}

}  // namespace
}  // namespace qardoa::dbup
