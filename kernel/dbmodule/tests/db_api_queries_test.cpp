#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/custcache/db_api_queries.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/notify_kinds.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::DataModuleTest;

class DbApiQueries : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module();
    Exec("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM) values (12, 345, 2)");
    Exec("insert into USERS_PROFILES (ID_XO, NAME) values (7, 'Петров')");
    fSavedLimit = maxCntBadAuth.load();
    fSavedMinutes = timeBanForBadAuth.load();
  }
  void TearDown() override {
    maxCntBadAuth = fSavedLimit;
    timeBanForBadAuth = fSavedMinutes;
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  std::string Text(const std::string& Sql) const {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() || rows.Field(0).IsNull() ? std::string("<none>") : rows.Field(0).AsString();
  }
  std::vector<std::string> Journal() const {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open("select ACTION_TEXT from USERACTIONSLOG order by ID_ACTION");
    std::vector<std::string> texts;
    for (; !rows.Eof(); rows.Next()) texts.push_back(rows.Field(0).IsNull() ? "" : rows.Field(0).AsString());
    return texts;
  }
  TRecPhone Phone(const std::string& Number, std::int32_t Code, std::uint8_t Status) {
    TRecPhone rec{};
    rec.IdPhone = -1;
    rec.IdOwner = 12;
    rec.TypeOwner = 1;
    rec.TypePhone = 10;
    rec.SetPhone(Number);
    rec.SetPhoneDigit(Number);
    rec.Code = Code;
    rec.StatusNotify = Status;
    return rec;
  }
  std::int32_t Save(const TRecPhone& Rec) { return InsertPhone(&fDm->xSTA_TA, Rec, 0, 7, -1, "PC1"); }

  std::unique_ptr<TDM_44> fDm;
  std::int32_t fSavedLimit = 0;
  std::int32_t fSavedMinutes = 0;
};

TEST_F(DbApiQueries, DeletingAnUnknownPhoneStillTakesAnIdAndJournals) {
  const std::int32_t id = Save(Phone("111", 0, 1));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(Count("select gen_id(ID_PHONE_GEN, 0) from rdb$database"), 1);
  EXPECT_EQ(Count("select count(*) from PHONES"), 0);
  EXPECT_THAT(Journal(), ::testing::ElementsAre("Для карточки 345.2 удален тел. SMS-оповещения \"111\""));
  EXPECT_EQ(Text("select USER_NAME from USERACTIONSLOG"), "Петров");
  EXPECT_EQ(Text("select COMP_NAME from USERACTIONSLOG"), "PC1");
  EXPECT_NE(Text("select LASTCUSTUPDATE from ANOTHERCUST where ID_CUST = 12"), "<none>");
}

TEST_F(DbApiQueries, NewPhonesStoreTheirStatusAndJournalIt) {
  const std::int32_t kept = Save(Phone("+7 (900) 1", 1, kRecPhoneKeepStatus));
  ASSERT_GT(kept, 0);
  EXPECT_EQ(Count("select STATUS_NOTIFY from PHONES where ID_PHONE = " + std::to_string(kept)), 1);
  const std::int32_t off = Save(Phone("222", 1, 2));
  ASSERT_GT(off, kept);
  EXPECT_EQ(Count("select STATUS_NOTIFY from PHONES where ID_PHONE = " + std::to_string(off)), 2);
  const std::vector<std::string> journal = Journal();
  ASSERT_EQ(journal.size(), 2u);
  std::string events = NotifyMaskToText(1);
  ASSERT_GT(events.size(), 2u);
  events.resize(events.size() - 2);
  EXPECT_EQ(journal[0], "Для карточки 345.2 добавлен тел. SMS-оповещения \"+7 (900) 1\" события (" + events + ")");
  EXPECT_THAT(journal[1], StartsWith("Для карточки 345.2 добавлен выключенный тел. SMS-оповещения \"222\""));
}

TEST_F(DbApiQueries, ChangesOfAStoredPhoneAreJournalledByWhatChanged) {
  const std::int32_t id = Save(Phone("333", 1, 1));
  struct TCase {
    std::int32_t Code;
    std::uint8_t Status;
    std::string Journal;
  };
  const TCase cases[] = {
      {1, 1, ""},
      {1, 2, "Для карточки 345.2 и тел. \"333\" было выключено SMS-оповещение"},
      {3, 2, "Для карточки 345.2 и тел. \"333\" изменены события SMS-оповещения стало ("},
      {1, 1, "Для карточки 345.2 и тел. \"333\" было включено SMS-оповещение и изменены события"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Save(Phone("333", c.Code, c.Status)), id);
    const std::vector<std::string> journal = Journal();
    if (c.Journal.empty()) {
      EXPECT_EQ(journal.back(), "") << c.Code;
    } else {
      EXPECT_THAT(journal.back(), StartsWith(c.Journal)) << c.Code;
    }
  }
  EXPECT_EQ(Count("select count(*) from PHONES"), 1);
  EXPECT_EQ(Count("select CODE from PHONES"), 1);
}

TEST_F(DbApiQueries, PhoneTextsTravelAsParameters) {
  const std::int32_t id = Save(Phone("1'); delete from PHONES; --", 1, 1));
  ASSERT_GT(id, 0);
  EXPECT_EQ(Text("select PHONE from PHONES"), "1'); delete from PHONES; --");
}

TEST_F(DbApiQueries, ABranchOfPhonesGetsTheNewNumberAndOneJournalRowEach) {
  Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE) values (5, 12, 1, 10, 'old5')");
  Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE) values (7, 12, 1, 10, 'old7')");
  Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE) values (9, 12, 1, 10, 'old9')");
  for (const char* bad : {"5,x", "", "5,,7", "5;7"}) {
    EXPECT_FALSE(DelPhoneBranch(&fDm->xSTA_TA, "+7 912", bad, -1, -1, -1, "")) << bad;
  }
  EXPECT_EQ(Count("select count(*) from PHONES where PHONE like 'old%'"), 3);
  EXPECT_TRUE(Journal().empty());

  EXPECT_TRUE(DelPhoneBranch(&fDm->xSTA_TA, "+7 (912) 3", "5,7", -1, -1, -1, ""));
  EXPECT_EQ(Text("select PHONE_DIGIT from PHONES where ID_PHONE = 7"), "79123");
  EXPECT_EQ(Text("select PHONE from PHONES where ID_PHONE = 9"), "old9");
  EXPECT_THAT(Journal(), ::testing::ElementsAre(
                             "Для карточки 345.2 изменен номер тел. оповещения c \"old5\" на \"+7 (912) 3\"",
                             "Для карточки 345.2 изменен номер тел. оповещения c \"old7\" на \"+7 (912) 3\""));
}

TEST_F(DbApiQueries, AJournalRowNamesAnUnknownOperatorByItsId) {
  ASSERT_TRUE(StartTranz(&fDm->xSTA_TA));
  AddToProtokol(fDm->xSTA_TA, std::string(250, 'a'), -1, 99, -1, "", -1);
  ASSERT_TRUE(StopTranz(&fDm->xSTA_TA));
  EXPECT_EQ(Text("select USER_NAME from USERACTIONSLOG"), "Неизвестный оператор с Id = 99");
  EXPECT_EQ(Text("select ACTION_TEXT from USERACTIONSLOG"), std::string(200, 'a'));
  EXPECT_EQ(Count("select OBJ_ID from USERACTIONSLOG"), -1);
}

TEST_F(DbApiQueries, FailedLoginsBanAfterTheLimit) {
  maxCntBadAuth = 2;
  timeBanForBadAuth = 21;
  TGuidBytes guid{};
  guid[0] = 0xAB;
  std::string message;
  EXPECT_EQ(ActionAfterAuth(&fDm->xSTA_TA, guid, 3, 0, message), 1);
  EXPECT_EQ(message, "");
  EXPECT_EQ(IsBanConnect(&fDm->xSTA_TA, guid, 3), "");
  EXPECT_EQ(ActionAfterAuth(&fDm->xSTA_TA, guid, 3, 0, message), 2);
  EXPECT_EQ(message, "Превышено количество попыток входа.\nПовторное подключение возможно через 21 минуту.");
  EXPECT_THAT(IsBanConnect(&fDm->xSTA_TA, guid, 3), StartsWith("Превышено количество попыток входа.\n"));
  EXPECT_EQ(ActionAfterAuth(&fDm->xSTA_TA, guid, 3, 1, message), 0);
  EXPECT_EQ(IsBanConnect(&fDm->xSTA_TA, guid, 3), "");

  maxCntBadAuth = 0;
  EXPECT_EQ(ActionAfterAuth(&fDm->xSTA_TA, guid, 3, 0, message), 0);
  EXPECT_FALSE(CreateAlarmBan(&fDm->xSTA_TA, "{g}", 3, 1, "ip", "pc", "", "", "1", "i", -1));
}

TEST_F(DbApiQueries, AnAlarmBanWritesItsRowAndEvent) {
  maxCntBadAuth = 3;
  EXPECT_TRUE(CreateAlarmBan(&fDm->xSTA_TA, "{g}", 3, 1, "10.0.0.1", "pc", "", "", "1.2", "x'y", 7));
  EXPECT_EQ(Text("select LOGIN from BAN_ALARM_INFO"), "Петров");
  EXPECT_EQ(Text("select INFO from BAN_ALARM_INFO"), "x'y");
  EXPECT_EQ(Count("select CODE from EVENTS"), 257);
  EXPECT_EQ(Count("select EV_CLASS from EVENTS"), 1064960);
}

TEST(BanMessageText, EndingFollowsTheNumber) {
  const std::string head = "Превышено количество попыток входа.";
  const std::string wait = head + "\nПовторное подключение возможно через ";
  EXPECT_EQ(BanMessage(0, 30), "");
  EXPECT_EQ(BanMessage(1, 0), head);
  const std::pair<int, std::string> cases[] = {{-5, "1 минуту."}, {1, "1 минуту."},   {21, "21 минуту."},
                                               {3, "3 минуты."},  {15, "15 минут."}, {25, "25 минут."},
                                               {121, "121 минут."}, {11, "11 минут."}, {42, "42 минуты."}, {1042, "1042 минут."}};
  for (const auto& [minutes, tail] : cases) EXPECT_EQ(BanMessage(1, minutes), wait + tail) << minutes;
}

TEST(ServerVersions, TheEngineAndFileMustBelongTogether) {
  struct TCase {
    int Major, Minor, OdsMajor, OdsMinor;
    bool Ok;
  };
  const TCase cases[] = {{3, 0, 12, 0, true},  {3, 0, 12, 2, true},  {3, 0, 12, 3, false}, {2, 5, 11, 2, true},
                         {2, 1, 11, 1, false}, {2, 1, 11, 2, true},  {2, 0, 11, 0, true},  {1, 5, 10, 1, true},
                         {1, 5, 10, 0, false}, {1, 0, 10, 0, true},  {4, 0, 13, 0, false}};
  for (const TCase& c : cases)
    EXPECT_EQ(ServerVersionsMatch(c.Major, c.Minor, c.OdsMajor, c.OdsMinor), c.Ok)
        << c.Major << "." << c.Minor << " " << c.OdsMajor << "." << c.OdsMinor;
}

TEST_F(DbApiQueries, TheEmbeddedEngineMatchesItsOwnFile) {
  std::string engine;
  std::string file;
  EXPECT_TRUE(CheckServerVersions(fDm->DB1, engine, file));
  EXPECT_THAT(engine, StartsWith("3.0."));
  EXPECT_THAT(file, StartsWith("12."));
}

}  // namespace
}  // namespace qardoa::krn
