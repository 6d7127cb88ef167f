#include "helpers/qrdaux/elog_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qardoa::helpers {
namespace {

std::vector<ElogLine> ReadAll(const std::string& Buffer) {
  ElogReader reader(reinterpret_cast<const std::uint8_t*>(Buffer.data()),
                    static_cast<std::int32_t>(Buffer.size()));
  std::vector<ElogLine> lines;
  ElogData(reader).forEachLine([&lines](const ElogLine& Line) { lines.push_back(Line); });
  EXPECT_FALSE(reader.hasNext());
  EXPECT_EQ(reader.remaining(), 0);
  EXPECT_EQ(reader.cursor(), reinterpret_cast<const std::uint8_t*>(Buffer.data()));
  return lines;
}

TEST(ElogReaderTest, YieldsTheLinesFromLastToFirst) {
  struct Case {
    const char* What;
    std::string Buffer;
    std::vector<ElogLine> Lines;
  };
  const std::vector<Case> cases = {
      {"two plain lines", "AAA\nBBB", {{0, u"BBB"}, {0, u"AAA"}}},
      {"one-byte first line", "X\nAAA", {{0, u"AAA"}, {0, u"X"}}},
      {"leading LF", "\nAAA", {{0, u"AAA"}}},
      {"trailing LF", "AAA\n", {{0, u""}, {0, u"AAA"}}},
      {"two LFs", "A\n\nB", {{0, u"B"}, {0, u""}, {0, u"A"}}},
      {"empty", "", {}},
      {"only LF", "\n", {{0, u""}}},
      {"records with CR LF",
       "(1A) first\r\n(1B) second\r\n",
       {{0, u""}, {0x1B, u"second"}, {0x1A, u"first"}}},
      {"code page 866", "(00FF) \x8F\xE0\xA8\xA1\xAE\xE0", {{255, u"Прибор"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.Buffer), c.Lines) << c.What;
}

TEST(ElogReaderTest, TakesTheLeftmostPrefixApart) {
  struct Case {
    std::string Line;
    ElogLine Expected;
  };
  const std::vector<Case> cases = {
      {"(1a) x", {0, u"(1a) x"}},
      {"(1A)x", {0, u"(1A)x"}},
      {"(1A) ", {0, u"(1A) "}},
      {"(1A) \r", {0, u"(1A) \r"}},
      {"() x", {0, u"() x"}},
      {"noise (00FF) text", {255, u"text"}},
      {"(1A) (2B) text", {0x1A, u"(2B) text"}},
      {"(zz) (2B) text", {0x2B, u"text"}},
      {"plain\r", {0, u"plain\r"}},
      {"(7FFFFFFF) max", {0x7FFFFFFF, u"max"}},
      {"(000000000001) zeros", {1, u"zeros"}},
      {"(1) a\rb", {1, u"a"}},
      {std::string("(2) a\0b", 7), {2, std::u16string(u"a\0b", 3)}},
  };
  for (const Case& c : cases) {
    const std::vector<ElogLine> lines = ReadAll(c.Line);
    ASSERT_EQ(lines.size(), 1u) << c.Line;
    EXPECT_EQ(lines[0], c.Expected) << c.Line;
  }
}

TEST(ElogReaderTest, AnIdAboveTheSignedRangeIsRefused) {
  const std::string buffer = "(80000000) too big\n(1) fine";
  ElogReader reader(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                    static_cast<std::int32_t>(buffer.size()));
  EXPECT_EQ(reader.next(), (ElogLine{1, u"fine"}));
  EXPECT_THROW(reader.next(), ERecordIdOutOfRange);
  EXPECT_FALSE(reader.hasNext());
  EXPECT_THROW(reader.next(), ENoSuchElement);
}

TEST(ElogReaderTest, ANegativeSizeGivesNoLines) {
  const std::string buffer = "AAA";
  ElogReader reader(reinterpret_cast<const std::uint8_t*>(buffer.data()), -5);
  EXPECT_FALSE(reader.hasNext());
  EXPECT_THROW(reader.next(), ENoSuchElement);
}

TEST(ElogReaderTest, PositionMovesOnlyWithinTheBuffer) {
  const std::string buffer = "AAA\nBBB";
  const auto* start = reinterpret_cast<const std::uint8_t*>(buffer.data());
  ElogReader reader(start, 7);
  EXPECT_FALSE(reader.setCursor(start + 8));
  EXPECT_FALSE(reader.setRemaining(-1));
  EXPECT_TRUE(reader.setRemaining(3));
  EXPECT_EQ(reader.cursor(), start + 3);
  EXPECT_EQ(reader.next(), (ElogLine{0, u"AAA"}));
}

TEST(ElogLineTest, HashAndTextForm) {
  const ElogLine line{2, u"ab"};
  // 31 * 2 + ('a' * 31 + 'b')
  EXPECT_EQ(line.hashCode(), 62 + 97 * 31 + 98);
  EXPECT_EQ(line.toString(), "ElogLine(id=2, msg=ab)");
  EXPECT_EQ((ElogLine{0x7FFFFFFF, u"\uFFFF\uFFFF\uFFFF"}).hashCode(),
            static_cast<std::int32_t>(31u * 0x7FFFFFFFu + ((0xFFFFu * 31 + 0xFFFF) * 31 + 0xFFFF)));
}

}  // namespace
}  // namespace qardoa::helpers
