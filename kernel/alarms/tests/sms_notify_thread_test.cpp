// The SMS notification thread: registration, the buffer hand-off, the two queue lists, the
// live-time check and the stalled-queue report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kernel/alarms/tests/sms_fixture.h"
#include "kernel/alarms/tests/tables_fixture.h"

namespace qardoa::krn::sms_thread_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::MaskOf;

constexpr std::int32_t kDevice = 10;
constexpr std::int32_t kZone = 11;
constexpr std::int32_t kCard = 100;
constexpr std::int32_t kZoneCard = 101;

class SmsThread : public testing::SmsTest {
 protected:
  void SetUp() override {
    SmsTest::SetUp();
    Dev(kDevice, kComputer, 157, 1, kCard, "Прибор");
    Dev(kZone, kDevice, 162, 2, kZoneCard, "Шлейф 1");
    Card(kCard, 1200, -1, "Магазин");
    Card(kZoneCard, 1200, 1, "Склад");
  }
  // An entry of the device and phone, registered At.
  TRecNotifyByCust Entry(std::int32_t Device, const std::string& Phone, std::int32_t Code, TDateTime At) {
    TRecNotifyByCust e;
    e.id_device = Device;
    e.fphone = Phone;
    e.pmCode = Code;
    e.id_cust = kCard;
    e.addDT = At;
    return e;
  }
  std::vector<std::uint32_t> QueuedIds() {
    std::vector<std::uint32_t> ids;
    for (std::int32_t i = 0; i < fSms->QueueCount(); ++i) ids.push_back(fSms->GetNotifyByIndex(i)->id);
    return ids;
  }
};

TEST(SmsPhones, NormalisedBeforeTheyKeyTheQueue) {
  struct TCase {
    const char* In;
    const char* Out;
  } cases[] = {{"89123456789", "+79123456789"},     {"8 (912) 345-67-89", "+79123456789"},
               {"+7 912 345 67 89", "+79123456789"}, {"7+9123456789", "79123456789"},
               {"891234567890", "891234567890"},      {"", ""},
               {"тел. нет", ""},                     {"+", "+"}};
  for (const TCase& c : cases) EXPECT_EQ(NormalizePhone(c.In), c.Out) << c.In;
}

TEST_F(SmsThread, UnknownCodeRefusedSilentlyUnlessTheCardIsNotified) {
  GsmNotifyLogLevel = 1;
  Phone(1, kZoneCard, "89120000001", 0x7FFFFFFF);
  const std::int32_t unknown = 4242;
  ASSERT_FALSE(IsNotifyTypeInMask(unknown, 0x7FFFFFFF));
  for (const TStatusNotifyCust notify : {sncNone, sncDisabled}) {
    Card(kZoneCard, 1200, 1, "Склад", notify);
    const std::string before = testing::NamedLog("smsInform");
    EXPECT_FALSE(fSms->AddGsmNotify("CustStatus", kZoneCard, unknown, "", -1, -1, "", ""));
    EXPECT_EQ(fSms->BufferCount(), 0);
    EXPECT_EQ(testing::NamedLog("smsInform"), before);
  }
  for (const TStatusNotifyCust notify : {sncPartDisabled, sncEnabled}) {
    Card(kZoneCard, 1200, 1, "Склад", notify);
    EXPECT_TRUE(fSms->AddGsmNotify("CustStatus", kZoneCard, unknown, "", -1, -1, "", ""));
  }
  EXPECT_EQ(fSms->BufferCount(), 2);
  fSms->ProcessBufferNotify();
  EXPECT_EQ(fSms->BufferCount(), 0);
  EXPECT_EQ(fSms->QueueCount(), 0);
  EXPECT_THAT(testing::NamedLog("smsInform"), HasSubstr("не найдено телефонов с включенным оповещением"));
}

TEST_F(SmsThread, ZoneCardQueuedUnderItsDeviceForEachSubscribedPhone) {
  Phone(1, kZoneCard, "8 (912) 000-00-01", MaskOf({14}));
  Phone(2, kZoneCard, "89120000002", MaskOf({1}));        // another kind
  Phone(3, kZoneCard, "89120000003", MaskOf({14}), 2);    // notification off
  Phone(4, kZoneCard, "89120000004", MaskOf({14, 1}));
  ASSERT_TRUE(fSms->AddGsmNotify("CustStatus(Alarm)", kZoneCard, 14, "", -1, -1, "", ""));
  fSms->ProcessBufferNotify();
  ASSERT_EQ(fSms->QueueCount(), 2);
  std::vector<std::string> phones;
  for (std::int32_t i = 0; i < 2; ++i) {
    const TRecNotifyByCust e = *fSms->GetNotifyByIndex(i);
    EXPECT_EQ(e.id_device, kDevice);
    EXPECT_EQ(e.id_cust, kZoneCard);
    EXPECT_EQ(e.pmCode, 14);
    phones.push_back(e.fphone);
  }
  EXPECT_THAT(phones, ElementsAre("+79120000001", "+79120000004"));
  EXPECT_TRUE(fSms->QueueConsistent());
}

TEST_F(SmsThread, WithoutTheNodeCacheNothingIsQueued) {
  GsmNotifyLogLevel = 1;
  Phone(1, kZoneCard, "89120000001", MaskOf({14}));
  ASSERT_TRUE(fSms->AddGsmNotify("CustStatus(Alarm)", kZoneCard, 14, "", -1, -1, "", ""));
  kc.store(nullptr);
  fSms->ProcessBufferNotify();
  kc.store(fObjs.get());
  EXPECT_EQ(fSms->QueueCount(), 0);
  EXPECT_EQ(fSms->BufferCount(), 0);
  EXPECT_THAT(testing::NamedLog("smsInform"), HasSubstr("для <кеш недоступен> в очередь уведомлений не добавлены"));
}

TEST_F(SmsThread, CardWithoutNodeOrDeviceIsRefused) {
  Card(300, 5, -1, "Без прибора");
  EXPECT_FALSE(fSms->AddGsmNotify("CustStatus", 300, 14, "", -1, -1, "", ""));
  Add(testing::Node(40).Par(999).Type(162).Sub(2).Cust(301).Flags(1));
  Card(301, 6, 1, "Сирота");
  GsmNotifyLogLevel = 1;
  EXPECT_FALSE(fSms->AddGsmNotify("CustStatus", 301, 14, "", -1, -1, "", "Оператор"));
  EXPECT_THAT(testing::NamedLog("smsInform"), HasSubstr("так как не найден объект к которому относится карточка [CustStatus]"));
  EXPECT_EQ(fSms->BufferCount(), 0);
}

TEST_F(SmsThread, DeviceFormOnlyForAlarmsOfRadioTrackers) {
  Dev(50, kComputer, 169, 13, 0, "Брелок");
  Dev(51, kComputer, 169, 12, 0, "Другой");
  EXPECT_FALSE(fSms->AddGsmNotify("MPOMessageHandler.UserTerminal", 50, 13, 55.75, 37.61));
  EXPECT_FALSE(fSms->AddGsmNotify("MPOMessageHandler.UserTerminal", 51, 14, 55.75, 37.61));
  EXPECT_EQ(fSms->BufferCount(), 0);
  GsmNotifyMapService.Set("https://maps.example");
  EXPECT_TRUE(fSms->AddGsmNotify("MPOMessageHandler.UserTerminal", 50, 14, 55.75, 37.61));
  const std::vector<TBufferNotifyRec> buffered = fSms->BufferedNotifies();
  ASSERT_EQ(buffered.size(), 1u);
  EXPECT_EQ(buffered[0].fId_Obj, 50);
  EXPECT_EQ(buffered[0].fAddInfo,
            "https://maps.example/?ll=37.610000,55.750000&pt=37.610000,55.750000&l=map&z=16");
}

TEST(SmsMapLink, NoLinkWithoutServiceOrPosition) {
  EXPECT_EQ(MakeMapLink("", 55.75, 37.61), "");
  EXPECT_EQ(MakeMapLink("https://m", 0, 37.61), "");
  EXPECT_EQ(MakeMapLink("https://m", 55.75, 0), "");
}

TEST_F(SmsThread, LoginDataAcceptedAtOnce) {
  testing::StatusLog statuses;
  const TSenderBackwards requester = statuses.Requester();
  EXPECT_TRUE(fSms->AddGsmNotify("AuthinfoSMS", -1, kNotifyLoginData, "login: a; password: b", 33, -1,
                                 "89120000009", "Оператор", &requester));
  EXPECT_THAT(statuses.Codes(), ElementsAre(9));
  // A technician text needs no card either, and reports nothing.
  EXPECT_TRUE(fSms->AddGsmNotify("SMSForTechnik", -1, kNotifyTechnician, "Заявка", -1, -1, "89120000008", "Оператор"));
  EXPECT_THAT(statuses.Codes(), ElementsAre(9));
  fSms->ProcessBufferNotify();
  ASSERT_EQ(fSms->QueueCount(), 2);
  EXPECT_EQ(fSms->GetNotifyByIndex(0)->id_device, -1);
  EXPECT_EQ(fSms->GetNotifyByIndex(0)->fphone, "+79120000009");
  EXPECT_TRUE(fSms->GetNotifyByIndex(0)->backwards.fValid);
}

TEST(SmsQueue, GrowsBothListsTogetherAndStaysConsistent) {
  TNotifyQueue queue;
  EXPECT_EQ(queue.Capacity(), 16384);
  for (std::uint32_t id = 0; id < 16382; ++id) {
    TRecNotifyByCust e;
    e.id = id;
    e.id_device = static_cast<std::int32_t>(id % 97);
    e.fphone = "+7912" + std::to_string(id % 13);
    e.pmCode = static_cast<std::int32_t>(id % 5);
    queue.Insert(e);
  }
  EXPECT_EQ(queue.Capacity(), 16384);
  EXPECT_EQ(queue.KeyCapacity(), 16384);
  TRecNotifyByCust next;
  next.id = 16382;
  queue.Insert(next);
  EXPECT_EQ(queue.Capacity(), 20480);
  EXPECT_EQ(queue.KeyCapacity(), 20480);
  EXPECT_EQ(queue.Count(), 16383);
  EXPECT_TRUE(queue.Consistent());
  EXPECT_TRUE(queue.Delete(500));
  EXPECT_FALSE(queue.Delete(500));
  EXPECT_EQ(queue.KeyCount(), 16382);
  EXPECT_TRUE(queue.Consistent());
  const TNotifyArray run = queue.ByDevPhone(3, "+79123");
  ASSERT_FALSE(run.empty());
  for (const TRecNotifyByCust& e : run) {
    EXPECT_EQ(e.id_device, 3);
    EXPECT_EQ(e.fphone, "+79123");
  }
}

TEST_F(SmsThread, ProducersDuringTheHandOffAreMovedNextCycle) {
  Phone(1, kZoneCard, "89120000001", MaskOf({14}));
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(fSms->AddGsmNotify("CustStatus(Alarm)", kZoneCard, 14, "", -1, -1, "", ""));
  std::atomic<bool> go{false};
  std::atomic<int> sent{0};
  std::thread producer([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 300; ++i)
      if (fSms->AddGsmNotify("CustStatus(Alarm)", kZoneCard, 14, "", -1, -1, "", "")) ++sent;
  });
  go = true;
  fSms->ProcessBufferNotify();
  producer.join();
  // Whatever arrived during the move waits in the buffer; nothing is lost or moved twice.
  EXPECT_EQ(fSms->QueueCount() + fSms->BufferCount(), 200 + sent.load());
  EXPECT_GE(fSms->QueueCount(), 200);
  fSms->ProcessBufferNotify();
  EXPECT_EQ(fSms->BufferCount(), 0);
  EXPECT_EQ(fSms->QueueCount(), 500);
  EXPECT_TRUE(fSms->QueueConsistent());
}

TEST_F(SmsThread, LiveTimeDropsEntriesALaterCodeMadeStale) {
  const TDateTime now = kT0 + 1;
  KrnSetManualClock(now);
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(10, "+79120000001", 14, now - 2)));        // 0: stale alarm
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(20, "+79120000002", 14, now - 3)));        // 1: lone
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(30, "+79120000003", 14, now - 2.5)));      // 2: stale
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(30, "+79120000003", 1, now - 2.4)));       // 3: newest run
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(30, "+79120000003", 1, now - 2.3)));       // 4: newest run
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(10, "+79120000001", 1, now - 1.0 / 24)));  // 5: arming
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(40, "+79120000004", 14, now - 0.5)));      // 6: young
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(40, "+79120000004", 1, now - 0.4)));       // 7: young
  std::int32_t cursor = 3;  // at id 3: ids 0 and 2 lie below it
  fSms->CheckLiveTimeEvents(cursor);
  EXPECT_THAT(QueuedIds(), ElementsAre(1, 3, 4, 5, 6, 7));
  EXPECT_EQ(cursor, 1);
  EXPECT_TRUE(fSms->QueueConsistent());
  EXPECT_GT(fSms->lastSendSMS(), 0);
}

TEST_F(SmsThread, LiveTimeCursorMovesOnlyForDeletionsBelowIt) {
  const TDateTime now = kT0 + 1;
  KrnSetManualClock(now);
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(10, "+79120000001", 1, now - 2)));     // 0: lone
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(20, "+79120000002", 1, now - 1.9)));   // 1: lone, at the cursor
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(30, "+79120000003", 14, now - 1.8)));  // 2: stale, above the cursor
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(30, "+79120000003", 1, now - 0.1)));   // 3
  std::int32_t cursor = 1;
  fSms->CheckLiveTimeEvents(cursor);
  EXPECT_THAT(QueuedIds(), ElementsAre(0, 1, 3));
  EXPECT_EQ(cursor, 1);
}

TEST_F(SmsThread, StalledQueueReportedOnceADay) {
  const std::string errorLog = testing::ErrorLogPath();
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(10, "+79120000001", 14, kT0 - 0.1)));
  auto errors = [&](const testing::LogSince& Since) {
    return testing::CountOf(Since.Text(), "TKrnGsmNotify.CheckAndLogProblemSendSMS");
  };
  const testing::LogSince since(errorLog);
  KrnAdvanceClock(11 * 60 * 1000);
  fSms->CheckAndLogProblemSendSMS(0, -1);
  EXPECT_EQ(errors(since), 0);  // not a day yet
  KrnAdvanceClock(86400000);
  fSms->CheckAndLogProblemSendSMS(0, -1);
  EXPECT_EQ(errors(since), 1);
  EXPECT_THAT(since.Text(), HasSubstr("не отправлялись SMS в очереди 1 уведомлений"));
  KrnAdvanceClock(11 * 60 * 1000);
  fSms->CheckAndLogProblemSendSMS(0, -1);
  EXPECT_EQ(errors(since), 1);
  KrnAdvanceClock(86400000);
  fSms->CheckAndLogProblemSendSMS(0, -1);
  EXPECT_EQ(errors(since), 2);
}

TEST_F(SmsThread, StallLinesAtLevelOneWithoutError) {
  GsmNotifyLogLevel = 1;
  ASSERT_TRUE(fSms->AddNotifyByCust(Entry(10, "+79120000001", 14, kT0)));
  const testing::LogSince since(testing::ErrorLogPath());
  KrnAdvanceClock(11 * 60 * 1000);
  fSms->CheckAndLogProblemSendSMS(0, -1);
  EXPECT_THAT(testing::NamedLog("smsInform"), HasSubstr("Количество уведомлений в очереди: 1 (0)"));
  EXPECT_THAT(since.Text(), Not(HasSubstr("CheckAndLogProblemSendSMS")));
}

TEST_F(SmsThread, ChangedParametersLoggedOnceAMinute) {
  GsmNotifyLogLevel = 1;
  parSmsObjectNameKind = 3;
  fSms->CheckParamValues();
  const std::string line = "Параметр \"Наименование объекта для SMS-информирования\" изменен. Новое значение: "
                           "\"3 (Наименование прибора)\". Старое значение: \"1 (Номер карточки)\".";
  EXPECT_THAT(testing::NamedLog("smsInform"), Not(HasSubstr(line)));
  KrnAdvanceClock(61000);
  fSms->CheckParamValues();
  EXPECT_EQ(testing::CountOf(testing::NamedLog("smsInform"), line), 1);
  KrnAdvanceClock(61000);
  fSms->CheckParamValues();
  EXPECT_EQ(testing::CountOf(testing::NamedLog("smsInform"), line), 1);
}

TEST_F(SmsThread, LogPrefixCountsFromLevelTwo) {
  GsmNotifyLogLevel = 2;
  Phone(1, kZoneCard, "89120000001", MaskOf({14}));
  ASSERT_TRUE(fSms->AddGsmNotify("CustStatus(Alarm)", kZoneCard, 14, "", -1, -1, "", ""));
  ASSERT_TRUE(fSms->AddGsmNotify("CustStatus(Alarm)", kZoneCard, 14, "", -1, -1, "", ""));
  const std::string log = testing::NamedLog("smsInform");
  EXPECT_THAT(log, ::testing::ContainsRegex(R"(\[[0-9]+\] Зарегистрировано событие)"));
}

TEST_F(SmsThread, ThreadRunsItsCycleAndStopsAtFree) {
  KrnUseSystemClock();
  Phone(1, kZoneCard, "89120000001", MaskOf({14}));
  const bool dbAllowed = KrnThreadsDBAllowed.load();
  KrnThreadsDBAllowed.store(true);
  ASSERT_TRUE(InitGsmNotifySender(nullptr, *fMain));
  TKrnGsmNotify* sms = KrnGsmNotify.load();
  ASSERT_NE(sms, nullptr);
  EXPECT_TRUE(InitGsmNotifySender(nullptr, *fMain));
  EXPECT_EQ(KrnGsmNotify.load(), sms);
  ASSERT_TRUE(sms->AddGsmNotify("CustStatus(Alarm)", kZoneCard, 14, "", -1, -1, "", ""));
  EXPECT_TRUE(testing::WaitFor([&] { return sms->QueueCount() == 1; }, std::chrono::seconds(60)));
  EXPECT_TRUE(testing::WaitFor([&] { return sms->lastUpdArrSender() > 0; }, std::chrono::seconds(60)));
  FreeGsmNotifySender();
  EXPECT_EQ(KrnGsmNotify.load(), nullptr);
  ASSERT_TRUE(InitGsmNotifySender(nullptr, *fMain));
  ASSERT_NE(KrnGsmNotify.load(), nullptr);
  // A stopped thread is replaced by a running one.
  KrnGsmNotify.load()->Terminate();
  EXPECT_TRUE(testing::WaitFor([] { return KrnGsmNotify.load()->Finished(); }, std::chrono::seconds(60)));
  ASSERT_TRUE(InitGsmNotifySender(nullptr, *fMain));
  EXPECT_FALSE(KrnGsmNotify.load()->Finished());
  FreeGsmNotifySender();
  // The bounded stop ends a thread at work and frees it.
  ASSERT_TRUE(InitGsmNotifySender(nullptr, *fMain));
  EXPECT_TRUE(testing::WaitFor([] { return KrnGsmNotify.load()->lastUpdArrSender() > 0; }, std::chrono::seconds(60)));
  EXPECT_TRUE(DoneGsmNotifySender(60000));
  EXPECT_EQ(KrnGsmNotify.load(), nullptr);
  EXPECT_TRUE(DoneGsmNotifySender(0));
  KrnThreadsDBAllowed.store(dbAllowed);
}

}  // namespace
}  // namespace qardoa::krn::sms_thread_test
