// The SMS terminals: the list and its choice, the cutting of long texts, the event of each
// sent part and the statuses of a login-data request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/alarms/tests/sms_fixture.h"

namespace qardoa::krn::sms_senders_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kPhone = "+79120000001";

class SmsSenders : public testing::SmsTest {
 protected:
  void Counters(std::int32_t Terminal, std::int32_t Queued, std::int32_t Sent) {
    const PKrnConfigTreeNodeRec2 t = fObjs->Get_ObjectById(Terminal, "test");
    t->ObjInfo.QueueCount = Queued;
    t->ObjInfo.ProcessedCount = Sent;
  }
  std::vector<std::int32_t> SenderIds() {
    std::vector<std::int32_t> ids;
    for (const TRecSenderSMS& s : fSms->Senders()) ids.push_back(s.id);
    return ids;
  }
};

TEST(SmsSplit, PartsWithMarkersNeverLongerThanTheLimit) {
  const std::string latin(200, 'a');
  const std::vector<std::string> two = SplitSmsText(latin, 160);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], std::string(157, 'a') + "...");
  EXPECT_EQ(two[1], "..." + std::string(43, 'a'));
  std::string cyr;
  for (int i = 0; i < 150; ++i) cyr += "ж";
  const std::vector<std::string> three = SplitSmsText(cyr, 70);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(SmsLength(three[0]), 70);
  EXPECT_EQ(SmsLength(three[1]), 70);
  EXPECT_EQ(SmsLength(three[2]), 22);
  EXPECT_EQ(three[1].substr(0, 3), "...");
  EXPECT_EQ(three[1].substr(three[1].size() - 3), "...");
  EXPECT_THAT(SplitSmsText(std::string(160, 'b'), 160), ElementsAre(std::string(160, 'b')));
  for (const std::int32_t limit : {70, 160})
    for (const std::string& part : SplitSmsText(std::string(1000, 'c'), limit)) EXPECT_LE(SmsLength(part), limit);
}

TEST_F(SmsSenders, WithoutMarkedTerminalOnlyTheLastUnmarkedIsUsed) {
  GsmNotifyLogLevel = 1;
  Terminal(21, 20, false);
  Terminal(31, 30, false);
  Terminal(41, 40, false);
  EXPECT_EQ(fSms->AddSenderOnArray(), 1);
  ASSERT_THAT(SenderIds(), ElementsAre(41));
  EXPECT_EQ(fSms->Senders()[0].use_for_notify, kSenderFallback);
  EXPECT_EQ(fSms->Senders()[0].fnameBK, "Модем 40");
  EXPECT_EQ(fSms->Senders()[0].count_send_prev, -1);
  EXPECT_EQ(fSms->AddSenderOnArray(), 1);
  EXPECT_EQ(testing::CountOf(testing::NamedLog("smsInform"), "в списке \"Исходящие SMS\" не отмечен пункт"), 1);
  EXPECT_EQ(fSms->GetSenderId(), 0);
}

TEST_F(SmsSenders, MarkedTerminalsOnlyWithAnOpenPort) {
  Terminal(21, 20, true, 0);
  Terminal(31, 30, false);
  Terminal(41, 40, true);
  EXPECT_EQ(fSms->AddSenderOnArray(), 1);
  EXPECT_THAT(SenderIds(), ElementsAre(41));
  EXPECT_EQ(fSms->Senders()[0].use_for_notify, kSenderMarked);
}

TEST_F(SmsSenders, NoTerminalSendsNothingAndAsksForARebuild) {
  Terminal(21, 20, true, 0);
  Dev(10, kComputer, 157, 1, 100, "Прибор");
  Card(100, 1200, -1, "Магазин");
  Phone(1, 100, "89120000001", testing::MaskOf({14}));
  ASSERT_TRUE(fSms->AddGsmNotify("CustStatus(Alarm)", 100, 14, "", -1, -1, "", ""));
  Settle();
  EXPECT_EQ(fSms->AddSenderOnArray(), 0);
  EXPECT_EQ(fSms->GetSenderId(), -1);
  fSms->SetLastUpdArrSender(KrnNow());
  std::int32_t cursor = 0;
  std::int32_t sender = -1;
  fSms->GenerateSMSByNotifyStack(cursor, sender);
  EXPECT_EQ(fSms->lastUpdArrSender(), 0);
  EXPECT_THAT(fGsm.Records, IsEmpty());
  EXPECT_EQ(fSms->QueueCount(), 1);
}

TEST_F(SmsSenders, BusyTerminalsArePassedOver) {
  Terminal(21, 20, true);
  Terminal(31, 30, true);
  Counters(21, 11, 0);  // overloaded
  fSms->AddSenderOnArray();
  EXPECT_EQ(fSms->GetSenderId(), 1);
  // All busy: the one at lastUseSender.
  Counters(31, 11, 0);
  fSms->AddSenderOnArray();
  fSms->SetLastUseSender(1);
  EXPECT_EQ(fSms->GetSenderId(), 1);
  fSms->SetLastUseSender(0);
  EXPECT_EQ(fSms->GetSenderId(), 0);
}

TEST_F(SmsSenders, QueuedButNothingSentSinceTheRefreshIsBusy) {
  Terminal(21, 20, true);
  Terminal(31, 30, true);
  Counters(21, 2, 5);
  fSms->AddSenderOnArray();
  EXPECT_EQ(fSms->GetSenderId(), 0);  // new in the list: sent above -1
  fSms->AddSenderOnArray();            // still 5 sent, 2 waiting
  EXPECT_EQ(fSms->Senders()[0].count_send_prev, 5);
  EXPECT_TRUE(IsSenderBusy(fSms->Senders()[0]));
  EXPECT_EQ(fSms->GetSenderId(), 1);
  Counters(21, 2, 6);
  fSms->AddSenderOnArray();
  EXPECT_EQ(fSms->GetSenderId(), 0);
}

TEST_F(SmsSenders, LongTextInPartsEachWithItsEvent) {
  Terminal(21, 20, true);
  fSms->AddSenderOnArray();
  ASSERT_TRUE(fSms->Senders()[0].translit);
  const std::string text = std::string(100, 'x') + "\n" + std::string(99, 'y');
  EXPECT_TRUE(fSms->SendSMS(text, kPhone, 14, TSenderBackwards(), 0, kSmsLimitLatin, 10, 100, -1, 3));
  ASSERT_EQ(fGsm.Records.size(), 2u);
  EXPECT_EQ(fGsm.Records[0].GetaeEventName(), std::string(kPhone) + "--" + text.substr(0, 157) + "...");
  EXPECT_EQ(fGsm.Records[1].GetaeEventName(), std::string(kPhone) + "--..." + text.substr(157));
  for (const TKrnEventHandlerRec& r : fGsm.Records) {
    EXPECT_EQ(std::int32_t{r.ComDevId}, 21);
    EXPECT_EQ(std::int32_t{r.DevId}, -1);
    EXPECT_EQ(std::int32_t{r.UT_id}, -1);
    EXPECT_EQ(std::int32_t{r.cust_id}, 100);
    EXPECT_EQ(r.Getpass(), kPhone);
  }
  const std::vector<TQueuedKrnQuery> rows = SentEventRows();
  ASSERT_EQ(rows.size(), 2u);
  for (const TQueuedKrnQuery& row : rows) {
    EXPECT_THAT(row.Sql, HasSubstr(",262144,410,10,900,"));
    EXPECT_THAT(row.Sql, HasSubstr(",100,-1 )"));
  }
  EXPECT_EQ(rows[0].Values[0].AsText().substr(0, 14), std::string(kPhone) + "--");
  EXPECT_THAT(rows[0].Values[0].AsText(), Not(HasSubstr("\n")));
  // Nothing for an empty text or without a terminal.
  EXPECT_FALSE(fSms->SendSMS("", kPhone, 14, TSenderBackwards(), 0, kSmsLimitLatin, 10, 100, -1, 1));
  EXPECT_FALSE(fSms->SendSMS("x", kPhone, 14, TSenderBackwards(), 5, kSmsLimitLatin, 10, 100, -1, 1));
  EXPECT_EQ(fGsm.Records.size(), 2u);
}

TEST_F(SmsSenders, LineFeedsBecomeBlanksInTheEventText) {
  Terminal(21, 20, true);
  fSms->AddSenderOnArray();
  EXPECT_TRUE(fSms->SendSMS("17.12.26 12:00\r\nВзят", kPhone, 1, TSenderBackwards(), 0, kSmsLimitLatin, 10, 100, -1, 1));
  const std::vector<TQueuedKrnQuery> rows = SentEventRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Values[0].AsText(), std::string(kPhone) + "--17.12.26 12:00  Взят");
}

TEST_F(SmsSenders, NumeroSignOnACyrillicTerminal) {
  Terminal(21, 20, true, 7, true);
  fSms->AddSenderOnArray();
  ASSERT_FALSE(fSms->Senders()[0].translit);
  fSms->SendSMS("Заявка №5", kPhone, 14, TSenderBackwards(), 0, kSmsLimitCyrillic, 10, 100, -1, 1);
  EXPECT_THAT(fGsm.Texts(), ElementsAre(std::string(kPhone) + "--Заявка #5"));
}

TEST_F(SmsSenders, LoginDataStatusesAndSecrecy) {
  GsmNotifyLogLevel = 3;
  Terminal(21, 20, true);
  fSms->AddSenderOnArray();
  const std::string secret = "Логин: ivanov Пароль: Zx81!q";
  testing::StatusLog statuses;
  const TSenderBackwards requester = statuses.Requester();
  ASSERT_TRUE(fSms->AddGsmNotify("AuthinfoSMS", -1, kNotifyLoginData, secret, 33, -1, "89120000009", "Оператор",
                                 &requester));
  Settle();
  Compose();
  EXPECT_THAT(statuses.Codes(), ElementsAre(9, 5, 1));
  EXPECT_EQ(statuses.Got.back().Xml, "<TERMINAL><ID>21</ID><NAME>Модем 20</NAME></TERMINAL>");
  EXPECT_THAT(fGsm.Texts(), ElementsAre("+79120000009--" + secret));
  EXPECT_EQ(fSms->QueueCount(), 0);
  const std::vector<TQueuedKrnQuery> rows = SentEventRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Values[0].AsText(), "+79120000009 - логин/пароль пользователя");
  EXPECT_THAT(rows[0].Sql, HasSubstr(",262144,410,21,900,"));
  EXPECT_THAT(rows[0].Sql, HasSubstr(",-1,33 )"));
  for (const char* log : {"smsInform", "smsInformExt", "smsInformDebugLog"}) {
    EXPECT_THAT(testing::NamedLog(log), Not(HasSubstr("Zx81"))) << log;
  }
  EXPECT_THAT(testing::ErrorLog(), Not(HasSubstr("Zx81")));
  EXPECT_THAT(testing::InfoLog(), Not(HasSubstr("Zx81")));
}

TEST_F(SmsSenders, LoginDataNotReadyAndRefused) {
  Terminal(21, 20, true);
  fSms->AddSenderOnArray();
  testing::StatusLog statuses;
  const TSenderBackwards requester = statuses.Requester();
  ThruGSMMsgHandler.store(nullptr);
  EXPECT_TRUE(fSms->SendSMS("secret", kPhone, kNotifyLoginData, requester, 0, kSmsLimitLatin, -1, -1, 33, 1));
  ThruGSMMsgHandler.store(&fGsm);
  fGsm.Accept = false;
  EXPECT_TRUE(fSms->SendSMS("secret", kPhone, kNotifyLoginData, requester, 0, kSmsLimitLatin, -1, -1, 33, 1));
  ASSERT_THAT(statuses.Codes(), ElementsAre(-3, -7));
  EXPECT_EQ(statuses.Got[0].Xml, "<LOG>Не создан поток GSMMsgHandler</LOG>");
  EXPECT_EQ(statuses.Got[1].Xml, "<LOG>Ошибка при добавлении в очередь GSMCmdBuilder</LOG>");
  EXPECT_THAT(SentEventRows(), IsEmpty());
  // A refused text still leaves the queue: there is no resend.
}

}  // namespace
}  // namespace qardoa::krn::sms_senders_test
