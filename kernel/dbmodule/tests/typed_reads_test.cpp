#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::CountOf;
using testing::DataModuleTest;
using testing::MainLogText;

class TypedReads : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module();
    ASSERT_TRUE(fDm->xExecSQL("insert into LABELS (ID, LABEL) values (11, 'один')", "", "T"));
    ASSERT_TRUE(fDm->xExecSQL("insert into LABELS (ID, LABEL) values (12, 'два')", "", "T"));
  }
  std::unique_ptr<TDM_44> fDm;
};

TEST_F(TypedReads, IntegerMember) {
  bool raised = true;
  EXPECT_EQ(fDm->xGetIntValueTemplateFunc("select count(*) from LABELS where ID < 0", "F", raised,
                                          "Caller"),
            0);
  EXPECT_FALSE(raised);
  EXPECT_EQ(fDm->xGetIntValueTemplateFunc("select ID from LABELS where ID = 99", "F", raised,
                                          "Caller"),
            -1);
  EXPECT_FALSE(raised);
  EXPECT_EQ(fDm->xGetIntValueTemplateFunc("select max(ID) from LABELS", "F", "Caller"), 12);
  const std::string before = MainLogText("err");
  EXPECT_EQ(fDm->xGetIntValueTemplateFunc("select nonsense", "F", raised, "A;B"), -1);
  EXPECT_TRUE(raised);
  const std::string err = MainLogText("err").substr(before.size());
  EXPECT_EQ(CountOf(err, "Трэд(mdm) Функция(TDM_44.xGetIntValueTemplateFunc)  Ошибка:"), 1);
  EXPECT_THAT(err, HasSubstr("\r\nВызовы:A;B"));
  EXPECT_FALSE(fDm->tmpl.Active());  // the clean-up committed
}

TEST_F(TypedReads, TextAndDateMembers) {
  bool raised = true;
  EXPECT_EQ(fDm->xGetStringValueTemplateFunc("select LABEL from LABELS where ID = 99", "F", raised,
                                             "C"),
            "");
  EXPECT_FALSE(raised);
  EXPECT_EQ(fDm->xGetLabelsLabel(11, "C"), "один");
  EXPECT_EQ(fDm->xGetDateTimeValueTemplateFunc("select cast(null as timestamp) from rdb$database",
                                               "F", "C"),
            0);
  const TDateTime server = fDm->xGetServerTime("T", "C");
  EXPECT_LT(std::fabs(server - Now()), 1.0 / 24);
}

TEST_F(TypedReads, ServerTimeWithoutTheProcedureIsLocalTime) {
  ASSERT_TRUE(fDm->xExecSQL("drop procedure GETTIMESERVER", "", "T"));
  const std::string before = MainLogText("err");
  const TDateTime local = fDm->xGetServerTime("T", "C");
  EXPECT_LT(std::fabs(local - Now()), 1.0 / 86400 * 5);
  EXPECT_THAT(MainLogText("err").substr(before.size()),
              HasSubstr("Трэд(mdm) Функция(TDM_44.xGetDateTimeValueTemplateFunc)  Ошибка:"));
}

TEST_F(TypedReads, ListMembers) {
  std::vector<std::string> lst{"old"};
  const std::string sql = "select ID, LABEL, ID + 1 from LABELS order by ID";
  EXPECT_TRUE(fDm->xGetAllStrValuesTemplateFunc2List(sql, lst, "F", "C"));
  EXPECT_THAT(lst, ElementsAre("11", "один", "12"));
  EXPECT_TRUE(fDm->xGetStrValuesTemplateFunc2List(sql, lst, "F", "C"));
  EXPECT_THAT(lst, ElementsAre("11", "12"));
  EXPECT_FALSE(fDm->xGetStrValuesTemplateFunc2List("select bad", lst, "Lister", "C"));
  EXPECT_THAT(MainLogText("err"), HasSubstr("mdm.Lister(select bad)"));
}

TEST_F(TypedReads, SeveralIntegers) {
  std::int32_t par2 = 55;
  std::int32_t par3 = 0;
  std::int32_t par4 = 0;
  const std::string before = MainLogText("err");
  EXPECT_EQ(fDm->xGet2IntValuesTemplateFunc("select ID from LABELS where ID = 11", par2, "F", "C"),
            11);
  EXPECT_EQ(par2, 55);
  EXPECT_THAT(MainLogText("err").substr(before.size()),
              HasSubstr("Трэд(mdm) Функция(TDM_44.xGet2IntValuesTemplateFunc)  Ошибка:"));
  EXPECT_EQ(fDm->xGet3IntValuesTemplateFunc("select 1, 2, 3 from rdb$database", par2, par3, "F",
                                            "C"),
            1);
  EXPECT_EQ(par3, 3);
  EXPECT_EQ(fDm->xGet4IntValuesTemplateFunc("select 1, 2, 3 from rdb$database", par2, par3, par4,
                                            "F", "C"),
            -1);
  std::string s1;
  EXPECT_EQ(fDm->xGet1Int1StrValuesTemplateFunc("select ID, LABEL from LABELS where ID = 12", s1,
                                                "F", "C"),
            12);
  EXPECT_EQ(s1, "два");
}

TEST_F(TypedReads, WritingMembers) {
  EXPECT_TRUE(fDm->xExecSQLwithRead("update LABELS set LABEL = 'x' where ID = 11", "", "C"));
  EXPECT_TRUE(fDm->xExecSQL_ByNewParam("update LABELS set LABEL = 'y' where ID = 12", "", "C"));
  EXPECT_EQ(fDm->xGetStringValueTemplateFunc("select LABEL from LABELS where ID = 12", "F", "C"),
            "y");
  EXPECT_FALSE(fDm->xExecSQL("update NOWHERE set A = 1", "", "C"));
  EXPECT_THAT(MainLogText("err"),
              HasSubstr("Трэд(mdm) Функция(TDM_44.Exec_SQL(xSTAQuery, SQL=update NOWHERE set A = 1)"));
  fDm->offline = true;
  EXPECT_EQ(fDm->xGetIntValueTemplateFunc("select 1 from rdb$database", "F", "C"), -1);
  EXPECT_FALSE(fDm->xExecSQL("update LABELS set LABEL = 'z'", "", "C"));
}

}  // namespace
}  // namespace qardoa::krn
