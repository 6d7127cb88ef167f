#include "kernel/globals/stored_passwords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/text/utf8_chars.h"

namespace qardoa::krn {
namespace {

TEST(StoredPasswords, TwoAdmissibleCharactersPerCharacterAndBack) {
  for (const std::string password : {"secret", "Пароль-2024!", "a b'c\"d", ""}) {
    const std::string stored = EncodeUserPass(password);
    const std::u32string chars = Utf8ToChars(stored);
    EXPECT_EQ(chars.size(), 2 * Utf8ToChars(password).size()) << password;
    for (const char32_t c : chars) {
      EXPECT_GT(c, 32u) << password;
      EXPECT_NE(c, U'\'') << password;
    }
    EXPECT_EQ(HexStrToRawStr(stored), password);
    const std::vector<std::uint8_t> bytes(stored.begin(), stored.end());
    EXPECT_EQ(DecodeUserPassBytes(bytes), password);
  }
}

TEST(StoredPasswords, RandomChoiceAndOddTail) {
  const std::string a = EncodeUserPass("a-long-enough-password");
  const std::string b = EncodeUserPass("a-long-enough-password");
  EXPECT_NE(a, b);
  EXPECT_EQ(HexStrToRawStr(a + "x"), "a-long-enough-password");
  EXPECT_FALSE(NoOpAnswerFalse());
}

TEST(StoredPasswords, FailureNeverQuotesTheCharacter) {
  try {
    EncodeUserPass(std::string("ab\x01", 3));
    FAIL() << "a control character has no stored pair";
  } catch (const EUserPassEncodeException& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("Failed to encode userpass-char \"*\" >", 0), 0u) << message;
    EXPECT_EQ(message.find('\x01'), std::string::npos);
  }
}

}  // namespace
}  // namespace qardoa::krn
