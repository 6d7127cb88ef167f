// The script engine on real embedded databases: its statement set, its transactions, its
// progress, and the whole creation script.
#include "dbupdate/qrddbupdate/script_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/embedded_scripts.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"
#include "framework/database/tests/firebird_test_db.h"

namespace qardoa::dbup {
namespace {

class ScriptRunnerTest : public ::testing::Test {
 protected:
  std::int64_t Count(const std::string& Table) {
    TFbTransaction Tr = Db.StartTransaction();
    return Tr.Open("select count(*) from " + Table).Field(0).AsInt64();
  }
  qardoa::test::TTestDatabase Fresh;
  TFbAttachment Db = Fresh.Open();
  TFbTransaction Tr;
  TFDScript Script{Db, Tr};
};

TEST_F(ScriptRunnerTest, RunsTheStatementSetOfTheScriptsAndReportsProgress) {
  const std::string Text =
      "SET SQL DIALECT 3;\nSET NAMES WIN1251;\ncreate table T (I integer, S varchar(10));\ncommit;\n"
      "SET TRANSACTION;\ninsert into T values (1, 'Один');\nCOMMIT WORK;\ninsert into T values (2, 'x');";
  std::vector<double> Shares;
  Script.OnProgress = [&](std::int64_t Total, double Pct10) {
    EXPECT_EQ(Total, static_cast<std::int64_t>(Text.size()));
    Shares.push_back(Pct10);
  };
  Script.ExecuteScript(Text);
  EXPECT_EQ(Script.CharacterSet, "WIN1251");
  ASSERT_EQ(Shares.size(), 8u);  // one per statement
  EXPECT_TRUE(std::is_sorted(Shares.begin(), Shares.end()));
  EXPECT_DOUBLE_EQ(Shares.back(), 1000.0);
  // Without automatic stop the last insert waits in the open transaction.
  EXPECT_TRUE(Tr.Active());
  EXPECT_EQ(Count("T"), 1);
  Tr.Commit();
  EXPECT_EQ(Count("T"), 2);
}

TEST_F(ScriptRunnerTest, StopsAtTheFirstError) {
  const struct {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"SET SQL DIALECT 1;", "Unsupported SQL dialect 1"},
      {"SET NAMES;", "SET NAMES without a character set"},
      {"SET TRANSACTION READ ONLY;", "SET TRANSACTION with options is not supported"},
  };
  for (const auto& C : Cases) {
    try {
      Script.ExecuteScript(C.Text);
      ADD_FAILURE() << C.Text;
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
  }
  Script.TxOptions.AutoStart = false;
  EXPECT_THROW(Script.ExecuteScript("create table T (I integer);"), EFirebirdException);
}

TEST_F(ScriptRunnerTest, AutomaticStopCommitsOrRollsBack) {
  Script.TxOptions = {.AutoStart = true, .AutoCommit = false, .AutoStop = true};
  Script.ExecuteScript("create table T (I integer);commit;insert into T values (1);");
  EXPECT_FALSE(Tr.Active());
  EXPECT_EQ(Count("T"), 1);
  EXPECT_THROW(Script.ExecuteScript("insert into T values (2);insert into T values ('x');"),
               EFirebirdException);
  EXPECT_FALSE(Tr.Active());
  EXPECT_EQ(Count("T"), 1);
}

TEST_F(ScriptRunnerTest, CreatesADatabase) {
  const std::string Path = Fresh.Folder().File("created.fdb");
  TFbAttachment None;
  TFbTransaction NoneTr;
  TFDScript Creator(None, NoneTr);
  Creator.TxOptions.AutoStop = true;
  Creator.ExecuteScript("CREATE DATABASE '" + Path +
                        "' USER 'SYSDBA' PASSWORD 'pw' DEFAULT CHARACTER SET WIN1251;\n"
                        "create table T (I integer);");
  EXPECT_TRUE(None.Connected());
  None.Close();
  EXPECT_TRUE(std::filesystem::exists(Path));
  TFbConnectParams Params = Fresh.Params();
  Params.Database = Path;
  TFbAttachment Created = TFbAttachment::Open(Params);
  EXPECT_EQ(Created.StartTransaction().Open("select count(*) from T").Field(0).AsInt64(), 0);
}

// The whole creation script through the data module gives the database the tools make.
TEST(CreationScript, BuildsTheSameDatabaseAsTheTools) {
  SetNotifyCallback(&test::RecordNotice);
  test::ClearNotices();
  qardoa::test::TTestDatabase Fresh;
  TDM1 DM;
  std::string Error;
  ASSERT_TRUE(DM.ConnectDB({"", Fresh.Path(), "", "", "SYSDBA", "pw"}, Error)) << Error;
  DM.FDoSendProgress = true;
  EXPECT_TRUE(DM.ExecuteFDScript(LoadScriptText("ms_3_8_3")));
  DM.FDoSendProgress = false;
  DM.DisconnectDB();

  std::vector<test::TNotice> Splashes;
  for (const test::TNotice& N : test::Notices())
    if (N.EventType == 1) Splashes.push_back(N);
  ASSERT_FALSE(Splashes.empty());
  EXPECT_EQ(Splashes.back(), (test::TNotice{1, 10000, 12, "Применение главного скрипта БД "}));
  SetNotifyCallback(nullptr);

  const std::string Counts =
      "select (select count(*) from rdb$relations where rdb$system_flag = 0) || ' ' || "
      "(select count(*) from rdb$procedures where rdb$system_flag = 0) || ' ' || "
      "(select count(*) from rdb$triggers where rdb$system_flag = 0) || ' ' || "
      "(select count(*) from rdb$generators where rdb$system_flag = 0) || ' ' || "
      "(select count(*) from rdb$indices where rdb$system_flag = 0) || ' ' || "
      "(select count(*) from version_info) || ' ' || "
      "(select label from objects where id = 2) from rdb$database";
  test::Attachment Ours(Fresh.Path());
  test::Attachment Theirs(test::TemplateDatabase());
  const auto Mine = Ours.Scalar(Counts);
  EXPECT_EQ(Mine, Theirs.Scalar(Counts));
  ASSERT_TRUE(Mine.has_value());
  EXPECT_NE(Mine->find(" 1102 "), std::string::npos) << *Mine;
}

}  // namespace
}  // namespace qardoa::dbup
