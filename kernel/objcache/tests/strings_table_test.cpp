#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/objcache/strings_table.h"

namespace qardoa::krn {
namespace {

std::vector<std::uint8_t> Le32(std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}

std::vector<std::uint8_t> Record(std::int32_t Id, std::int32_t Type, const std::vector<std::uint8_t>& Text) {
  std::vector<std::uint8_t> out;
  for (const std::int32_t v : {Id, Type, static_cast<std::int32_t>(Text.size())}) {
    const auto b = Le32(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  out.insert(out.end(), Text.begin(), Text.end());
  return out;
}

TEST(StringsTable, AStoredPairIsReplacedAndTheCountStays) {
  TObjStrings strings;
  ASSERT_TRUE(strings.Strings_AddString(7, 1, "<NAME>old</NAME>"));
  ASSERT_TRUE(strings.Strings_AddString(7, 1, "<NAME>new</NAME>"));
  EXPECT_EQ(strings.Strings_Count(), 1);
  EXPECT_EQ(strings.Strings_GetStringByID(7, 1), "<NAME>new</NAME>");
}

TEST(StringsTable, OneIdWithTwoKindsKeepsTwoRecords) {
  TObjStrings strings;
  ASSERT_TRUE(strings.Strings_AddString(7, 4, "label"));
  ASSERT_TRUE(strings.Strings_AddString(7, 1, "object"));
  EXPECT_EQ(strings.Strings_Count(), 2);
  EXPECT_TRUE(strings.Strings_DeleteStringInfo(7, 1));
  EXPECT_FALSE(strings.Strings_DeleteStringInfo(7, 1));
  EXPECT_EQ(strings.Strings_GetStringByID(7, 1), "");
  EXPECT_EQ(strings.Strings_GetStringByID(7, 4), "label");
  EXPECT_EQ(strings.Strings_Count(), 1);
}

TEST(StringsTable, XmlElementsAreFoundInAnyLetterCase) {
  TObjStrings strings;
  ASSERT_TRUE(strings.Strings_AddString(3, 1, "<Props><msg_normal>Норма</msg_normal><ORG>ООО</ORG></Props>"));
  EXPECT_EQ(strings.Strings_GetStringXMLParamByID(3, "MSG_NORMAL", 1), "Норма");
  EXPECT_EQ(strings.Strings_GetStringXMLParamByID(3, "ORG", 1), "ООО");
  EXPECT_EQ(strings.Strings_GetStringXMLParamByID(3, "MSG_OVER", 1), "");
  EXPECT_EQ(strings.Strings_GetStringXMLParamByID(3, "ORG", 4), "");
  EXPECT_EQ(strings.Strings_GetStringXMLParamByID(4, "ORG", 1), "");
}

TEST(StringsTable, SavesRecordsInKeyOrderInTheKernelCodePage) {
  TObjStrings strings;
  ASSERT_TRUE(strings.Strings_AddString(9, 1, "Да"));
  ASSERT_TRUE(strings.Strings_AddString(2, 100, ""));
  ASSERT_TRUE(strings.Strings_AddString(2, 4, "ab"));
  std::vector<std::uint8_t> ms{0xEE};
  strings.Strings_Save2MS(ms);
  std::vector<std::uint8_t> expected{0xEE};
  for (const auto& rec : {Record(2, 4, {'a', 'b'}), Record(2, 100, {}), Record(9, 1, {0xC4, 0xE0})})
    expected.insert(expected.end(), rec.begin(), rec.end());
  EXPECT_EQ(ms, expected);
  EXPECT_EQ(Record(2, 100, {}).size(), 12u);

  TObjStrings empty;
  std::vector<std::uint8_t> none;
  empty.Strings_Save2MS(none);
  EXPECT_TRUE(none.empty());
}

TEST(StringsTable, SizeCountsTheCapacityAndTheUtf8Bytes) {
  TObjStrings strings;
  EXPECT_EQ(strings.Strings_GetSize(), 2048 * 16);
  ASSERT_TRUE(strings.Strings_AddString(1, 1, "Да"));
  ASSERT_TRUE(strings.Strings_AddString(2, 1, "abc"));
  EXPECT_EQ(strings.Strings_GetSize(), 2048 * 16 + 4 + 3);
  strings.Strings_ClearTable();
  EXPECT_EQ(strings.Strings_Count(), 0);
  EXPECT_EQ(strings.Strings_GetSize(), 2048 * 16);
}

TEST(StringsTable, TheCapacityGrowsInStepsOf256) {
  TObjStrings strings;
  for (std::int32_t id = 1; id <= 2047; ++id) ASSERT_TRUE(strings.Strings_AddString(id, 1, ""));
  EXPECT_EQ(strings.Strings_Capacity(), 2048);
  ASSERT_TRUE(strings.Strings_AddString(3000, 1, ""));
  EXPECT_EQ(strings.Strings_Capacity(), 2048 + 256);
  EXPECT_EQ(strings.Strings_Count(), 2048);
}

}  // namespace
}  // namespace qardoa::krn
