#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::DataModuleTest;

class GlobalParamsLoad : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module();
    ClearPendingAnswers();
    TakePendingCalls();
  }
  void TearDown() override {
    fDm.reset();
    parCheckResetOnArmMask = true;
    parForbidArmingOutsideSecureTimeZone = false;
    parGsmAnswerTimeout = 180;
    parEnableReact112 = false;
    DataModuleTest::TearDown();
  }
  void Param(int Id, const std::string& Value, const std::string& Label = "") {
    ASSERT_TRUE(fDm->xExecSQL("delete from PR_PARAMS where ID=" + std::to_string(Id), "", "T"));
    if (Value == "<none>") return;
    ASSERT_TRUE(fDm->xExecSQL("insert into PR_PARAMS (ID, LABEL, PARVALUE) values (" + std::to_string(Id) + ", " +
                                  (Label.empty() ? std::string("null") : "'" + Label + "'") + ", '" + Value + "')",
                              "", "T"));
  }
  std::string Load() {
    std::string warnings;
    fDm->xGetAllQardoGlobalParams(warnings, "SetDBConnection");
    EXPECT_FALSE(fDm->xROQuery.Active());
    return warnings;
  }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(GlobalParamsLoad, MissingRowsTakeDefaultsAndFlagsConvertByTheirKind) {
  Param(112, "<none>");
  Param(244, "2");
  Param(104, "<none>");
  parCheckResetOnArmMask = false;
  parForbidArmingOutsideSecureTimeZone = true;
  parGsmAnswerTimeout = 1;
  EXPECT_EQ(Load(), "");
  EXPECT_TRUE(parCheckResetOnArmMask.load());
  EXPECT_FALSE(parForbidArmingOutsideSecureTimeZone.load());
  EXPECT_EQ(parGsmAnswerTimeout.load(), 180);
  Param(112, "0");
  Load();
  EXPECT_FALSE(parCheckResetOnArmMask.load());
}

TEST_F(GlobalParamsLoad, BadValuesGiveAWarningLineEach) {
  struct TCase {
    std::string Value, Label, Line;
  } cases[] = {
      {"abc", "L104", "  - Для параметра \"L104\" значение \"abc\" является некорретным, вместо него взято значение "
                      "по умолчанию \"180\""},
      {"", "L104", "  - Для параметра \"L104\" значение \"<NULL>\" является некорретным, вместо него взято "
                   "значение по умолчанию \"180\""},
      {"x", "", "  - Для параметра \"<id=104>\" значение \"x\" является некорретным, вместо него взято значение "
                "по умолчанию \"180\""},
  };
  for (const TCase& c : cases) {
    Param(104, c.Value, c.Label);
    parGsmAnswerTimeout = 1;
    EXPECT_EQ(Load(), c.Line);
    EXPECT_EQ(parGsmAnswerTimeout.load(), 180);
  }
  Param(93, "x", "Задержка");
  Param(594, "", "Пароль");
  const std::string two = Load();
  EXPECT_THAT(two, HasSubstr("значение \"x\""));
  EXPECT_THAT(two, HasSubstr(";\r\n"));
}

TEST_F(GlobalParamsLoad, Parameter586SetsTheEmergencySwitch) {
  Param(586, "1");
  Load();
  EXPECT_TRUE(parEnableReact112.load());
  Param(586, "<none>");
  Load();
  EXPECT_FALSE(parEnableReact112.load());
}

TEST_F(GlobalParamsLoad, TacticsTakeTheLastObjectOfEachNumber) {
  const char* rows[] = {"(1001, 243, 1)", "(1002, 243, 2)", "(1003, 243, 2)", "(1004, 243, 7)"};
  for (const char* row : rows)
    ASSERT_TRUE(fDm->xExecSQL(std::string("insert into OBJECTS (ID, NCNTYPE, NCN) values ") + row, "", "T"));
  TacticArmWithDelayId = -1;
  EXPECT_TRUE(fDm->xInitTacticsParams("SetDBConnection"));
  EXPECT_EQ(TacticArmAtOnceId.load(), 1001);
  EXPECT_EQ(TacticArmAfterExitId.load(), 1003);
  EXPECT_EQ(TacticArmWithDelayId.load(), -1);
  EXPECT_FALSE(fDm->xROQuery.Active());
}

}  // namespace
}  // namespace qardoa::krn
