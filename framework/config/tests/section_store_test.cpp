#include "framework/config/section_store.h"

#include <gtest/gtest.h>

namespace qardoa {
namespace {

const std::string kSectionBom = "\xEF\xBB\xBF";

TSectionStore Parse(const std::string& Text) {
  TSectionStore store;
  store.Load(Text);
  return store;
}

TEST(SectionStoreTest, DropsCommentsEmptyLinesAndLinesBeforeTheFirstHeader) {
  const auto store = Parse(kSectionBom + "orphan=1\r\n; comment\r\n\r\n  [ Main ]  \r\n\tk = v \r\n");
  ASSERT_EQ(store.Sections().size(), 1u);
  EXPECT_EQ(store.Sections()[0].Name, "Main");
  EXPECT_EQ(store.Text(), kSectionBom + "[Main]\nk=v\n\n");
}

TEST(SectionStoreTest, CommentsOnlyFileIsAnEmptyModel) {
  EXPECT_TRUE(Parse("; one\n\n;two\n").Sections().empty());
  EXPECT_EQ(Parse("").Text(), kSectionBom);
}

TEST(SectionStoreTest, RepeatedHeaderIsDroppedWithItsLines) {
  const auto store = Parse("[A]\nk = v\n[a]\nk=w\nextra=1\n[B]\nx=1\n");
  EXPECT_EQ(store.Text(), kSectionBom + "[A]\nk=v\n\n[B]\nx=1\n\n");
}

TEST(SectionStoreTest, EntriesSplitAtTheFirstEqualsSign) {
  struct TRow {
    const char* Line;
    const char* Key;
    const char* Value;
    bool HasValue;
  };
  const TRow rows[] = {
      {"k==v", "k", "=v", true},
      {"k = a=b;c #d [e] \"f\"", "k", "a=b;c #d [e] \"f\"", true},
      {"empty=", "empty", "", true},
      {"plain words", "plain words", "", false},
      {"=v", "", "v", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Line);
    const auto store = Parse(std::string("[S]\n") + row.Line + "\n");
    const TIniEntry* entry = store.Find("S", row.Key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Key, row.Key);
    EXPECT_EQ(entry->Value, row.Value);
    EXPECT_EQ(entry->HasValue, row.HasValue);
  }
}

TEST(SectionStoreTest, BareWordsAreWrittenBackAsTheyWereUntilTheyGetAValue) {
  auto store = Parse("[S]\nplain words\n");
  EXPECT_TRUE(store.ValueExists("s", "PLAIN WORDS"));
  EXPECT_EQ(store.Keys("S"), std::vector<std::string>{"plain words"});
  EXPECT_EQ(store.Text(), kSectionBom + "[S]\nplain words\n\n");
  store.SetValue("S", "Plain Words", "1");
  EXPECT_EQ(store.Text(), kSectionBom + "[S]\nplain words=1\n\n");
}

TEST(SectionStoreTest, NamesCompareWithoutCaseAndKeepTheirFirstCase) {
  auto store = Parse("[Репликатор]\nПапка=/a\n");
  EXPECT_TRUE(store.SectionExists("РЕПЛИКАТОР"));
  EXPECT_TRUE(store.ValueExists("репликатор", "ПАПКА"));
  store.SetValue("РЕПЛИКАТОР", "ПАПКА", "/b");
  store.SetValue("новая", "Ключ", "1");
  EXPECT_EQ(store.Text(), kSectionBom + "[Репликатор]\nПапка=/b\n\n[новая]\nКлюч=1\n\n");
}

TEST(SectionStoreTest, DuplicateKeysStayAndTheFirstIsTheOneUsed) {
  auto store = Parse("[S]\nk=1\nk=2\n");
  EXPECT_EQ(store.Find("S", "K")->Value, "1");
  store.SetValue("S", "k", "3");
  EXPECT_EQ(store.Text(), kSectionBom + "[S]\nk=3\nk=2\n\n");
  EXPECT_TRUE(store.DeleteKey("S", "k"));
  EXPECT_EQ(store.Text(), kSectionBom + "[S]\nk=2\n\n");
  EXPECT_FALSE(store.DeleteKey("S", "missing"));
  EXPECT_FALSE(store.DeleteKey("missing", "k"));
}

TEST(SectionStoreTest, EmptySectionIsKeptAndWrittenBack) {
  const auto store = Parse("[Empty]\n[Full]\na=1");
  EXPECT_TRUE(store.SectionExists("empty"));
  EXPECT_EQ(store.Text(), kSectionBom + "[Empty]\n\n[Full]\na=1\n\n");
}

TEST(SectionStoreTest, FileWithoutByteOrderMarkIsReadAsUtf8) {
  const auto store = Parse("[DB]\nDB_PATH=/var/база.fdb\n");
  EXPECT_EQ(store.Find("DB", "DB_PATH")->Value, "/var/база.fdb");
}

}  // namespace
}  // namespace qardoa
