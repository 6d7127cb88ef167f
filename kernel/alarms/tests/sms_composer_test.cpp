// SMS text composition on the real caches: grouping per device and phone, the whole-object
// line, the texts that always go alone, shortening and the device map link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/alarms/tests/sms_fixture.h"

namespace qardoa::krn::sms_composer_test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::MaskOf;

constexpr std::int32_t kDevice = 10;
constexpr std::int32_t kDeviceCard = 100;
constexpr const char* kPhone = "+79120000001";

// A device of card 1200 with eight guard zones З1..З8 of cards 1200.1..1200.8, each card with
// the same subscribed phone; a Cyrillic terminal.
class SmsComposer : public testing::SmsTest {
 protected:
  void SetUp() override {
    SmsTest::SetUp();
    Terminal(21, 20, true, 7, true);
    Dev(kDevice, kComputer, 157, 1, kDeviceCard, "Прибор");
    Card(kDeviceCard, 1200, -1, "Магазин на Садовой");
    for (std::int32_t z = 1; z <= 8; ++z) {
      Dev(kDevice + z, kDevice, 162, 2, kDeviceCard + z, "З" + std::to_string(z));
      Card(kDeviceCard + z, 1200, z, "Зона " + std::to_string(z));
      Phone(z, kDeviceCard + z, "89120000001", MaskOf({1, 2, 5, 6, 13, 14, -1}));
    }
    Person(7, "Иванов", "Иван", "Ильич");
  }
  bool Notify(std::int32_t Zone, std::int32_t Code, std::int32_t Xo = -1, std::int32_t XoNum = -1,
              const std::string& Text = "") {
    return fSms->AddGsmNotify("CustStatus", kDeviceCard + Zone, Code, Text, Xo, XoNum, "", "");
  }
  // The SMS texts handed to the GSM channel, without the phone and without the date line.
  std::vector<std::string> Bodies() {
    std::vector<std::string> bodies;
    for (const std::string& t : fGsm.Texts()) {
      std::string body = t.substr(t.find("--") + 2);
      const std::size_t nl = body.find('\n');
      bodies.push_back(nl == std::string::npos ? body : body.substr(nl));
    }
    return bodies;
  }
};

TEST_F(SmsComposer, EightGuardZonesArmedByOneKeyHolderGiveTheWholeObjectLine) {
  for (std::int32_t z = 1; z <= 8; ++z) ASSERT_TRUE(Notify(z, 5, 7, 3));
  Settle(4000);
  for (std::int32_t z = 1; z <= 8; ++z) EXPECT_EQ(fSms->GetNotifyByIndex(z - 1)->id_device, kDevice);
  KrnAdvanceClock(2000);
  Compose();
  EXPECT_THAT(Bodies(), ElementsAre("\n1200\nОбъект взят ХО"));
  EXPECT_EQ(fSms->QueueCount(), 0);
  const std::vector<TQueuedKrnQuery> rows = SentEventRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_THAT(rows[0].Sql, HasSubstr(",100,-1 )"));  // the device's own card
}

TEST_F(SmsComposer, OneZoneMissingListsTheZoneNames) {
  for (std::int32_t z = 1; z <= 7; ++z) ASSERT_TRUE(Notify(z, 5, 7, 3));
  Settle();
  Compose();
  EXPECT_THAT(Bodies(), ElementsAre("\n1200\nВзят ХО\nЗ1, З2, З3, З4, З5, З6, З7"));
  EXPECT_EQ(fSms->QueueCount(), 0);
}

TEST_F(SmsComposer, KeyHolderDifferenceKeepsEntriesForTheirOwnItem) {
  parSmsKeyHolderInfo = true;
  ASSERT_TRUE(Notify(1, 6, 7, 3));
  ASSERT_TRUE(Notify(2, 6, 7, 3));
  ASSERT_TRUE(Notify(3, 6, 8, 4));
  Settle();
  Compose();
  EXPECT_THAT(Bodies(), ElementsAre("\n1200\nСнят ХО (Иванов И. И., #03)\nЗ1, З2", "\n1200\nСнят ХО (#04)\nЗ3"));
}

TEST_F(SmsComposer, CodesOfOneDeviceAndPhoneShareAnSmsHeadFirst) {
  ASSERT_TRUE(Notify(1, 14));
  ASSERT_TRUE(Notify(1, 13));
  ASSERT_TRUE(Notify(1, 14));
  Settle();
  Compose();
  EXPECT_THAT(Bodies(), ElementsAre("\n1200\nТревога\nЗ1\nВосст. шлейфа\nЗ1"));
  EXPECT_EQ(fSms->QueueCount(), 0);
  EXPECT_THAT(testing::NamedLog("smsInform"), Not(HasSubstr("Zx")));
}

TEST_F(SmsComposer, TechnicianAndExpressTextsAlwaysGoAlone) {
  ASSERT_TRUE(Notify(1, 14));
  ASSERT_TRUE(Notify(1, -1, -1, -1, "Текст 1"));
  ASSERT_TRUE(Notify(1, -1, -1, -1, "Текст 2"));
  ASSERT_TRUE(fSms->AddGsmNotify("SMSForTechnik", -1, kNotifyTechnician, "Заявка 5", -1, -1, "89120000001", "Оператор"));
  Settle();
  Compose();
  const std::vector<std::string> texts = fGsm.Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_THAT(texts[0], EndsWith("\nТревога\nЗ1"));
  EXPECT_THAT(texts[1], EndsWith("\nТекст 1\nЗ1"));
  EXPECT_THAT(texts[2], EndsWith("\nТекст 2\nЗ1"));
  EXPECT_EQ(texts[3], std::string(kPhone) + "--Заявка 5");
  EXPECT_EQ(fSms->QueueCount(), 0);
}

TEST_F(SmsComposer, FirstItemTooLongGoesUnshortenedInParts) {
  fObjs->Get_ObjectById(kDevice + 1, "test")->SetLABEL_(std::string(80, 'L'));
  ASSERT_TRUE(Notify(1, 14));
  Settle();
  Compose();
  const std::vector<std::string> texts = fGsm.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_THAT(texts[0], EndsWith("..."));
  EXPECT_THAT(texts[1], EndsWith(std::string(10, 'L')));
  EXPECT_EQ(fSms->QueueCount(), 0);
}

TEST_F(SmsComposer, RadioTrackerSendsTheEventThenTheMapLink) {
  Dev(50, kComputer, 169, 13, 0, "Брелок");
  ASSERT_TRUE(Module()->xExecSQL("insert into OBJECTS_PROPERTIES (ID, DATA) values (50, "
                              "'<CAR><ADDITIONAL_PHONES>89120000005,</ADDITIONAL_PHONES></CAR>')",
                              "", "T"));
  GsmNotifyMapService.Set("https://maps.example");
  ASSERT_TRUE(fSms->AddGsmNotify("MPOMessageHandler.UserTerminal", 50, 14, 55.75, 37.61));
  Settle();
  ASSERT_EQ(fSms->QueueCount(), 1);
  Compose();
  const std::vector<std::string> texts = fGsm.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_THAT(texts[0], EndsWith("\nБрелок\nТревога"));
  EXPECT_EQ(texts[1], "+79120000005--https://maps.example/?ll=37.610000,55.750000&pt=37.610000,55.750000&l=map&z=16");
  EXPECT_EQ(fSms->QueueCount(), 0);
}

TEST_F(SmsComposer, MissingCachesLeaveTextPiecesEmpty) {
  parSmsKeyHolderInfo = true;
  ASSERT_TRUE(Notify(1, 14, 7, 2));
  Settle();
  DoneKrnCustsCache();
  DisposeKrnPersonsCache();
  DisposeKrnTimeZonesCache();
  Compose();
  // No object line, no key-holder name, the server's time; the zone label still comes from the nodes.
  EXPECT_THAT(Bodies(), ElementsAre("\nТревога (#02)\nЗ1"));
  EXPECT_THAT(fGsm.Texts()[0], HasSubstr("--" + FormatDT("dd.mm.yy hh:nn", kT0)));
  EXPECT_EQ(fSms->QueueCount(), 0);
}

TEST_F(SmsComposer, HeadYoungerThanFiveSecondsWaits) {
  ASSERT_TRUE(Notify(1, 14));
  Settle(4000);
  Compose();
  EXPECT_THAT(fGsm.Records, IsEmpty());
  KrnAdvanceClock(1500);
  Compose();
  EXPECT_EQ(fGsm.Records.size(), 1u);
}

TEST_F(SmsComposer, SameQueueSameSmsAtEveryLogLevel) {
  std::vector<std::vector<std::string>> byLevel;
  for (const std::int32_t level : {0, 3}) {
    GsmNotifyLogLevel = level;
    fGsm.Records.clear();
    for (std::int32_t z = 1; z <= 4; ++z) ASSERT_TRUE(Notify(z, 5, 7, 3));
    ASSERT_TRUE(Notify(5, 5, 8, 1));
    ASSERT_TRUE(Notify(1, 13));
    Settle();
    Compose();
    byLevel.push_back(Bodies());
    EXPECT_EQ(fSms->QueueCount(), 0);
  }
  EXPECT_EQ(byLevel[0], byLevel[1]);
  EXPECT_FALSE(byLevel[0].empty());
}

TEST(SmsItems, ShorteningOfTheObjectNameAndTheBracket) {
  TSmsItemPieces p;
  p.Code = 6;
  p.Date = "17.12.26 12:00";
  p.ObjName = "1200";
  p.EventText = "Снят ХО";
  p.XoName = "Иванов И.И.";
  p.XoNum = "#03";
  p.KeyHolderInfo = true;
  const std::string full = AssembleSmsItem(p);
  EXPECT_EQ(full, "17.12.26 12:00\n1200\nСнят ХО (Иванов И.И., #03)");
  TSmsItemPieces shortened = p;
  ASSERT_TRUE(ShortenSmsItem(shortened, SmsLength(full), SmsLength(full) - 1, 2));
  EXPECT_EQ(AssembleSmsItem(shortened), "17.12.26 12:00\n1200\nСнят ХО(Иванов И.И.,#03)");
  TSmsItemPieces tooLong = p;
  EXPECT_FALSE(ShortenSmsItem(tooLong, SmsLength(full), SmsLength(full) - 3, 2));
  EXPECT_EQ(AssembleSmsItem(tooLong), full);

  struct TCase {
    std::int32_t NameLen;
    std::int32_t Overrun;
    std::int32_t Kind;
    std::int32_t NewLen;  // -1: no shortening
  } cases[] = {{40, 7, 2, 30}, {40, 5, 2, 35}, {12, 3, 2, 8}, {40, 7, 1, -1}, {8, 1, 2, -1}};
  for (const TCase& c : cases) {
    TSmsItemPieces n;
    n.Code = 14;
    n.Date = "17.12.26 12:00";
    n.ObjName = std::string(static_cast<std::size_t>(c.NameLen), 'N');
    n.EventText = "Тревога";
    const std::int32_t len = SmsLength(AssembleSmsItem(n));
    const bool ok = ShortenSmsItem(n, len, len - c.Overrun, c.Kind);
    EXPECT_EQ(ok, c.NewLen >= 0) << c.NameLen << "/" << c.Overrun;
    if (ok) {
      EXPECT_EQ(SmsLength(n.ObjName), c.NewLen) << c.NameLen << "/" << c.Overrun;
    }
  }
}

TEST(SmsItems, WholeObjectWording) {
  EXPECT_EQ(MakeObjectEventText("Взят"), "Объект взят");
  EXPECT_EQ(MakeObjectEventText("Снят ХО"), "Объект снят ХО");
  EXPECT_EQ(MakeObjectEventText("Снят под принуждением"), "Объект снят под принуждением");
}

}  // namespace
}  // namespace qardoa::krn::sms_composer_test
