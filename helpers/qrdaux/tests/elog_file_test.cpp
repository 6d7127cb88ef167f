#include "helpers/qrdaux/elog_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/qrdaux/journal_seal.h"

namespace qardoa::helpers {
namespace {

std::string Build(const std::vector<std::u16string>& Header, const std::string& Records,
                  std::int64_t Millis = 951'782'400'000) {
  ElogReader reader(reinterpret_cast<const std::uint8_t*>(Records.data()),
                    static_cast<std::int32_t>(Records.size()));
  return ElogFile(DateTime(Millis), Header).build(reader);
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = Text.find('\n'); at != std::string::npos; at = Text.find('\n', from)) {
    lines.push_back(Text.substr(from, at - from));
    from = at + 1;
  }
  lines.push_back(Text.substr(from));
  return lines;
}

TEST(ElogFileTest, LaysOutTheJournal) {
  const std::string journal = Build({u"Прибор 1", u"", u"  "}, "(1) old\n(2) new\n");
  const std::vector<std::string> lines = Lines(journal);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "ЖУРНАЛ РАБОТЫ ПРИБОРА");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Прибор 1");
  EXPECT_EQ(lines[3], "  ");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "ПОЛУЧЕН: 29.02.2000 00:00:00");
  EXPECT_EQ(lines[6], "КОЛИЧЕСТВО ЗАПИСЕЙ: 2");
  EXPECT_EQ(lines[7], "ПОРЯДОК СОРТИРОВКИ: САМОЕ НОВОЕ СОБЫТИЕ СВЕРХУ");
  ASSERT_EQ(lines[8].size(), 46u);
  EXPECT_EQ(lines[8].substr(0, 6), "HASH: ");
  EXPECT_EQ(lines[8].find_first_not_of("0123456789abcdef", 6), std::string::npos);
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "new");
  EXPECT_EQ(lines[11], "old");
  EXPECT_EQ(lines[12], "");
  EXPECT_TRUE(ElogFile::validate(journal));
}

TEST(ElogFileTest, TheDigestCoversTheLinesJoinedWithCrLfAroundTheSeal) {
  const std::string journal = Build({}, "(5) rec");
  std::vector<std::string> lines = Lines(journal);
  const std::string digits = lines[6].substr(6);
  lines[6] = SEAL_TEXT;
  EXPECT_EQ(std::string(SEAL_TEXT).size(), 19u);
  EXPECT_EQ(ElogFile::calcHash(lines), digits);
  // SHA-1 of no bytes.
  EXPECT_EQ(ElogFile::calcHash({""}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(ElogFile::calcHash({"a", ""}), ElogFile::calcHash({"a\r\n"}));
}

TEST(ElogFileTest, WithoutRecordsTheFileEndsWithTheDigitsAndTwoLineFeeds) {
  const std::string journal = Build({}, "");
  EXPECT_EQ(journal.substr(0, journal.find("ПОЛУЧЕН")), "ЖУРНАЛ РАБОТЫ ПРИБОРА\n\n\n");
  EXPECT_NE(journal.find("КОЛИЧЕСТВО ЗАПИСЕЙ: 0\n"), std::string::npos);
  ASSERT_GE(journal.size(), 42u);
  EXPECT_EQ(journal.substr(journal.size() - 2), "\n\n");
  EXPECT_EQ(journal.substr(journal.size() - 42, 40).find_first_not_of("0123456789abcdef"),
            std::string::npos);
  EXPECT_TRUE(ElogFile::validate(journal));
}

TEST(ElogFileTest, EmptyHeaderTextsAndEmptyRecordsLeaveNoTrace) {
  EXPECT_EQ(Build({u"", u""}, "\n\n"), Build({}, ""));
  EXPECT_EQ(Build({u"a", u""}, "x\n\n"), Build({u"a"}, "x"));
}

TEST(ElogFileTest, PlaceholderInsideTextsStaysLiteral) {
  const std::string journal = Build({u"{count}"}, "(1) {count}");
  EXPECT_NE(journal.find("\n{count}\n"), std::string::npos);
  EXPECT_NE(journal.find("\n{count}\n", journal.find("HASH")), std::string::npos);
  EXPECT_NE(journal.find("ЗАПИСЕЙ: 1\n"), std::string::npos);
  EXPECT_TRUE(ElogFile::validate(journal));
}

TEST(ElogFileTest, BuildsAreByteEqual) {
  EXPECT_EQ(Build({u"h"}, "(1) a\n(2) b"), Build({u"h"}, "(1) a\n(2) b"));
  EXPECT_NE(Build({u"h"}, "(1) a"), Build({u"h"}, "(1) b"));
}

TEST(ElogFileTest, ValidationFailsForDamage) {
  const std::string good = Build({u"Прибор"}, "(1) one\n(2) two");
  const std::size_t hash = good.find("HASH: ") + 6;
  std::string upper = good;
  for (std::size_t i = hash; i < hash + 40; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  std::string crlf;
  for (const char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string changed = good;
  changed[good.find("two")] = 'T';
  std::string malformed = good;
  malformed.insert(good.find("two"), "\xFF");

  struct Case {
    const char* What;
    std::string Bytes;
  };
  const std::vector<Case> cases = {
      {"uppercase digits", upper},
      {"final LF removed", good.substr(0, good.size() - 1)},
      {"LF added", good + "\n"},
      {"CR LF", crlf},
      {"record changed", changed},
      {"malformed UTF-8", malformed},
      {"empty", ""},
      {"no HASH line", "ЖУРНАЛ РАБОТЫ ПРИБОРА\n"},
      {"HASH without word", "HASH: \n\n"},
      {"record holding a HASH line", Build({}, "(1) HASH: x")},
      {"header holding a HASH line", Build({u"HASH: 0"}, "")},
  };
  for (const Case& c : cases) EXPECT_FALSE(ElogFile::validate(c.Bytes)) << c.What;
  EXPECT_TRUE(ElogFile::validate(good));
}

TEST(ElogFileTest, UpdLineReplacesEveryPlaceWithoutOverlap) {
  ContentBuilder content;
  content.add("aaa {x}{x}");
  content.updLine(0, "aa", "b");
  content.updLine(0, "{x}", "{x}{x}");
  EXPECT_EQ(content.lines[0], "ba {x}{x}{x}{x}");
}

}  // namespace
}  // namespace qardoa::helpers
