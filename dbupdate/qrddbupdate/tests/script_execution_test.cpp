// Single script execution on real embedded databases, with the test build's own fixes.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"

namespace qardoa::dbup {
namespace {

class ScriptExecutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    {
      test::Attachment A(Db.path());
      for (const char* S : {
               "create table T_FIX_TARGET (I integer)",
               "insert into TEMPLATES (ID_TEMPLATE, TEMPLATE) values (91, '<?xml version=\"1.0\"?><T><A><VALUE>4</VALUE>"
               "</A><B>2</B></T>')",
               "insert into DEV_TYPES_TEMPLATES (TYPE_, SUBTYPE_, TITLE, ID_TEMPLATE) values (159, 9, 'a', 91)",
               "insert into OBJECTS (ID, NUMBER, LABEL, NCNTYPE, NCN) values (6001, 9, 'd', 159, 1)",
               "insert into OBJECTS_PROPERTIES (ID, DATA) values (6001, '<?xml version=\"1.0\"?><P><B>7</B></P>')"})
        A.Execute(S);
      A.Commit();
      Versions = A.Scalar("select count(*) from VERSION_INFO").value_or("");
    }
    test::ClearNotices();
  }
  void TearDown() override { SetNotifyCallback(nullptr); }
  TConnectionArgs Args() const { return {"", Db.path().string(), "", "", "SYSDBA", "pw"}; }
  std::string Scalar(const std::string& Sql) {
    test::Attachment A(Db.path());
    return A.Scalar(Sql).value_or("<null>");
  }
  bool Logged(const std::string& Line) const {
    const std::vector<std::string> Lines = test::NoticeTexts(4);
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }

  test::ScratchDatabase Db;
  TDM1 DM;
  std::string Versions;
};

TEST_F(ScriptExecutionTest, APlainScriptRunsWithoutVersionBookkeeping) {
  EXPECT_TRUE(DM.TryToExecuteSomeScript(Args(), "create table T_SOME (I integer);\ncommit;\ninsert into T_SOME values (5);"));
  EXPECT_EQ(Scalar("select I from T_SOME"), "5");
  EXPECT_EQ(Scalar("select count(*) from VERSION_INFO"), Versions);
  EXPECT_TRUE(Logged("Версия вызывающей программы: 3.8.3"));
  EXPECT_TRUE(Logged("-> Произвольный скрипт применен."));
  EXPECT_TRUE(Logged("-> Применение произвольного скрипта завершено успешно."));
  EXPECT_FALSE(DM.Connected());
  EXPECT_TRUE(DM.UpdatedParamsTemplates.empty());
}

TEST_F(ScriptExecutionTest, MarkedDeviceTypesGetTheirMissingParametersAfterTheScript) {
  EXPECT_TRUE(DM.TryToExecuteSomeScript(Args(), "/*! UPDATE PARAMS 159, 9; */\ncreate table T_MARKED (I integer);"));
  EXPECT_EQ(Scalar("select cast(DATA as varchar(200)) from OBJECTS_PROPERTIES where ID = 6001"),
            "<?xml version=\"1.0\"?><P><A>4</A><B>7</B></P>");

  // A failing script leaves the devices alone.
  ASSERT_TRUE(DM.TryToExecuteSomeScript(Args(), "update OBJECTS_PROPERTIES set DATA = '<?xml version=\"1.0\"?><P/>' "
                                                "where ID = 6001;"));
  EXPECT_FALSE(DM.TryToExecuteSomeScript(Args(), "/*! UPDATE PARAMS 159, 9; */\ncreate table T_MARKED (I integer);"));
  EXPECT_EQ(Scalar("select cast(DATA as varchar(200)) from OBJECTS_PROPERTIES where ID = 6001"),
            "<?xml version=\"1.0\"?><P/>");
  EXPECT_TRUE(Logged("-> Произвольный скрипт НЕ ПРИМЕНЕН."));
  EXPECT_TRUE(Logged("-> Применение произвольного скрипта завершено с ошибками."));
}

TEST_F(ScriptExecutionTest, AFailingSpecialCommandKeepsTheScriptFromRunning) {
  EXPECT_FALSE(DM.TryToExecuteSomeScript(Args(), "/*! UPDATE PARAMS 15x, 9; */\ncreate table T_NOT_RUN (I integer);"));
  EXPECT_EQ(Scalar("select count(*) from rdb$relations where rdb$relation_name = 'T_NOT_RUN'"), "0");
  EXPECT_TRUE(Logged("-> Специальные команды НЕ ПРИМЕНЕНЫ."));
  EXPECT_FALSE(DM.Connected());
}

TEST_F(ScriptExecutionTest, TheLastFixOfTheScriptDecides) {
  const struct {
    const char* Script;
    bool Result;
  } Cases[] = {
      {"/* [patch: TEST_INIT_FAILS] */\n/* [patch: TEST_WRITES] */\nselect 1 from rdb$database;", true},
      {"/* [patch: TEST_WRITES] */\n/* [patch: TEST_INIT_FAILS] */\nselect 1 from rdb$database;", false},
  };
  for (const auto& C : Cases) {
    test::ClearNotices();
    EXPECT_EQ(DM.TryToExecuteSomeScript(Args(), C.Script), C.Result) << C.Script;
  }
  EXPECT_EQ(Scalar("select count(*) from T_FIX_TARGET"), "1") << "the writing fix runs once per database";
}

TEST_F(ScriptExecutionTest, AnUnreachableDatabase) {
  EXPECT_FALSE(DM.TryToExecuteSomeScript({"", "/nowhere/x.fdb", "", "", "SYSDBA", "pw"}, "select 1 from rdb$database;"));
  EXPECT_TRUE(Logged("[ERROR] Ошибка подключения к базе данных"));
  EXPECT_TRUE(Logged("-> Применение произвольного скрипта завершено с ошибками."));
}

}  // namespace
}  // namespace qardoa::dbup
