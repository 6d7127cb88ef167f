// Special comments of update scripts on real embedded databases.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"

namespace qardoa::dbup {
namespace {

class SpecialCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    {
      test::Attachment A(Db.path());
      for (const char* S : {
               "insert into TEMPLATES (ID_TEMPLATE, TEMPLATE) values (77, '<?xml version=\"1.0\"?><T><A><VALUE>1</VALUE></A>"
               "<B>2</B><C><X>x</X><VALUE>3</VALUE></C></T>')",
               "insert into DEV_TYPES_TEMPLATES (TYPE_, SUBTYPE_, TITLE, ID_TEMPLATE) values (9001, 1, 'a', 77)",
               "insert into DEV_TYPES_TEMPLATES (TYPE_, SUBTYPE_, TITLE, ID_TEMPLATE) values (9001, 2, 'b', 77)",
               "insert into DEV_TYPES_TEMPLATES (TYPE_, SUBTYPE_, TITLE, ID_TEMPLATE) values (9002, 1, 'c', 78)",
               "insert into OBJECTS (ID, NUMBER, LABEL, NCNTYPE, NCN) values (5001, 411, 'd1', 157, 1)",
               "insert into OBJECTS (ID, NUMBER, LABEL, NCNTYPE, NCN) values (5002, 411, 'd2', 157, 2)",
               "insert into OBJECTS (ID, NUMBER, LABEL, NCNTYPE, NCN) values (5003, 2, 'd3', 9001, 3)",
               "insert into OBJECTS_PROPERTIES (ID, DATA) values (5001, '<?xml version=\"1.0\"?><P><OPS><X>1</X></OPS></P>')",
               "insert into OBJECTS_PROPERTIES (ID, DATA) values (5002, '<?xml version=\"1.0\"?><P><OPS><CHECK_TIME>5</CHECK_TIME></OPS></P>')",
               "insert into OBJECTS_PROPERTIES (ID, DATA) values (5003, '<?xml version=\"1.0\"?><P><B>9</B></P>')",
               "create table T_SC (I integer)"})
        A.Execute(S);
      A.Commit();
    }
    std::string Error;
    ASSERT_TRUE(DM.ConnectDB({"", Db.path().string(), "", "", "SYSDBA", "pw"}, Error)) << Error;
    test::ClearNotices();
  }
  void TearDown() override { SetNotifyCallback(nullptr); }
  std::string Data(int Id) {
    return DM.GetStringValueTemplateFunc("select DATA from OBJECTS_PROPERTIES where ID = " + std::to_string(Id));
  }
  bool Logged(const std::string& Line) const {
    const std::vector<std::string> Lines = test::NoticeTexts(4);
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }

  test::ScratchDatabase Db;
  TDM1 DM;
};

TEST_F(SpecialCommandsTest, DecorationsAreNoOpsAndTypesAreMarkedOncePerTemplate) {
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore("/*!!!!!*/\n/*!*/\nselect 1 from rdb$database;"));
  EXPECT_TRUE(DM.UpdatedParamsTemplates.empty());
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore(
      "/*! update params 9001, 1;*/\n/*! UPDATE PARAMS 9001, 2;\r\n*/\n/*! UPDATE PARAMS 9002 , 1 ; */"));
  ASSERT_EQ(DM.UpdatedParamsTemplates.size(), 2u);
  EXPECT_EQ(DM.UpdatedParamsTemplates[0].TemplateId, 77);
  EXPECT_EQ(DM.UpdatedParamsTemplates[0].SubType, 1);
  EXPECT_EQ(DM.UpdatedParamsTemplates[1].TemplateId, 78);
  EXPECT_FALSE(DM.UpdatedParamsTemplates[0].Pending);
  EXPECT_TRUE(Logged("Применяем специальные команды для обновления..."));
  EXPECT_TRUE(Logged("-> Специальные команды применены."));

  test::ClearNotices();
  EXPECT_FALSE(DM.ExecuteSpecialCommandBefore("/*! UPDATE PARAMS 9x01, 1;*/"));
  EXPECT_TRUE(Logged("[EXCEPTION] TCommonData.ExecuteCommand_0: '9X01' is not a valid integer value"));
  EXPECT_TRUE(Logged("-> Специальные команды НЕ ПРИМЕНЕНЫ."));
}

TEST_F(SpecialCommandsTest, ColumnsAreAddedOnlyWhenMissing) {
  const std::string Command = "/*! UPDATE PARAMS :ADD-T_SC-C_NEW-INTEGER-7-;ADD-T_SC-C_TWO-VARCHAR(5)-; */";
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore(Command));
  EXPECT_TRUE(DM.ExecuteSQLStatement("insert into T_SC (I) values (1)"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select C_NEW from T_SC"), 7);
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select count(C_TWO) from T_SC"), 0);
  test::ClearNotices();
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore(Command));
  EXPECT_FALSE(test::AnyNoticeContains("[EXCEPTION]"));

  // DROP takes away a column that is there and leaves an absent one alone.
  const std::string Drop = "/*! UPDATE PARAMS :DROP-T_SC-C_NEW-INTEGER-;DROP-T_SC-C_GONE-INTEGER-; */";
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore(Drop));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select count(*) from rdb$relation_fields where rdb$relation_name = 'T_SC' "
                                       "and rdb$field_name = 'C_NEW'"),
            0);
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select count(C_TWO) from T_SC"), 0);
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore(Drop));
  EXPECT_FALSE(test::AnyNoticeContains("[EXCEPTION]"));
}

TEST_F(SpecialCommandsTest, CheckTimeGoesBeforeOpsWhereItIsMissing) {
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore("/*! UPDATE PARAMS #157-411-0;  */"));
  EXPECT_EQ(Data(5001), "<?xml version=\"1.0\"?><P><OPS><X>1</X>    <CHECK_TIME>0</CHECK_TIME></OPS></P>");
  EXPECT_EQ(Data(5002), "<?xml version=\"1.0\"?><P><OPS><CHECK_TIME>5</CHECK_TIME></OPS></P>");
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore("/*! UPDATE PARAMS #157-x-0;  */"));
}

TEST_F(SpecialCommandsTest, ApplicationObjectsAreMadeOnce) {
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore("/*?144;77@ _win1251'<?xml version=\"1.0\"?><APP>Ядро</APP>'*/"));
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select LABEL from OBJECTS where NCNTYPE = 144 and NCN = 77"),
            "Служба обновления");
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select op.DATA from OBJECTS o join OBJECTS_PROPERTIES op on op.ID = o.ID "
                                          "where o.NCNTYPE = 144 and o.NCN = 77"),
            "<?xml version=\"1.0\"?><APP>Ядро</APP>");
  test::Attachment A(Db.path());
  EXPECT_EQ(A.Scalar("select cast(substring(op.DATA from 27 for 3) as varchar(3)) from OBJECTS o join "
                     "OBJECTS_PROPERTIES op on op.ID = o.ID where o.NCNTYPE = 144 and o.NCN = 77"),
            std::optional<std::string>("\xDF\xE4\xF0")) << "stored in Windows-1251";
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore("/*?144;77@ _win1251'<?xml version=\"1.0\"?><APP>Другое</APP>'*/"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select count(*) from OBJECTS where NCNTYPE = 144 and NCN = 77"), 1);
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select op.DATA from OBJECTS o join OBJECTS_PROPERTIES op on op.ID = o.ID "
                                          "where o.NCNTYPE = 144 and o.NCN = 77"),
            "<?xml version=\"1.0\"?><APP>Ядро</APP>");
}

TEST_F(SpecialCommandsTest, GuardedStatementsRunOnlyWhenNothingHolds) {
  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore("/*%TBL_T_SC,@DROP TABLE T_SC;*/"));
  EXPECT_TRUE(Logged("Таблица T_SC  найдена"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select count(*) from T_SC"), 0);

  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore("/*%FLD_I,@ALTER TABLE T_SC ADD I INTEGER DEFAULT -1;*/"));
  EXPECT_TRUE(Logged("Поле I в таблице T_SC  найдено"));

  EXPECT_TRUE(DM.ExecuteSpecialCommandBefore(
      "/*%GEN_GEN_SC,TBL_T_SC2,@CREATE TABLE T_SC2 (K INTEGER);*/"));
  EXPECT_TRUE(Logged("Таблица T_SC2 не найдена"));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select count(*) from T_SC2"), 0);

  EXPECT_FALSE(DM.ExecuteSpecialCommandBefore("/*%TBL_NOPE,@CREATE TABLE (broken;*/"));
  EXPECT_TRUE(test::AnyNoticeContains("[EXCEPTION] TCommonData.WriteToScript (sql: CREATE TABLE (broken;): "));
  EXPECT_FALSE(DM.ExecuteSpecialCommandBefore("/*%TBL_NOPE no at sign*/"));
}

TEST_F(SpecialCommandsTest, MarkedTypesGetTheirTemplatesMissingParameters) {
  DM.UpdatedParamsTemplates.push_back({77, 9001, 1, true});
  DM.ExecuteSpecialCommandAfter();
  EXPECT_TRUE(Logged("Пожалуйста подождите. Выполняются специальные команды для обновления..."));
  EXPECT_EQ(Data(5003), "<?xml version=\"1.0\"?><P><C>3</C><A>1</A><B>9</B></P>");
  test::ClearNotices();
  DM.updateParamsForDevice(9002, 1);
  EXPECT_TRUE(Logged("[EXCEPTION] TCommonData.UpdateParamsForDevice: Пустой шаблон параметров для устройста! "
                     "Тип: 9002. Подтип: 1."));
}

}  // namespace
}  // namespace qardoa::dbup
