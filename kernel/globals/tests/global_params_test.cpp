#include "kernel/globals/global_params.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "framework/database/firebird_client.h"
#include "framework/database/tests/firebird_test_db.h"
#include "framework/testing/test_paths.h"
#include "kernel/globals/date_number_formats.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;

// PR_PARAMS as the creation script of the schema defines it.
std::string PrParamsDdl() {
  std::ifstream in(qardoa::test::SourcePath("dbupdate/scripts/ms_3_8_3.sql"),
                   std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t start = script.find("CREATE TABLE PR_PARAMS (");
  const std::size_t end = script.find(");", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  return script.substr(start, end + 1 - start);
}

const TGlobalParamDef& Def(std::int32_t Id, TParamRule Rule) {
  for (const TGlobalParamDef& def : GlobalParamsOfRule(Rule))
    if (def.Id == Id) return def;
  throw std::runtime_error("no parameter " + std::to_string(Id));
}

// A fresh embedded database with PR_PARAMS; reads run the two query forms.
class GlobalParams : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string ddl = PrParamsDdl();
    ASSERT_FALSE(ddl.empty());
    fDb.Exec(ddl);
    fAtt = fDb.Open();
  }

  void Row(std::int32_t Id, const std::string& Value, const std::string& Label = "") {
    TFbTransaction tra = fAtt.StartTransaction();
    tra.Execute("insert into PR_PARAMS (ID, LABEL, PARVALUE) values (?, ?, ?)",
                {Id, Label.empty() ? TFbValue::Null() : TFbValue(Label), TFbValue(Value)});
    tra.Commit();
  }

  std::optional<std::string> Scalar(const std::string& Sql) {
    TFbTransaction tra = fAtt.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    if (rows.Eof()) return std::nullopt;
    return rows.Field(0).AsOptionalString().value_or("");
  }

  // What the data module and the start-up step do with the table.
  TParamProblems ReadAll() {
    TParamProblems problems;
    for (const TGlobalParamDef& def : GlobalParamsOfRule(TParamRule::A))
      ApplyRuleA(def, Scalar(RuleASql(def.Id)), problems);
    for (const TGlobalParamDef& def : GlobalParamsOfRule(TParamRule::B))
      ApplyRuleB(def, Scalar(RuleBSql(def.Id)), false, "", problems);
    return problems;
  }

  test::TTestDatabase fDb;
  TFbAttachment fAtt;
};

TEST(GlobalParamTable, Shape) {
  EXPECT_EQ(GlobalParamsOfRule(TParamRule::A).size(), 71u);
  EXPECT_EQ(GlobalParamsOfRule(TParamRule::B).size(), 52u);
  EXPECT_EQ(GlobalParamsOfRule(TParamRule::A)[0].Id, 87);
  EXPECT_EQ(GlobalParamsOfRule(TParamRule::A).back().Id, 586);
  EXPECT_EQ(GlobalParamsOfRule(TParamRule::B)[0].Id, 30);
  EXPECT_EQ(GlobalParamsOfRule(TParamRule::B).back().Id, 524);
  std::set<std::int32_t> ruleA;
  for (const TGlobalParamDef& def : GlobalParamsOfRule(TParamRule::A)) ruleA.insert(def.Id);
  EXPECT_EQ(ruleA.size(), 71u);
  EXPECT_EQ(Def(244, TParamRule::A).Type, TParamType::BoolEq1);
  EXPECT_EQ(Def(301, TParamRule::A).Absent, "23:00");
  EXPECT_EQ(Def(105, TParamRule::A).Absent, "1");
  EXPECT_EQ(Def(103, TParamRule::B).Type, TParamType::Date);
  EXPECT_EQ(Def(508, TParamRule::B).Name, "parHowToShowBuildingInAddress");
  EXPECT_EQ(RuleASql(87), "select parvalue from pr_params where id=87");
  EXPECT_EQ(RuleBSql(30), "select PARVALUE from PR_PARAMS where ID=30");
  EXPECT_EQ(SpecialObjectSql(220, 2), "select id from objects where (NCNTYPE=220) and (NCN=2)");
}

TEST_F(GlobalParams, EmptyTableGivesAbsentValues) {
  parTapeLoopChangesOnly = false;
  parGsmAnswerTimeout = 1;
  parDamage2Alarm = false;
  const TParamProblems problems = ReadAll();
  EXPECT_TRUE(problems.Empty());
  EXPECT_EQ(RuleBSummary(problems), "Успешно завершено чтение параметров системы из БД.");
  EXPECT_TRUE(parTapeLoopChangesOnly);
  EXPECT_EQ(parGsmAnswerTimeout, 180);
  EXPECT_FALSE(parAlarmOnDisarm);
  EXPECT_NEAR(parManualTacticCheckTime, 23.0 / 24, 1e-9);
  EXPECT_EQ(parDirectoryForPlans.Get(), "");
  EXPECT_EQ(parProstoy, -1);
  EXPECT_EQ(parMaxCarSpeed, -1);
  EXPECT_FALSE(parUnknownPIN2Alarm);
  EXPECT_FALSE(parShowOperatorWarningIfDogIsPaused);
  EXPECT_TRUE(parDamage2Alarm);
  EXPECT_EQ(parHowToShowCityInAddress.Get(), "");
}

TEST_F(GlobalParams, RowsConvertByType) {
  Row(244, "2");
  Row(86, "2");
  Row(581, "07:30");
  Row(96, "/srv/plans");
  Row(53, "1");
  Row(513, "15");
  Row(23, "1");
  Row(103, "01.03.2024");
  Row(500, "г.");
  parForbidArmingOutsideSecureTimeZone = true;
  AlarmGlassFlags = 111;
  ReadAll();
  EXPECT_FALSE(parForbidArmingOutsideSecureTimeZone);  // only 1 counts
  EXPECT_TRUE(parCheckArmAfterArmRequest);
  EXPECT_NEAR(OneDayPassChangeTime, 7.5 / 24, 1e-9);
  EXPECT_NEAR(OneDayPassNextChange, std::trunc(Date()) + 7.5 / 24, 1e-9);
  EXPECT_EQ(parDirectoryForPlans.Get(), "/srv/plans");
  EXPECT_EQ(AlarmGlassFlags, 111 | 16);
  EXPECT_EQ(parProstoy, 15);
  EXPECT_TRUE(parUnknownPIN2Alarm);
  EXPECT_EQ(parDogProlongationDate, EncodeDate(2024, 3, 1));
  EXPECT_EQ(parHowToShowCityInAddress.Get(), "г.");
}

TEST_F(GlobalParams, OneMissingRowSetsOnlyItsParameter) {
  Row(244, "1");
  ReadAll();
  EXPECT_TRUE(parForbidArmingOutsideSecureTimeZone);
  EXPECT_FALSE(parNoAutoArmOutsideSchedule);
}

TEST_F(GlobalParams, ProblemsAreNoted) {
  Row(93, "abc");
  Row(30, "1 2", "Период опроса серверов БС");
  TParamProblems problems;
  parHWFailWarningBannerDelay = 9;
  ApplyRuleA(Def(93, TParamRule::A), Scalar(RuleASql(93)), problems);
  EXPECT_EQ(parHWFailWarningBannerDelay, 3);
  ApplyRuleB(Def(30, TParamRule::B), Scalar(RuleBSql(30)), false,
             Scalar(RuleBLabelSql(30)).value_or(UnknownParamLabel(30)), problems);
  EXPECT_EQ(parBSServersMonitorTimeWaitNormal, -1);
  ApplyRuleB(Def(31, TParamRule::B), std::nullopt, true, UnknownParamLabel(31), problems);
  EXPECT_EQ(problems.List, "parHWFailWarningBannerDelay;Период опроса серверов БС;<UNKNOWN><id=31>;");
  EXPECT_THAT(problems.Lines,
              HasSubstr("  - При считывании параметра \"Период опроса серверов БС\" возникла "
                        "ошибка. Внимание параметру присвоено значение \"-1\""));
  EXPECT_EQ(RuleBSummary(problems),
            "Завершено чтение параметров системы из БД. Обнаружены следующие проблемы:" +
                problems.List + ".");
}

TEST_F(GlobalParams, HandedValueAndSecurityParameters) {
  Row(586, "1");
  TParamProblems problems;
  bool handed = false;
  ApplyRuleA(Def(586, TParamRule::A), Scalar(RuleASql(586)), problems, &handed);
  EXPECT_TRUE(handed);

  Row(589, "7");
  const auto value = [&](std::int32_t Id) -> std::optional<std::int32_t> {
    const auto text = Scalar("select parvalue from PR_PARAMS where id=" + std::to_string(Id));
    if (!text || text->empty()) return -1;
    return std::stoi(*text);
  };
  ApplySecurityParam(maxCntBadAuth, value(kMaxCntBadAuthId));
  ApplySecurityParam(timeBanForBadAuth, value(kTimeBanForBadAuthId));
  EXPECT_EQ(maxCntBadAuth, 7);
  EXPECT_EQ(timeBanForBadAuth, 5);
}

TEST(GlobalParamDocuments, ElementsPerValue) {
  parDefaultElectricanJob = 4;
  parEnableHWFailWarningBanner = true;
  parDirectoryForPlans.Set("a<b");
  const std::string main = ClientParamsDocument(false);
  EXPECT_THAT(main, HasSubstr("<PARAMS><parDefElectrJob>4</parDefElectrJob>"));
  EXPECT_THAT(main, HasSubstr("<parEnableHWFailWarningBanner>1</parEnableHWFailWarningBanner>"));
  EXPECT_THAT(main, HasSubstr("<parDirectoryForPlans>a&lt;b</parDirectoryForPlans>"));
  EXPECT_THAT(main, HasSubstr("<timeBanForBadAuth>"));
  EXPECT_EQ(main.find("parAutoCheckVekrakeysAfterRestart"), std::string::npos);
  EXPECT_NE(ClientParamsDocument(true).find("parAutoCheckVekrakeysAfterRestart"), std::string::npos);
  EXPECT_THAT(ClientParamsDocument2(), HasSubstr("<parProstoy>"));
}

}  // namespace
}  // namespace qardoa::krn
