// The version and attachment questions on real embedded databases.
#include <gtest/gtest.h>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"
#include "framework/text/regex.h"

namespace qardoa::dbup {
namespace {

class VersionQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    test::ClearNotices();
  }
  void TearDown() override { SetNotifyCallback(nullptr); }
  TConnectionArgs Args() const { return {"", Db.path().string(), "", "", "SYSDBA", "pw"}; }
  // Runs statements on a connection of the test's own, committed.
  void Run(std::initializer_list<std::string> Statements) {
    test::Attachment A(Db.path());
    for (const std::string& S : Statements) A.Execute(S);
    A.Commit();
  }
  std::pair<bool, std::int32_t> Version(const std::string& Text) {
    std::int32_t Value = 77;
    const bool Ok = DM.TryToVersionDB(Args(), Text, Value);
    return {Ok, Value};
  }

  test::ScratchDatabase Db;
  TDM1 DM;
};

TEST_F(VersionQueriesTest, TheUpdateNumberOfTheHighestVersionNotAboveTheGivenOne) {
  Run({"delete from version_info",
       "insert into version_info (vernumber, vmajor, vminor, vrelease) values (900, 3, 7, 1)",
       "insert into version_info (vernumber, vmajor, vminor, vrelease) values (950, 3, 7, 1)",
       "insert into version_info (vernumber, vmajor, vminor, vrelease) values (1100, 3, 8, 0)"});
  const struct {
    const char* Version;
    bool Ok;
    std::int32_t Number;
  } Cases[] = {
      {"3.7.1", true, 950}, {"3.7.9", true, 950}, {"3.8.0", true, 1100},
      {"4.0.0", true, 1100}, {"3.7.0", false, -1}, {"", false, -1},
  };
  for (const auto& C : Cases) EXPECT_EQ(Version(C.Version), std::make_pair(C.Ok, C.Number)) << C.Version;
  EXPECT_FALSE(DM.Connected());
  EXPECT_TRUE(test::AnyNoticeContains("Запрос версии БД"));
}

TEST_F(VersionQueriesTest, TheShippedDatabaseIsAtItsLastUpdate) {
  EXPECT_EQ(Version("3.8.3"), std::make_pair(true, 1203));
  EXPECT_EQ(Version("3.8.2"), std::make_pair(true, 1189));
}

TEST_F(VersionQueriesTest, WithoutVersionColumnsTheHighestNumberWhateverIsAsked) {
  Run({"delete from version_info where vernumber > 1000",
       "alter table version_info drop vmajor"});
  EXPECT_EQ(Version("3.7.0"), std::make_pair(true, 1000));
  EXPECT_EQ(Version("9.9.9"), std::make_pair(true, 1000));
}

TEST_F(VersionQueriesTest, WithoutTheTableMinusTwo) {
  Run({"drop table version_info"});
  EXPECT_EQ(Version("3.8.3"), std::make_pair(true, -2));
}

TEST_F(VersionQueriesTest, AFailedConnectionLeavesTheValueAlone) {
  std::int32_t Value = 77;
  EXPECT_FALSE(DM.TryToVersionDB({"", "/nowhere/x.fdb", "", "", "SYSDBA", "pw"}, "3.8.3", Value));
  EXPECT_EQ(Value, 77);
  const std::vector<std::string> Lines = test::NoticeTexts(4);
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(Lines.back().rfind("[ERROR] Ошибка подключения к базе данных\"Error:  \"", 0), 0u) << Lines.back();
  EXPECT_EQ(Lines.back().back(), '"');
  EXPECT_TRUE(DM.ConnectionParams().empty());
}

TEST_F(VersionQueriesTest, AttachmentsListOtherConnectionsOnly) {
  std::vector<std::string> List{"left over"};
  EXPECT_TRUE(DM.TryToGetAttachments(Args(), false, List));
  EXPECT_TRUE(List.empty());
  EXPECT_TRUE(test::AnyNoticeContains("Запрос списка подключений БД"));

  test::Attachment Other(Db.path());
  EXPECT_TRUE(DM.TryToGetAttachments(Args(), false, List));
  ASSERT_EQ(List.size(), 1u);
  const TRegex Line(
      R"(^[0-9A-F]{8,} ; \d\d\.\d\d\.\d\d [0-2]\d:[0-5]\d:[0-5]\d ; \d+ ; \d+ ; [^;]* ; [^;]* ; [^;]*$)");
  EXPECT_TRUE(Line.IsMatch(List[0])) << List[0];

  // The other connection waits for nothing: it is idle.
  EXPECT_TRUE(DM.TryToGetAttachments(Args(), true, List));
  EXPECT_TRUE(List.empty());
}

TEST_F(VersionQueriesTest, AttachmentIdsAreZeroPaddedUpperCaseHex) {
  EXPECT_EQ(TDM1::AttachmentIdText(0x1A4), "000001A4");
  EXPECT_EQ(TDM1::AttachmentIdText(0x123456789A), "123456789A");
}

TEST_F(VersionQueriesTest, AFailedConnectionGivesAnEmptyList) {
  std::vector<std::string> List{"left over"};
  EXPECT_FALSE(DM.TryToGetAttachments({"", "/nowhere/x.fdb", "", "", "SYSDBA", "pw"}, false, List));
  EXPECT_TRUE(List.empty());
  EXPECT_TRUE(test::AnyNoticeContains("[ERROR] Ошибка подключения к базе данных\"Error:  \""));
}

}  // namespace
}  // namespace qardoa::dbup
