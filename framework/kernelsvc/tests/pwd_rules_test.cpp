#include "framework/kernelsvc/pwd_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "framework/kernelsvc/pwd_gen.h"
#include "framework/kernelsvc/secure_random.h"

namespace qardoa {
namespace {

TEST(PwdCriteriaTest, TextsAndHints) {
  EXPECT_EQ(GetText(pultpccMinLength), "Не менее 12 символов");
  EXPECT_EQ(GetHint(pultpccMinLength), "Пароль должен содержать от 12 до 15 символов");
  EXPECT_EQ(GetText(admpccMinLength), "Не менее 14 символов");
  EXPECT_EQ(GetHint(admpccMinLength), "Пароль должен содержать от 14 до 15 символов");
  EXPECT_EQ(GetText(justpccMinLength), "Не менее 6 символов");
  EXPECT_EQ(GetText(pultpccUpper), "Заглавная буква латинского алфавита (A–Z)");
  EXPECT_EQ(GetText(pultpccSpecial), "Спецсимвол (например, ! @ # $ % & *)");
  EXPECT_EQ(GetText(admpccSpecial), GetText(pultpccSpecial));
  EXPECT_EQ(GetText(justpccNoSpaces), "Без пробелов");
  EXPECT_EQ(GetText(justpccNoRepeats), "Без повторов (более 2 одинаковых подряд)");
  EXPECT_EQ(
      GetHint(justpccNoRepeats),
      "Пароль не должен содержать более двух одинаковых символов подряд (например, aaa или 111)");
  EXPECT_EQ(GetHint(pultpccNoSimples),
            "Пароль не должен содержать простые комбинации (например, admin, 123456, qwerty)");
  EXPECT_EQ(std::strlen(PwdSpecialChars), 25u);
}

TEST(PwdCriteriaTest, CheckOfAConsolePassword) {
  struct TCase {
    const char* Password;
    TPultpwdCheckTest Expected;  // MinLength Upper Lower Digit Special NoSimples NoSpaces NoRepeats
  };
  const TCase cases[] = {
      {"Kvartal#2024", {true, true, true, true, true, true, true, true}},
      {"Kvartal#202", {false, true, true, true, true, true, true, true}},
      {"xAdMiN#9Qwpz", {true, true, true, true, true, false, true, true}},
      {"my password", {false, false, true, false, false, false, false, true}},
      {"Kvaaartal#24", {true, true, true, true, true, true, true, false}},
      {"Kvaartal#202", {true, true, true, true, true, true, true, true}},
      {"Пароль-12345", {true, false, false, true, false, true, true, true}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CheckPasswordCriteria(c.Password), c.Expected) << c.Password;
  TPwdRules rules;
  EXPECT_TRUE(CheckPasswordRules("Kvartal#2024", rules));
  EXPECT_FALSE(CheckPasswordRules("Kvartal#202", rules));
}

TEST(PwdRulesTest, ListWithoutStatuses) {
  const TPwdRules rules = GetPasswordRules();
  ASSERT_EQ(rules.fItems.size(), 4u);
  EXPECT_EQ(rules.fItems[0].fTitle, "12+");
  EXPECT_EQ(rules.fItems[0].fText, "Не менее 12 символов");
  EXPECT_EQ(rules.fItems[1].fTitle, "A-z");
  EXPECT_EQ(rules.fItems[3].fTitle, "!@#");
  for (const TPwdRule& rule : rules.fItems) {
    EXPECT_EQ(rule.fStatus, tsNone);
    EXPECT_TRUE(rule.fFragments.empty());
  }
  EXPECT_TRUE(rules.fErrmsg.fTitle.empty());
  EXPECT_EQ(rules.fErrmsg.fStatus, tsNone);
  ASSERT_EQ(rules.fErrmsg.fFragments.size(), 1u);
  EXPECT_EQ(rules.fErrmsg.fFragments[0],
            (TPwdRuleFragment{
                77, 112,
                "Распространённые последовательности: administrator, admin, adm, user, root, "
                "password, 123456, qwerty",
                tsNone}));
}

TEST(PwdRulesTest, MessageRuleMarksSpacesAndRepeats) {
  TPwdRules rules;
  EXPECT_FALSE(CheckPasswordRules("Kv 111 tal#z", rules));
  EXPECT_EQ(rules.fErrmsg.fStatus, tsNone);
  ASSERT_EQ(rules.fErrmsg.fFragments.size(), 3u);
  EXPECT_EQ(rules.fErrmsg.fFragments[0], (TPwdRuleFragment{28, 35, "", tsFail}));
  EXPECT_EQ(rules.fErrmsg.fFragments[1], (TPwdRuleFragment{37, 74, "", tsFail}));
  EXPECT_EQ(rules.fErrmsg.fFragments[2].fStatus, tsPass);
  EXPECT_EQ(rules.fErrmsg.fFragments[2].fStpos, 77);

  EXPECT_FALSE(CheckPasswordRules("admin 111", rules));
  EXPECT_EQ(rules.fErrmsg.fStatus, tsFail);
  EXPECT_EQ(rules.fErrmsg.fFragments[2].fStatus, tsFail);
}

TEST(PwdRulesTest, LetterRuleFragments) {
  TPwdRules rules;
  CheckPasswordRules("lowercase#1234", rules);
  const TPwdRule& letters = rules.fItems[1];
  EXPECT_EQ(letters.fStatus, tsFail);
  ASSERT_EQ(letters.fFragments.size(), 2u);
  EXPECT_EQ(letters.fFragments[0], (TPwdRuleFragment{12, 20, "", tsPass}));
  EXPECT_EQ(letters.fFragments[1], (TPwdRuleFragment{21, 36, "", tsPass}));
  EXPECT_EQ(rules.fItems[0].fStatus, tsPass);
  EXPECT_EQ(rules.fItems[2].fStatus, tsPass);
  EXPECT_EQ(rules.fItems[3].fStatus, tsPass);

  CheckPasswordRules("Kvartal#2024", rules);
  EXPECT_EQ(rules.fItems[1].fStatus, tsPass);
  EXPECT_EQ(rules.fItems[1].fFragments.size(), 3u);
  EXPECT_EQ(rules.fItems[1].fFragments[0], (TPwdRuleFragment{0, 9, "", tsPass}));
  CheckPasswordRules("#1234", rules);
  EXPECT_TRUE(rules.fItems[1].fFragments.empty());
}

TEST(PwdMaskTest, BuildMaskKeepsItsShape) {
  for (int round = 0; round < 200; ++round) {
    const TPwdMask mask = BuildMask(12, 2);
    ASSERT_EQ(mask.size(), 12u);
    EXPECT_EQ(mask[0], mcUpper);
    const auto specials = std::count(mask.begin(), mask.end(), mcSpecial);
    EXPECT_GE(specials, 1);
    EXPECT_LE(specials, 3);
  }
  EXPECT_TRUE(BuildMask(0, 2).empty());
  EXPECT_EQ(BuildMask(2, 2), (TPwdMask{mcDigit, mcLower}));
}

TEST(PwdMaskTest, PasswordFollowsTheMask) {
  const TPwdMask mask = {mcUpper, mcLower, mcDigit, mcSpecial, mcDigit, mcDigit, mcDigit, mcLower};
  for (int round = 0; round < 200; ++round) {
    const std::string password = MaskToPassword(mask);
    ASSERT_EQ(password.size(), mask.size());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(password[0])));
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(password[1])));
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(password[2])));
    EXPECT_NE(std::strchr(PwdSpecialChars, password[3]), nullptr);
    EXPECT_EQ(password.find_first_of("IO lo01()\\/;:~[]{}<>?"), std::string::npos) << password;
    EXPECT_FALSE(password[4] == password[5] && password[5] == password[6]) << password;
    EXPECT_FALSE(password[5] == password[6] && password[6] == password[7]) << password;
  }
}

TEST(PwdSimilarTest, Cases) {
  EXPECT_TRUE(IsSimilarPassword("Kvartal#2024", "Kvartal#2025"));
  EXPECT_FALSE(IsSimilarPassword("abcdefgh", "ABCDEFGH"));
  EXPECT_FALSE(IsSimilarPassword("abc", "abcdefghij"));
  EXPECT_TRUE(IsSimilarPassword("abc", "abcdefghi"));
  EXPECT_TRUE(IsSimilarPassword("abcdefgh", "abcdEFGH1"));
  EXPECT_FALSE(IsSimilarPassword("abcdefgh", "abcDEFGH1"));
}

TEST(PwdGenTest, MemorablePasswordShape) {
  struct TCase {
    int Asked;
    size_t Length;
    size_t WordLength;
  };
  for (const TCase c :
       {TCase{12, 12, 9}, TCase{5, 8, 5}, TCase{8, 8, 5}, TCase{15, 15, 12}, TCase{40, 15, 12}}) {
    for (int round = 0; round < 50; ++round) {
      const std::string password = GenerateMemorablePassword(c.Asked);
      ASSERT_EQ(password.size(), c.Length) << password;
      const auto letters = std::count_if(password.begin(), password.end(), [](char ch) {
        return std::isalpha(static_cast<unsigned char>(ch));
      });
      const auto digits = std::count_if(password.begin(), password.end(), [](char ch) {
        return std::isdigit(static_cast<unsigned char>(ch));
      });
      EXPECT_EQ(static_cast<size_t>(letters), c.WordLength) << password;
      EXPECT_EQ(static_cast<size_t>(digits), c.Length - c.WordLength - 1) << password;
      EXPECT_EQ(password.find_first_of("!@#$%^&*+="), password.find_last_of("!@#$%^&*+="))
          << password;
      // The word stays in one piece and starts with its capital.
      const auto first = password.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
      ASSERT_NE(first, std::string::npos) << password;
      for (size_t i = first; i < first + c.WordLength; ++i)
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(password[i]))) << password;
    }
  }
}

TEST(PwdGenTest, WordListBlock) {
  const std::optional<TPwdWordMap> words = LoadPwdWordMap(PwdGenDataBlock());
  ASSERT_TRUE(words.has_value());
  for (int length = 6; length <= 12; ++length) {
    ASSERT_TRUE(words->count(length)) << length;
    for (const std::string& word : words->at(length))
      ASSERT_EQ(word.size(), static_cast<size_t>(length));
  }
  // Groups of one length are joined; a cut block is refused.
  const std::uint8_t block[] = {1, 0,   0,   0,   2, 0, 0, 0, 3, 0, 0, 0, 1,   0,   0,
                                0, 'A', 'b', 'c', 3, 0, 0, 0, 1, 0, 0, 0, 'D', 'e', 'f'};
  const auto joined = LoadPwdWordMap(block);
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->at(3), (std::vector<std::string>{"Abc", "Def"}));
  EXPECT_FALSE(LoadPwdWordMap(std::span(block, sizeof(block) - 1)).has_value());
  EXPECT_FALSE(LoadPwdWordMap({}).has_value());
}

TEST(PwdGenTest, ShortWordsAndMissingList) {
  // Only 6-letter words: a 15-character password takes more digits.
  const TPwdWordMap six = {{6, {"Moscow"}}};
  const std::string password = GenerateMemorablePassword(&six, 15);
  EXPECT_EQ(password.size(), 15u);
  EXPECT_NE(password.find("Moscow"), std::string::npos);

  const char* message = "Ошибка: структура данных со списком упрощённых имён не определена";
  const TPwdWordMap empty = {{9, {}}};
  for (const TPwdWordMap* words : {static_cast<const TPwdWordMap*>(nullptr), &empty}) {
    try {
      GenerateMemorablePassword(words, 12);
      ADD_FAILURE() << "nothing raised";
    } catch (const EPwdGenException& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

TEST(PwdGenTest, GeneratedPasswordsPassTheLengthRule) {
  for (int round = 0; round < 20; ++round) EXPECT_EQ(GeneratePassword().size(), 12u);
}

// Values come from the system's random source: passwords made in one clock tick differ,
// and every value of a range shows up.
TEST(SecureRandomTest, DrawsAreIndependentOfTheClock) {
  std::set<std::string> passwords;
  for (int round = 0; round < 500; ++round) passwords.insert(MaskToPassword(BuildMask(12, 2)));
  EXPECT_EQ(passwords.size(), 500u);
  std::set<std::string> memorable;
  for (int round = 0; round < 100; ++round) memorable.insert(GenerateMemorablePassword(12));
  EXPECT_GT(memorable.size(), 90u);

  std::set<std::uint32_t> seen;
  for (int round = 0; round < 2000; ++round) {
    const std::uint32_t value = SecureRandom(10);
    ASSERT_LT(value, 10u);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(SecureRandom(0), 0u);
  EXPECT_EQ(SecureRandom(1), 0u);
}

}  // namespace
}  // namespace qardoa
