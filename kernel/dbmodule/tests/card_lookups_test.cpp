// Passport data, branch masks, group cards, report blanks and the contract and pause text
// of a card, on the real caches and a copy of the creation-script database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::card_lookups_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::MakeRec;
using testing::Node;
using testing::NodeSpec;

class CardLookups : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module("thr1");
    fCache = std::make_unique<TkrnObjCh>(64, TObjCacheParts{});
    kc.store(fCache.get());
    InitKrnCustsCache(16, 1);
    for (const auto* flag : {&parUseDateTimeIntervalForBlockedContracts, &parShowWarningIfDogIsNotActive,
                             &parShowDogRegDate, &parShowWarningIfDogIsNotProlonged, &parShowDateProlonged})
      const_cast<std::atomic<bool>*>(flag)->store(false);
    parDogProlongationDate.store(0);
    ClearPendingAnswers();
  }
  void TearDown() override {
    DoneKrnCustsCache();
    kc.store(nullptr);
    ClearPendingAnswers();
    TakePendingCalls();
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  void Add(const NodeSpec& Spec) { ASSERT_NE(fCache->iAddObject(*MakeRec(Spec), "test"), nullptr); }
  void AddCard(std::int32_t Id, std::int32_t State, std::int32_t Ex, std::int32_t DogId = 0,
               TDateTime PauseStart = 0, TDateTime PauseEnd = 0) {
    TKrnCustRec card{};
    card.ID_CUST = Id;
    card.isPaused = PauseStart > 0 ? 1 : 0;
    card.PAUSESTARTDATE = PauseStart;
    card.PAUSEFINISHDATE = PauseEnd;
    card.CustStatus = State;
    card.CustStatusEx = Ex;
    card.ID_DOG = DogId;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
  }
  TkrnCustsCh& Cards() { return *kcusts.load(); }

  std::unique_ptr<TDM_44> fDm;
  std::unique_ptr<TkrnObjCh> fCache;
};

TEST_F(CardLookups, PassportData) {
  Exec("insert into LABELS (ID, LABEL) values (4, 'ОВД Центральный')");
  Exec("insert into XO (ID_XO, NAME, CERTIFICATESERIES, CERTIFICATENUM, CERTIFICATESTART, CERTIFICATEAGENCY) "
       "values (5, 'Иван', '45 01', '123456', '2020-03-15', 4)");
  Exec("insert into XO (ID_XO, NAME, CERTIFICATESERIES, CERTIFICATENUM) values (6, 'Пётр', '45 02', '7')");
  std::string s, n, agency, date;
  fDm->getPassportDataFromDB(5, s, n, agency, date);
  EXPECT_EQ(s, "45 01");
  EXPECT_EQ(n, "123456");
  EXPECT_EQ(agency, "ОВД Центральный");
  EXPECT_EQ(date, "15.03.2020");
  fDm->getPassportDataFromDB(6, s, n, agency, date);
  EXPECT_EQ(agency, "Не указано");
  EXPECT_EQ(date, "Не указано");
  fDm->getPassportDataFromDB(77, s, n, agency, date);
  EXPECT_EQ(std::vector<std::string>({s, n, agency, date}), std::vector<std::string>(4, "Не указано"));
  fDm->DoDisconnectFromCurrentDB("test");
  fDm->getPassportDataFromDB(5, s, n, agency, date);
  EXPECT_EQ(std::vector<std::string>({s, n, agency, date}), std::vector<std::string>(4, "Временно недоступно"));
}

TEST_F(CardLookups, BranchMaskOfZones) {
  Add(Node(1).Type(152));
  Add(Node(10).Par(1).Type(157).Sub(5));
  Add(Node(11).Par(10).Type(163).La(1).Cust(101));
  Add(Node(12).Par(10).Type(163).La(2).Cust(102));
  Add(Node(13).Par(10).Type(163).La(3).Cust(103));
  Add(Node(14).Par(10).Type(163).La(4).Cust(104));
  Add(Node(15).Par(10).Type(163).La(40).Cust(105));
  Add(Node(16).Par(10).Type(157).La(5).Cust(106));
  AddCard(101, 2, 0);
  AddCard(102, 3, 0);
  AddCard(103, 2, 0);
  AddCard(104, 2, 6);
  AddCard(105, 2, 0);
  AddCard(106, 2, 0);
  // Loops bound to zones other than the device's: the zones are present.
  for (const std::int32_t id : {11, 12, 13, 14, 15}) fCache->Get_ObjectById(id, "test")->ZONE_ID = id - 10;
  fCache->Get_ObjectById(10, "test")->ZONE_ID = 9;
  EXPECT_EQ(fDm->xGetBranchMask(10), 5u);
  // An alarm with extended state 49 counts as guarded.
  Cards().Set_CustStates(102, 7, 49, false);
  EXPECT_EQ(fDm->xGetBranchMask(10), 7u);
  // Without zones only the devices count, each at its own address.
  for (const std::int32_t id : {11, 12, 13, 14, 15, 16}) fCache->Get_ObjectById(id, "test")->ZONE_ID = 9;
  EXPECT_EQ(fDm->xGetBranchMask(10), 1u << 5);
  EXPECT_EQ(fDm->xGetBranchMask(999), 0u);
}

TEST_F(CardLookups, GroupCards) {
  Exec("insert into GROUPTABLE (ID_GROUP, ID_BASECUST, LABEL) values (3, 12, 'Г')");
  Exec("insert into ANOTHERCUST (ID_CUST, GROUP_ID) values (21, 3)");
  Exec("insert into ANOTHERCUST (ID_CUST, GROUP_ID) values (22, 3)");
  Exec("insert into ANOTHERCUST (ID_CUST, GROUP_ID) values (23, 4)");
  std::vector<std::pair<std::string, std::int32_t>> list{{"x", 1}};
  fDm->xGetGroupCardByBaseCard(12, &list);
  std::sort(list.begin(), list.end());
  EXPECT_THAT(list, ElementsAre(std::make_pair(std::string("21"), 21), std::make_pair(std::string("22"), 22)));
  fDm->xGetGroupCardByBaseCard(13, &list);
  EXPECT_TRUE(list.empty());
}

TEST_F(CardLookups, ReportBlanks) {
  std::string list = "old";
  EXPECT_TRUE(fDm->xGetFR3BlanksListByTypeFromDB(3, list));
  EXPECT_EQ(list, "<BLANKS_LIST></BLANKS_LIST>");
  Exec("insert into REPORTS_FILES (ID_REPORT, FORM_TYPE, REPORT_TITLE, REPORT) values (1, 3, 'Акт <1>', 'AB')");
  Exec("insert into REPORTS_FILES (ID_REPORT, FORM_TYPE, REPORT_TITLE) values (2, 3, 'Сводка')");
  Exec("insert into REPORTS_FILES (ID_REPORT, FORM_TYPE, REPORT_TITLE) values (3, 4, 'Иное')");
  Exec("insert into REPORTS_OPERATIVE (ID_OR, OR_REPORT) values (1, 2)");
  ASSERT_TRUE(fDm->xGetFR3BlanksListByTypeFromDB(3, list));
  EXPECT_EQ(list,
            "<BLANKS_LIST><BLANK><ID_REPORT>1</ID_REPORT><REPORT_TITLE>Акт &#060;1&#062;</REPORT_TITLE></BLANK>"
            "<BLANK><ID_REPORT>2</ID_REPORT><REPORT_TITLE>Сводка</REPORT_TITLE>"
            "<CURRENT_REPORT>0</CURRENT_REPORT></BLANK></BLANKS_LIST>");
  list = "kept";
  EXPECT_FALSE(fDm->xGetFR3BlanksListByTypeFromDB(0, list));
  EXPECT_EQ(list, "kept");
  std::string blank = "kept";
  EXPECT_TRUE(fDm->xGetFR3BlankFromDB(1, blank));
  EXPECT_EQ(blank, "AB");
  blank = "kept";
  EXPECT_TRUE(fDm->xGetFR3BlankFromDB(2, blank));
  EXPECT_EQ(blank, "kept");
  EXPECT_FALSE(fDm->xGetFR3BlankFromDB(0, blank));
}

// The contract and pause text of card 12, whose contract 7 has the number text "15".
class ContractText : public CardLookups {
 protected:
  void SetUp() override {
    CardLookups::SetUp();
    AddCard(12, 2, 0, 7);
    fDog.ID_DOG = 7;
    fDog.SetSTRDOGNUM("15");
    fDog.CONTRACTISACTIVE = 1;
    fDog.CUSTSTARTDATE = Date(2023, 2, 1);
    fDog.CUSTRESTARTDATE = Date(2024, 1, 10);
    Store();
  }
  void Store() { ASSERT_TRUE(Cards().AddDog(fDog, "test")); }
  static TDateTime Date(int Y, int M, int D) { return EncodeDate(Y, M, D); }
  std::string Text(std::string* Hint = nullptr) {
    std::string hint;
    const std::string text = fDm->xGetContractPauseAndActiveInfo(12, hint);
    if (Hint != nullptr) *Hint = hint;
    return text;
  }
  TKrnDogRec fDog{};
};

TEST_F(ContractText, ActiveContractWithItsHint) {
  std::string hint;
  EXPECT_EQ(Text(&hint), "№15 Заключен");
  EXPECT_EQ(hint,
            "№15 Заключен/r/n/r/nНомер договора: 15 (заключен)/r/nДата заключения: 01.02.23/r/n"
            "Дата окончания: <не указано>/r/nДата перезаключения: 10.01.24/r/nПриостановки: /r/n  <не указано>");
  EXPECT_EQ(hint.find('\r'), std::string::npos);
  parShowDogRegDate.store(true);
  parShowDateProlonged.store(true);
  EXPECT_EQ(Text(), "№15 Заключен (01.02.23). Перезаключен (10.01.24)");
  parShowWarningIfDogIsNotProlonged.store(true);
  parDogProlongationDate.store(Date(2024, 6, 1));
  EXPECT_EQ(Text(), "№15 НЕ перезаключен!");
}

TEST_F(ContractText, InactiveOrMissingContractWithTheWarning) {
  fDog.CONTRACTISACTIVE = 0;
  fDog.SetSTRDOGNUM("7");
  Store();
  EXPECT_EQ(Text(), "№7 ");
  parShowWarningIfDogIsNotActive.store(true);
  EXPECT_EQ(Text(), "№7 НЕ заключен");
  AddCard(13, 2, 0, 0);
  std::string hint;
  EXPECT_EQ(fDm->xGetContractPauseAndActiveInfo(13, hint), "НЕ указан");
  EXPECT_EQ(hint, "НЕ указан/r/n/r/nПриостановки: /r/n  <не указано>");
}

TEST_F(ContractText, CardPauseCoveringTodayWithTheDateInterval) {
  const TDateTime today = static_cast<TDateTime>(static_cast<std::int64_t>(Now()));
  AddCard(12, 2, 0, 7, today - 2, today + 3);
  std::string hint;
  EXPECT_EQ(Text(&hint), "№15 Приостановка");
  parUseDateTimeIntervalForBlockedContracts.store(true);
  const std::string start = FormatDateTimeWith("dd.mm.yy", today - 2, KrnFormatSettings);
  const std::string end = FormatDateTimeWith("dd.mm.yy", today + 3, KrnFormatSettings);
  EXPECT_EQ(Text(&hint), "№15 Приостановка c " + start + " по " + end);
  EXPECT_THAT(hint, HasSubstr("/r/nПриостановки: /r/n  по карточке: c " + start + " по " + end));
  // A pause that lies ahead does not count with the interval switched on.
  AddCard(12, 2, 0, 7, today + 1, 0);
  EXPECT_EQ(Text(), "№15 Заключен");
}

}  // namespace
}  // namespace qardoa::krn::card_lookups_test
