// How SQL text of the library reaches a real embedded database: whole scripts, single
// statements and single values.
#include <gtest/gtest.h>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"

namespace qardoa::dbup {
namespace {

class ScriptOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    SetDebugFlag(false);
    std::string Error;
    ASSERT_TRUE(DM.ConnectDB({"", Db.path().string(), "", "", "SYSDBA", "pw"}, Error)) << Error;
    test::ClearNotices();
  }
  void TearDown() override {
    EXPECT_FALSE(DM.TransactionW.Active());
    SetNotifyCallback(nullptr);
    SetDebugFlag(false);
  }
  std::vector<std::string> Exceptions() const {
    std::vector<std::string> Lines;
    for (const std::string& L : test::NoticeTexts(4))
      if (L.rfind("[EXCEPTION] ", 0) == 0) Lines.push_back(L);
    return Lines;
  }

  test::ScratchDatabase Db;
  TDM1 DM;
};

TEST_F(ScriptOperationsTest, AProcedureBetweenSetTermRuns) {
  SetDebugFlag(true);
  EXPECT_TRUE(DM.ExecuteFDScript(
      "/* [version:3.8.3] */\r\nSET TERM ^ ;\r\n"
      "CREATE PROCEDURE P_FORTY_TWO RETURNS (R INTEGER) AS BEGIN R = 42; SUSPEND; END^\r\n"
      "SET TERM ; ^\r\n"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select R from P_FORTY_TWO"), 42);
  EXPECT_EQ(test::NoticeTexts(4).back(), "[DEBUG]   Запуска скрипта выравнивания кодировки: UTF8");
}

TEST_F(ScriptOperationsTest, ReconnectMarkersGoInAnyLetterCase) {
  EXPECT_TRUE(DM.ExecuteFDScript(
      "create table T_A (I integer);\nCOMMIT WORK;\nreconnect;\ninsert into T_A values (1);\n"
      "ReConnect;RECONNECT;\ninsert into T_A values (2);\nrEcOnNeCt;"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select count(*) from T_A"), 2);
  EXPECT_TRUE(Exceptions().empty());
}

TEST_F(ScriptOperationsTest, AFailureKeepsWhatWasCommittedAndRollsBackTheRest) {
  const std::string Script =
      "create table T_B (I integer);\ncommit work;\ninsert into T_B values (1);\nCOMMIT WORK;\n"
      "insert into T_B values (2);\ninsert into NO_SUCH_TABLE values (3);\ninsert into T_B values (4);";
  EXPECT_FALSE(DM.ExecuteFDScript(Script));
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select list(I) from T_B"), "1");
  const std::vector<std::string> Lines = Exceptions();
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("[EXCEPTION] TCommonData.ExecuteFDScript: \nerror: ", 0), 0u) << Lines[0];
  EXPECT_NE(Lines[0].find("NO_SUCH_TABLE"), std::string::npos);
  const std::string Tail = "\nmessage: " + Script;
  EXPECT_EQ(Lines[0].substr(Lines[0].size() - Tail.size()), Tail);
}

TEST_F(ScriptOperationsTest, AMalformedScriptRunsNothing) {
  for (const char* Script : {"create table T_C (I integer);\ninsert into T_C values ('x);",
                             "create table T_C (I integer);\n/* open comment"}) {
    test::ClearNotices();
    EXPECT_FALSE(DM.ExecuteFDScript(Script)) << Script;
    EXPECT_EQ(DM.GetIntValueTemplateFunc(
                  "select count(*) from rdb$relations where rdb$relation_name = 'T_C'"),
              0);
    EXPECT_EQ(Exceptions().size(), 1u) << Script;
  }
}

TEST_F(ScriptOperationsTest, AnEarlierScriptErrorFailsTheScriptAndRollsItBack) {
  EXPECT_TRUE(DM.ExecuteFDScript("create table T_D (I integer);"));
  DM.FScriptError = true;
  EXPECT_FALSE(DM.ExecuteFDScript("insert into T_D values (1);"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select count(*) from T_D"), 0);
}

TEST_F(ScriptOperationsTest, WriteToScriptRunsOneStatement) {
  EXPECT_TRUE(DM.WriteToScript("create table T_E (I integer)\r\n  "));
  EXPECT_TRUE(DM.WriteToScript("insert into T_E values (5);"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select I from T_E"), 5);
  EXPECT_FALSE(DM.WriteToScript(" \r\n"));
  EXPECT_FALSE(DM.WriteToScript(""));
  EXPECT_TRUE(test::Notices().empty());

  EXPECT_FALSE(DM.WriteToScript("insert into NO_SUCH_TABLE values (1)\n"));
  const std::vector<std::string> Lines = Exceptions();
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind(
                "[EXCEPTION] TCommonData.WriteToScript (sql: insert into NO_SUCH_TABLE values (1); ): ", 0),
            0u)
      << Lines[0];
}

TEST_F(ScriptOperationsTest, StatementsAndSingleValues) {
  EXPECT_TRUE(DM.ExecuteSQLStatement("create table T_F (I integer, S varchar(20))"));
  EXPECT_TRUE(DM.ExecuteSQLStatement("insert into T_F values (7, 'Семь')"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select I from T_F"), 7);
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select S from T_F"), "Семь");
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select I from T_F where I = 0"), -1);
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select S from T_F where I = 0"), "");
  EXPECT_TRUE(Exceptions().empty());

  EXPECT_FALSE(DM.ExecuteSQLStatement("insert into NO_SUCH_TABLE values (1)"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select X from NO_SUCH_TABLE"), -1);
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select X from NO_SUCH_TABLE"), "");
  const std::vector<std::string> Lines = Exceptions();
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0].rfind("[EXCEPTION] TCommonData.ExecuteSQLStatement: ", 0), 0u);
  EXPECT_EQ(Lines[1].rfind("[EXCEPTION] TCommonData.GetIntValueTemplateFunc: ", 0), 0u);
  EXPECT_EQ(Lines[2].rfind("[EXCEPTION] TCommonData.GetStringValueTemplateFunc: ", 0), 0u);
}

TEST(GetSpecValueFromScript, ReadsBracketTags) {
  const std::string Script =
      "/* [version: 3.8.1] */\n/* [comment: x] */\n/* [patch: CHECKTIME] */\n/* [patch:NEWMRR] */\n"
      "/* [open: never closed */";
  const struct {
    const char* Tag;
    const char* After;
    const char* Value;
  } Cases[] = {
      {"[comment:", "", " x"},
      {"[version:", "", " 3.8.1"},
      {"[patch:", "", " CHECKTIME"},
      {"[patch:", " CHECKTIME", "NEWMRR"},
      {"[patch:", "NEWMRR", "none"},
      {"[open:", "", "none"},
      {"[strategy:", "", "none"},
      {"[comment:", "not in the script", " x"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(TDM1::GetSpecValueFromScript(Script, C.Tag, "none", C.After), C.Value)
        << C.Tag << " after " << C.After;
}

}  // namespace
}  // namespace qardoa::dbup
