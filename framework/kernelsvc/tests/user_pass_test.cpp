#include "framework/kernelsvc/user_pass.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/text/utf8_chars.h"

namespace qardoa {
namespace {

// Restores the scrambler's key after a test that changes it.
class TKeyGuard {
 public:
  TKeyGuard() : fKey(UserPassKey()) {}
  ~TKeyGuard() { SetUserPassKey(fKey); }

 private:
  std::uint32_t fKey;
};

void ExpectStoredShape(const std::string& Password, const std::string& Stored) {
  const std::u32string chars = Utf8ToChars(Stored);
  EXPECT_EQ(chars.size(), 2 * Utf8ToChars(Password).size()) << Stored;
  for (char32_t c : chars) {
    EXPECT_GT(c, U' ') << Stored;
    EXPECT_NE(c, U'\'') << Stored;
  }
}

TEST(UserPassTest, EveryPrintableAsciiCharacterRoundTrips) {
  std::string all;
  for (char c = ' '; c <= '~'; ++c) all += c;
  for (int round = 0; round < 20; ++round) {
    const std::string stored = EncodeUserPass(all);
    ASSERT_EQ(stored.size(), 2 * all.size());  // ASCII stays ASCII
    ExpectStoredShape(all, stored);
    EXPECT_EQ(DecodeUserPass(stored), all);
  }
}

TEST(UserPassTest, PasswordsRoundTrip) {
  for (const std::string password : {"", "a", "Kvartal#2024", "it's 'quoted'", "Пароль-Ёж №5",
                                     "\x7F\xC2\xA0 mixed \xF0\x9F\x94\x91"}) {
    const std::string stored = EncodeUserPass(password);
    ExpectStoredShape(password, stored);
    EXPECT_EQ(DecodeUserPass(stored), password);
  }
}

TEST(UserPassTest, FirstCharactersAreDrawnAtRandom) {
  EXPECT_NE(EncodeUserPass("Kvartal#2024Kvartal#2024"), EncodeUserPass("Kvartal#2024Kvartal#2024"));
}

TEST(UserPassTest, TrailingOddCharacterIsIgnored) {
  const std::string stored = EncodeUserPass("abc");
  EXPECT_EQ(DecodeUserPass(stored + "Z"), "abc");
  EXPECT_EQ(DecodeUserPass("Z"), "");
}

// The key is a setting with the built-in default; a form stored under one key does not
// read back under another.
TEST(UserPassTest, KeyIsASettingWithTheBuiltInDefault) {
  TKeyGuard guard;
  EXPECT_EQ(UserPassKey(), DefaultUserPassKey);
  const std::string underDefault = EncodeUserPass("Kvartal#2024");
  SetUserPassKey(0x1234567);
  EXPECT_EQ(UserPassKey(), 0x1234567u);
  const std::string underOther = EncodeUserPass("Kvartal#2024");
  EXPECT_EQ(DecodeUserPass(underOther), "Kvartal#2024");
  EXPECT_NE(DecodeUserPass(underDefault), "Kvartal#2024");
  SetUserPassKey(DefaultUserPassKey);
  EXPECT_EQ(DecodeUserPass(underDefault), "Kvartal#2024");
}

// The stored form of a fixed pair: other programs read it, so the rule must not drift.
TEST(UserPassTest, StoredFormIsStable) {
  TKeyGuard guard;
  SetUserPassKey(DefaultUserPassKey);
  EXPECT_EQ(DecodeUserPass("AaBb"), "DD");
}

TEST(UserPassTest, FailuresNeverShowThePassword) {
  try {
    EncodeUserPass("Secret\x01Word");
    FAIL() << "nothing raised";
  } catch (const EUserPassEncodeException& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("Failed to encode userpass-char \"*\" >", 0), 0u) << message;
    EXPECT_EQ(message.find("Secret"), std::string::npos);
    EXPECT_EQ(message.find('\x01'), std::string::npos);
  }
  // A malformed text cannot come back as itself: the general message, again without it.
  try {
    EncodeUserPass("Secret\xFF");
    FAIL() << "nothing raised";
  } catch (const EUserPassEncodeException& e) {
    EXPECT_STREQ(e.what(), "Failed to encode userpass >100 tries");
  }
}

}  // namespace
}  // namespace qardoa
