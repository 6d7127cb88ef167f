#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/card_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "framework/testing/test_files.h"
#include "kernel/alarms/gsm_notify.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/client_sends.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/intake/state_updates.h"
#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr TDateTime kStateNow = 45100.25;
constexpr std::int32_t kStateCard = 77;
constexpr std::int32_t kArmReq = 0x40000000;

std::vector<std::string> StateSql() {
  std::vector<std::string> texts;
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) texts.push_back(q.Sql);
  return texts;
}

std::string CardUpdate(const std::string& Set) {
  return "update AnotherCust " + Set + ",CUSTSTATUSUPDATEDT='" + DateTimeToLogStr(kStateNow) +
         "' where id_cust=77";
}

class CardStateWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnSetManualClock(kStateNow);
    InitKrnCustsCache(16, 1);
    ASSERT_NE(kcusts.load(), nullptr);
    TKrnCustRec card{};
    card.ID_CUST = kStateCard;
    card.CustStatus = 3;
    card.CustStatusEx = 0;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    TakeQueuedKrnQueries();
    notices = std::make_unique<testing::StateUpdateProbe>();
  }
  void TearDown() override {
    notices.reset();
    DoneKrnCustsCache();
    TakeQueuedKrnQueries();
    KrnUseSystemClock();
  }
  TKrnCustRec Card() {
    TKrnCustRec c{};
    EXPECT_TRUE(kcusts.load()->Get_KrnCustRecById(kStateCard, &c));
    return c;
  }
  void SetDelta(std::int32_t Word) {
    const PKrnCustRec c = kcusts.load()->Get_CustById(kStateCard);
    const auto lock = kcusts.load()->LockCard(c);
    c->DeltaTime = Word;
  }

  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dm"};
  std::unique_ptr<testing::StateUpdateProbe> notices;
};

struct TStateCase {
  const char* Name;
  std::int32_t DeltaBefore;
  std::int32_t CardId, NewState, NewExt;
  bool Result;
  std::int32_t DeltaAfter, StateAfter, ExtAfter;
  std::vector<std::string> Sql;
  std::size_t Notices;
};

TEST_F(CardStateWrites, xUpdateCustState2Cases) {
  const std::vector<TStateCase> cases = {
      {"clear request that was set", kArmReq, kStateCard | kArmReq, 2, -1, true, 0, 2, 0,
       {CardUpdate("set DELTATIME=0,CUSTSTATUS=2")}, 1},
      {"clear request already clear", 0, kStateCard | kArmReq, 2, -1, true, 0, 2, 0,
       {CardUpdate("set CUSTSTATUS=2")}, 1},
      {"request by extended state, no state", 0, kStateCard, -1, 51, true, kArmReq, 3, 51,
       {CardUpdate("set CUSTSTATUSEX=51")}, 1},
      {"set request by flag", 0, kStateCard | 0x20000000, 7, 0, true, kArmReq, 7, 0,
       {CardUpdate("set DELTATIME=1073741824,CUSTSTATUS=7,CUSTSTATUSEX=0")}, 1},
      {"both negative", 0, kStateCard, -1, -1, false, 0, 3, 0, {}, 1},
      {"no card id", 0, kArmReq, 2, 0, false, 0, 3, 0, {}, 0},
  };
  for (const TStateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetDelta(c.DeltaBefore);
    kcusts.load()->Set_CustStates(kStateCard, 3, 0, false);
    EXPECT_EQ(xUpdateCustState2(dm, c.CardId, c.NewState, c.NewExt, true, 5, 0, 9, false),
              c.Result);
    const TKrnCustRec card = Card();
    EXPECT_EQ(card.DeltaTime & kArmReq, c.DeltaAfter);
    EXPECT_EQ(card.CustStatus, c.StateAfter);
    EXPECT_EQ(card.CustStatusEx, c.ExtAfter);
    EXPECT_THAT(StateSql(), ElementsAreArray(c.Sql));
    const std::vector<TUpdateQueueRec> queued = notices->Take();
    ASSERT_EQ(queued.size(), c.Notices);
    if (!queued.empty()) {
      EXPECT_EQ(queued[0].CustId, kStateCard);
      EXPECT_EQ(queued[0].ObjId, -1);
      EXPECT_EQ(queued[0].OP_Id, -1);
      EXPECT_EQ(queued[0].ShlId, 9);
      EXPECT_EQ(queued[0].Tag_, 5);
    }
  }
}

TEST_F(CardStateWrites, KeyHolderIsAlwaysWritten) {
  EXPECT_TRUE(xUpdateCustState2_1(dm, kStateCard, -1, -1, -1, true, false));
  EXPECT_THAT(StateSql(), ElementsAre(CardUpdate("set CURRENTXOID=-1")));
  EXPECT_EQ(Card().CurrentXOid, -1);
  EXPECT_TRUE(xUpdateCustState2_1(dm, kStateCard, 2, 0, 15, true, false));
  EXPECT_THAT(StateSql(), ElementsAre(CardUpdate("set CUSTSTATUS=2,CUSTSTATUSEX=0,CURRENTXOID=15")));
  EXPECT_EQ(Card().CurrentXOid, 15);
  EXPECT_EQ(notices->Take().size(), 2U);
}

TEST_F(CardStateWrites, EventRecordFollowsTheWrite) {
  TKrnEventHandlerRec ev{};
  ev.cust_id = kStateCard | 0x20000000;
  ev.OP_id = 4;
  EXPECT_TRUE(xUpdateCustState3(dm, ev, 2, -1));
  EXPECT_EQ(+ev.cust_id, kStateCard);
  EXPECT_EQ(+ev.Cust_Status, 2);
  EXPECT_EQ(+ev.Cust_DeltaTime, kArmReq);
  EXPECT_EQ(+ev.Cust_StatusUpdated, kStateNow);
  EXPECT_THAT(StateSql(), ElementsAre(CardUpdate("set DELTATIME=1073741824,CUSTSTATUS=2")));
  EXPECT_EQ(notices->Take().size(), 1U);
  EXPECT_FALSE(xUpdateCustState3(dm, ev, -1, -1));
  EXPECT_THAT(StateSql(), IsEmpty());
  EXPECT_THAT(notices->Take(), IsEmpty());
}

TEST_F(CardStateWrites, UncachedCardIsStillWritten) {
  EXPECT_TRUE(xUpdateCustState2(dm, 78, 2, -1, false, 0, 0, 0, false));
  EXPECT_THAT(StateSql(), ElementsAre("update AnotherCust set CUSTSTATUS=2,CUSTSTATUSUPDATEDT='" +
                                      DateTimeToLogStr(kStateNow) + "' where id_cust=78"));
}

TEST_F(CardStateWrites, AlarmActionCode) {
  std::int32_t code = 0;
  for (const auto& [set, expect] : {std::pair{10, false}, std::pair{11, true}}) {
    ASSERT_TRUE(xUpdateCustAlarmAction(dm, kStateCard, set, 1));
    EXPECT_EQ(xGetCustAlarmAction(dm, kStateCard, code), expect) << set;
  }
  EXPECT_EQ(code, 11);
  xUpdateCustState2(dm, kStateCard, 2, -1, false, 0, 0, 0, true);
  EXPECT_FALSE(xGetCustAlarmAction(dm, kStateCard, code));
  EXPECT_FALSE(xUpdateCustAlarmAction(dm, 78, 11, 1));
}

TEST_F(CardStateWrites, PasswordsAndInfoGoAsBoundValues) {
  xSavePasswordandXO(dm, kStateCard, "12'34", 9, true, true, 1);
  std::vector<TQueuedKrnQuery> q = TakeQueuedKrnQueries();
  ASSERT_EQ(q.size(), 1U);
  EXPECT_EQ(q[0].Sql, "update AnotherCust set CUSTINDIVIDUALPASSWORD=?,CURRENTXOID=? where ID_CUST=?");
  EXPECT_EQ(q[0].Values[0].AsText(), "12'34");
  EXPECT_EQ(xGetPassword(dm, kStateCard, true), "12'34");
  std::string pass;
  std::string prev;
  EXPECT_EQ(xGetPassXO(dm, kStateCard, pass, prev), 9);
  xSavePasswordandXO(dm, kStateCard, "", 11, false, true, 0);
  EXPECT_THAT(StateSql(), ElementsAre("update AnotherCust set CURRENTXOID=11 where ID_CUST=77"));
  EXPECT_EQ(xGetPassword(dm, kStateCard, true), "12'34");
  xSavePasswordandXO(dm, kStateCard, "x", 11, false, false, 0);
  EXPECT_THAT(StateSql(), IsEmpty());

  std::string russian;
  for (int i = 0; i < 120; ++i) russian += "ж";
  xSetCustInfo(dm, kStateCard, russian);
  q = TakeQueuedKrnQueries();
  ASSERT_EQ(q.size(), 1U);
  EXPECT_EQ(q[0].Values[0].AsText(), russian.substr(0, 200));
  std::int32_t status = 0;
  std::int32_t ext = 0;
  TDateTime dt = 0;
  EXPECT_TRUE(xGetCustStatusInfo(dm, kStateCard, status, ext, dt));
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(xGetCustStatusInfo(dm, 78, status, ext, dt));
  EXPECT_EQ(xGetOpidByCustIdFromDB(dm, 78), -1);
}

// One arm request against a card, its contract and its service firm.
struct TAdmissionCase {
  const char* Name;
  bool DatedPauses, RefuseContractless, DeviceInTest;
  std::int32_t Contract;  // 0: none; 1: a paused contract whose pause is over by a day
  std::int16_t CardPaused, SupportPaused;
  std::int32_t QueryCmd;
  std::int32_t Result, EventCode;
  const char* Sms;  // the notice's name, or none
};

TEST_F(CardStateWrites, ArmRequestAdmission) {
  const TDateTime today = Date();
  const std::vector<TAdmissionCase> cases = {
      {"paused contract, undated", false, false, false, 1, 0, 0, 1, -1, 560, "ContractIsPending"},
      {"contract pause over, card paused", true, false, false, 1, 1, 0, 1, -1, 560,
       "ContractIsPending2"},
      {"contract pause over", true, false, false, 1, 0, 0, 1, 1, 0, nullptr},
      {"support paused", false, false, false, 0, 0, 1, 1, -1, 560, "ContractIsPending3"},
      {"no contract refused", false, true, false, 0, 0, 0, 1, -1, 559, nullptr},
      {"no contract, device in test", false, true, true, 0, 0, 0, 1, 1, 0, nullptr},
      {"query command sends nothing", false, false, false, 1, 0, 0, 4, -1, 560, nullptr},
  };
  auto objects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
  kc.store(objects.get());
  // The SMS thread's intake, not started, without a data module; its log names each notice.
  TKrnGsmNotify sms(nullptr, dm, 0,
                    [](void*, const std::string&, const std::string&, const std::string&, const std::string&) {
                      return std::unique_ptr<TDM_44>();
                    });
  KrnGsmNotify.store(&sms);
  GsmNotifyLogLevel = 1;
  const std::string smsLog = GetDatedLogFileName("smsInform", "log", -1);
  for (const TAdmissionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    objects->ClearAll();
    ASSERT_NE(objects->iAddObject(*testing::MakeRec(testing::Node(5).Cust(kStateCard).Flags(c.DeviceInTest ? 0x21 : 1)),
                                  "test"),
              nullptr);
    DoneKrnCustsCache();
    InitKrnCustsCache(16, 1);
    TKrnDogRec contract{};
    contract.ID_DOG = 3;
    contract.CONTRACTISACTIVE = 1;
    contract.CONTRACTISPAUSED = 1;
    contract.PAUSESTARTDATE = today - 10;
    contract.PAUSEFINISHDATE = today - 1;
    ASSERT_TRUE(kcusts.load()->AddDog(contract, "test"));
    TKrnCustRec card{};
    card.ID_CUST = kStateCard;
    card.ID_DOG = c.Contract != 0 ? 3 : 0;
    card.isPaused = c.CardPaused;
    card.AnotherCust_Ext.IsSupportPause = c.SupportPaused;
    card.CustNotification = sncEnabled;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    parUseDateTimeIntervalForBlockedContracts.store(c.DatedPauses);
    parDisableArmingOnInvalidContracts.store(c.RefuseContractless);
    const std::size_t logMark = test::ReadFile(smsLog).size();
    TKrnMsgHandlerRec mhr{};
    mhr.cust_id = kStateCard;
    mhr.OP_id = 5;
    mhr.QueryCmdCode = c.QueryCmd;
    TPauseParams pauses{};
    EXPECT_EQ(xChekContractsAndCustsForArmRequest(dm, mhr, true, &pauses), c.Result);
    EXPECT_EQ(+mhr.EventCode, c.EventCode);
    EXPECT_EQ(+mhr.EventClass, c.Result < 0 ? 0x44000U : 0U);
    EXPECT_EQ(pauses.CustIsPaused, c.CardPaused != 0);
    EXPECT_EQ(pauses.ContractIsPaused, c.Contract != 0);
    std::vector<std::string> notices;
    const std::string logged = test::ReadFile(smsLog).substr(logMark);
    const std::string head = "Зарегистрировано событие \"Договор приостановлен\" для карточки (id_cust = 77) [";
    for (std::size_t at = logged.find(head); at != std::string::npos; at = logged.find(head, at + 1)) {
      const std::size_t from = at + head.size();
      notices.push_back(logged.substr(from, logged.find(']', from) - from));
    }
    sms.ProcessBufferNotify();
    if (c.Sms == nullptr) EXPECT_THAT(notices, IsEmpty());
    else EXPECT_THAT(notices, ElementsAre(c.Sms));
  }
  parUseDateTimeIntervalForBlockedContracts.store(false);
  parDisableArmingOnInvalidContracts.store(false);
  KrnGsmNotify.store(nullptr);
  GsmNotifyLogLevel = 0;
  kc.store(nullptr);

  // An uncached card passes with clear pauses; without EditMHR the record stays as it was.
  TKrnMsgHandlerRec unknown{};
  unknown.cust_id = 4242;
  TPauseParams pauses{};
  pauses.CustIsPaused = true;
  EXPECT_EQ(xChekContractsAndCustsForArmRequest(dm, unknown, true, &pauses), 1);
  EXPECT_FALSE(pauses.CustIsPaused);
  TKrnMsgHandlerRec quiet{};
  quiet.cust_id = kStateCard;
  EXPECT_EQ(xChekContractsAndCustsForArmRequest(dm, quiet, false), -1);  // the paused contract
  EXPECT_EQ(+quiet.EventCode, 0);
  EXPECT_EQ(+quiet.EventClass, 0U);
}

TEST_F(CardStateWrites, CardPosition) {
  TakeSentClientXml();
  SetCustCoord(dm, kStateCard, "55750000", "-37610000", 1);
  EXPECT_EQ(Card().AnotherCust_Ext.latitude, 55750000);
  EXPECT_EQ(Card().AnotherCust_Ext.longitude, -37610000);
  std::vector<TQueuedKrnQuery> q = TakeQueuedKrnQueries();
  ASSERT_EQ(q.size(), 1U);
  EXPECT_EQ(q[0].Values[0].AsInteger(), kStateCard);
  EXPECT_EQ(q[0].Values[2].AsInteger(), -37610000);
  std::vector<TSentClientXml> sent = TakeSentClientXml();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().Xml, "<CUSTUPD><ID_CUST>77</ID_CUST></CUSTUPD>");
  EXPECT_EQ(sent.back().AcCode, 12);

  SetCustCoord(dm, kStateCard, "1", "2", 8);  // the card workstation wrote it already
  EXPECT_EQ(Card().AnotherCust_Ext.latitude, 1);
  EXPECT_THAT(TakeQueuedKrnQueries(), IsEmpty());
  EXPECT_FALSE(TakeSentClientXml().empty());

  SetCustCoord(dm, kStateCard, "55.75", "37", 1);
  EXPECT_EQ(Card().AnotherCust_Ext.latitude, 1);
  EXPECT_THAT(TakeQueuedKrnQueries(), IsEmpty());
  EXPECT_THAT(TakeSentClientXml(), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn
