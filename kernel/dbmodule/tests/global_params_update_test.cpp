#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/dbmodule/global_params_update.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

class GlobalParamsUpdate : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module();
    KrnAppObjId = 1;
    ClearPendingAnswers();
    TakePendingCalls();
  }
  void TearDown() override {
    fDm.reset();
    parForbidArmingOutsideSecureTimeZone = false;
    parHowToShowCityInAddress.Set("");
    parShowOperatorWarningIfDogIsPaused = false;
    parYxol_SMSCmdWaitTimeout = 3;
    parExportPassword.Set("");
    parEnableReact112 = false;
    DataModuleTest::TearDown();
  }
  void Param(int Id, const std::string& Value, const std::string& Label) {
    ASSERT_TRUE(fDm->xExecSQL("delete from PR_PARAMS where ID=" + std::to_string(Id), "", "T"));
    if (Value == "<none>") return;
    ASSERT_TRUE(fDm->xExecSQL("insert into PR_PARAMS (ID, LABEL, PARVALUE) values (" + std::to_string(Id) + ", '" +
                                  Label + "', '" + Value + "')",
                              "", "T"));
  }
  void Update(const std::string& Id, const std::string& Value, const std::string& Apply = "") {
    TakeSentClientXml();
    TakeQueuedKrnRequests();
    fDm->xUpdateParams("<ID>" + Id + "</ID><VALUE>" + Value + "</VALUE><APPLY>" + Apply + "</APPLY>");
    fRequests = TakeQueuedKrnRequests();
    fSent = TakeSentClientXml();
  }
  std::vector<std::string> Requests(std::int32_t Code) {
    std::vector<std::string> texts;
    for (const TQueuedKrnRequest& r : fRequests)
      if (r.Code == Code) texts.push_back(r.Text);
    return texts;
  }

  std::unique_ptr<TDM_44> fDm;
  std::vector<TQueuedKrnRequest> fRequests;
  std::vector<TSentClientXml> fSent;
};

TEST_F(GlobalParamsUpdate, AChangeIsReadAgainAndWrittenAsAnEvent) {
  Param(244, "2", "Запрет");
  Update("244", "0");  // the client's value is never used
  EXPECT_TRUE(parForbidArmingOutsideSecureTimeZone.load());
  const auto events = Requests(6);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0], HasSubstr("<CODE>100</CODE>"));
  EXPECT_THAT(events[0], HasSubstr("<USER_ID>1</USER_ID>"));
  EXPECT_THAT(events[0], HasSubstr("<Ev_Class>270336</Ev_Class>"));  // 0x42000
  EXPECT_THAT(events[0], HasSubstr("<AddInfo>Запрет(False -&gt; True)</AddInfo>"));
  Update("244", "2");
  EXPECT_THAT(Requests(6).at(0), HasSubstr("<Ev_Class>262144</Ev_Class>"));  // 0x40000
  EXPECT_THAT(Requests(6).at(0), HasSubstr("<AddInfo>Запрет(True)</AddInfo>"));
}

TEST_F(GlobalParamsUpdate, NoticesThatEndEarly) {
  const std::string before = MainLogText("err");
  Update("abc", "1");
  EXPECT_TRUE(fRequests.empty());
  EXPECT_TRUE(fSent.empty());
  EXPECT_THAT(MainLogText("err").substr(before.size()), HasSubstr("mdm.xUpdateParams((Неправильный ид)"));

  Param(2, "1", "Пауза");
  Update("2", "");
  EXPECT_FALSE(parShowOperatorWarningIfDogIsPaused.load());
  EXPECT_TRUE(fSent.empty());

  Param(500, "г.", "Город");
  Update("500", "");
  EXPECT_EQ(parHowToShowCityInAddress.Get(), "г.");
  EXPECT_FALSE(fSent.empty());
}

TEST_F(GlobalParamsUpdate, AnUnknownKeyWritesNoEventButStillBroadcasts) {
  Param(9999, "5", "Никто");
  Update("9999", "5");
  EXPECT_TRUE(Requests(6).empty());
  ASSERT_EQ(fSent.size(), 6u);
  const int codes[] = {4, 24, 25, 29, 30, 12};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fSent[i].AcCode, codes[i]);
  EXPECT_EQ(fSent[0].Xml, ParamsBroadcastText());
  EXPECT_EQ(fSent[5].Xml, ParamsBroadcastText2());
}

TEST_F(GlobalParamsUpdate, SideEffectsByKey) {
  Param(142, "<none>", "");
  parYxol_SMSCmdWaitTimeout = 3;
  Update("142", "9");
  EXPECT_EQ(parYxol_SMSCmdWaitTimeout.load(), -1);

  Param(39, "5", "Сброс");
  Update("39", "5");
  EXPECT_EQ(Requests(12), (std::vector<std::string>{"<DOENABLE>1</DOENABLE>"}));

  Param(586, "1", "112");
  Update("586", "1", "0");
  EXPECT_TRUE(parEnableReact112.load());  // stored, the entry left alone
  EXPECT_TRUE(TakePendingCalls().empty());
  Param(586, "0", "112");
  Update("586", "0", "1");
  EXPECT_FALSE(parEnableReact112.load());

  Param(594, "секрет", "Пароль");
  Update("594", "x");
  EXPECT_EQ(parExportPassword.Get(), "секрет");
  EXPECT_THAT(Requests(6).at(0), HasSubstr("<AddInfo>Пароль(*** -&gt; ***)</AddInfo>"));
}

TEST(ParamsBroadcast, ElementsInTheirOrder) {
  parSinglePassDay = true;
  const std::string text = ParamsBroadcastText();
  parSinglePassDay = false;
  EXPECT_EQ(text.rfind("<PARAMS><parDefElectrJob>", 0), 0u);
  const char* order[] = {"<parBlankForFndPersByNone>", "<parBlankForFndPersByJobAndAz>", "<parTSCheckTime>",
                         "<parPutPatrolMarksIntoGlass>", "<parSinglePassDay>1</parSinglePassDay><OneDayPassChangeTime>",
                         "<parPutArmRequestsIntoGlass>", "<parForbidArmingOutsideSecureTimeZone>",
                         "<parDirectoryForPlans>", "<maxCntBadAuth>", "<timeBanForBadAuth>"};
  std::size_t at = 0;
  for (const char* part : order) {
    const std::size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << part;
    at = found;
  }
  EXPECT_EQ(text.substr(text.size() - 9), "</PARAMS>");
  EXPECT_EQ(ParamsBroadcastText2().rfind("<PARAMS><parYxol_SMSCmdWaitTimeout>", 0), 0u);
}

}  // namespace
}  // namespace qardoa::krn
