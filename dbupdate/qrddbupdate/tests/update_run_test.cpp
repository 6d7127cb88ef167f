// Update runs on real embedded databases with the fixture set of update scripts:
//   100 (3.7.0, no tag), 103 (3.7.0), 201 ( 3.7.1, pessimistic, a procedure between SET TERM),
//   200 (3.7.2, no terminator at its end), 203 (3.8.0, version dependent), 205 (3.8.3,
//   a Cyrillic comment with apostrophes, marks device type 9001/1 for a parameter refresh).
#include <gtest/gtest.h>

#include <algorithm>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"
#include "framework/text/code_page.h"

namespace qardoa::dbup {
namespace {

using test::TNotice;

class UpdateRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    SetDebugFlag(false);
  }
  void TearDown() override { SetNotifyCallback(nullptr); }
  TConnectionArgs Args() const { return {"", Db.path().string(), "", "", "SYSDBA", "pw"}; }
  void Record(std::initializer_list<int> Ids, const std::vector<std::string>& More = {}) {
    test::Attachment A(Db.path());
    A.Execute("delete from version_info");
    for (const int Id : Ids)
      A.Execute("insert into version_info (vernumber, vmajor, vminor, vrelease) values (" + std::to_string(Id) +
                ", 3, 7, 0)");
    for (const std::string& S : More) A.Execute(S);
    A.Commit();
    test::ClearNotices();
  }
  // VERSION_INFO as "id major.minor.release [comment]" lines, in id order.
  std::vector<std::string> Recorded() {
    test::Attachment A(Db.path());
    std::vector<std::string> Lines;
    for (const test::Row& R : A.Query("select vernumber || ' ' || vmajor || '.' || vminor || '.' || vrelease || "
                                      "coalesce(' [' || comments || ']', '') from version_info order by vernumber"))
      Lines.push_back(DecodeBytes(R[0].value_or(""), CodePage::Cp1251));
    return Lines;
  }
  bool Logged(const std::string& Line) const {
    const std::vector<std::string> Lines = test::NoticeTexts(4);
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }
  std::vector<std::string> Journal() const {
    std::vector<std::string> Lines;
    for (const TNotice& N : test::Notices())
      if (N.EventType == 2) Lines.push_back(std::to_string(N.Param1) + "," + std::to_string(N.Param2) + " " + N.Text);
    return Lines;
  }
  std::size_t Splashes() const {
    return static_cast<std::size_t>(std::count_if(test::Notices().begin(), test::Notices().end(),
                                                  [](const TNotice& N) { return N.EventType == 1; }));
  }

  test::ScratchDatabase Db;
  TDM1 DM;
};

TEST_F(UpdateRunTest, AppliesTheMissingUpdatesInVersionOrderAndRecordsThem) {
  Record({100, 103});
  EXPECT_TRUE(DM.TryToUpdateDB(Args(), 0, "3.8.3"));
  EXPECT_EQ(Recorded(), (std::vector<std::string>{
                            "100 3.7.0", "103 3.7.0", "200 3.7.2 [ second of 3.7.2]",
                            "201 3.7.1 [numbered later, older branch]",
                            "205 3.8.3 [Проверка 'кавычек' и кириллицы]"}));
  const std::vector<std::string> Lines = test::NoticeTexts(4);
  const auto At = [&Lines](const std::string& L) { return std::find(Lines.begin(), Lines.end(), L) - Lines.begin(); };
  EXPECT_LT(At("Применяем обновление (id: 201; version:  3.7.1)..."), At("Применяем обновление (id: 200; version: 3.7.2)..."));
  EXPECT_LT(At("Применяем обновление (id: 200; version: 3.7.2)..."), At("Применяем обновление (id: 205; version: 3.8.3)..."));
  EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "В тело скрипта добавлен символ \";\""), 1);
  EXPECT_TRUE(Logged("-> Обновление базы данных завершено успешно."));
  EXPECT_EQ(DM.GetIntValueTemplateFunc("select count(*) from T_UP_205"), -1) << "the connection is closed";
  test::Attachment A(Db.path());
  EXPECT_EQ(A.Scalar("select R from P_UP_201"), "201");
  EXPECT_EQ(A.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'T_UP_203'"), "0");
  // Mode 2: no splash, no journal show.
  EXPECT_EQ(Splashes(), 0u);
  EXPECT_EQ(std::count_if(test::Notices().begin(), test::Notices().end(),
                          [](const TNotice& N) { return N.EventType == 2 && N.Param1 == 100; }),
            0);
}

TEST_F(UpdateRunTest, AFailingUpdateIsNotRecordedAndStopsTheRun) {
  Record({100, 103}, {"create table T_UP_200 (X integer)"});
  EXPECT_FALSE(DM.TryToUpdateDB(Args(), 205, ""));
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"100 3.7.0", "103 3.7.0",
                                                  "201 3.7.1 [numbered later, older branch]"}));
  const std::vector<std::string> J = Journal();
  EXPECT_NE(std::find(J.begin(), J.end(),
                      "7,0 Ошибка применения обновлений.\nНе удалось применить обновление № 200.\nОбратитесь за "
                      "помощью к разработчику системы."),
            J.end());
  ASSERT_GE(J.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(J.end() - 5, J.end()),
            (std::vector<std::string>{"1,0 Требуемая версия БД 205", "1,0 Версия БД 201",
                                      "7,0 Ошибка обновления базы данных.\nТекущая версия базы данных не "
                                      "соответствует необходимой.\nОбратитесь за помощью к разработчику системы.",
                                      "1,7 Обновление базы данных завершено с ошибками.", "100,0 Error!"}));
  EXPECT_TRUE(Logged("[ERROR] -> Обновление базы данных завершено с ошибками."));
  EXPECT_GT(Splashes(), 0u);
  EXPECT_FALSE(DM.Connected());
}

TEST_F(UpdateRunTest, AnOldGapBelowTheCurrentUpdateIsLoggedNotApplied) {
  Record({100, 200});
  EXPECT_TRUE(DM.TryToUpdateDB(Args(), 0, "3.8.3"));
  EXPECT_TRUE(Logged("Обнаружены НЕДОСТАЮЩИЕ обновления:"));
  EXPECT_TRUE(Logged("Обновление № 103 (version: 3.7.0) не установлено."));
  EXPECT_FALSE(test::AnyNoticeContains("В базе данных обнаружены НЕДОСТАЮЩИЕ обновления:"))
      << "ids below 800 reach the log only";
  EXPECT_EQ(Recorded().size(), 4u);
  EXPECT_TRUE(Logged("-> Обновление базы данных завершено успешно."));
}

TEST_F(UpdateRunTest, ADatabaseAlreadyCurrentNeedsNothing) {
  Record({100, 103, 200, 201, 205});
  EXPECT_TRUE(DM.TryToUpdateDB(Args(), 0, "3.8.3"));
  EXPECT_TRUE(Logged("[ERROR] Отсутствуют необходимые для базы данных обновления."));
  const std::vector<std::string> J = Journal();
  EXPECT_NE(std::find(J.begin(), J.end(),
                      "7,0 Ошибка применения обновлений.\nОтсутствуют необходимые для базы данных обновления.\n"
                      "Обратитесь за помощью к разработчику системы."),
            J.end());
  EXPECT_TRUE(Logged("-> Обновление базы данных завершено успешно."));
}

TEST_F(UpdateRunTest, AVersionWithoutItsOwnUpdateIsRefused) {
  Record({100, 103});
  EXPECT_FALSE(DM.TryToUpdateDB(Args(), 0, "3.8.4"));
  EXPECT_TRUE(Logged("[ERROR] Запрашиваемое обновление не подходит для данной версии программы."));
  EXPECT_FALSE(DM.TryToUpdateDB(Args(), 0, "2.0.0"));
  EXPECT_TRUE(Logged("[EXCEPTION] TCommonData.TryToUpdateDB: Error: getNumberUpdateByVersion"));
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"100 3.7.0", "103 3.7.0"}));
}

TEST_F(UpdateRunTest, VersionColumnsAreAddedAndFilledFromTheCarriedScripts) {
  Record({100, 103, 150}, {"alter table version_info drop vmajor", "alter table version_info drop vminor",
                           "alter table version_info drop vrelease"});
  EXPECT_TRUE(DM.TryToUpdateDB(Args(), 0, "3.8.3"));
  EXPECT_TRUE(Logged("Отсутствует поле старшего номера в таблице обновлений. Создаём..."));
  EXPECT_TRUE(Logged("-> Подготовка таблицы обновлений завершена успешно."));
  const std::vector<std::string> R = Recorded();
  ASSERT_EQ(R.size(), 6u);
  EXPECT_EQ(R[2], "150 3.7.0");
}

// Device type 9001 (subtypes 1 and 2) shares template 77; object 5003 is a 9001/2 device
// that lacks parameters A and C.
const std::vector<std::string> kMarkedDevice = {
    "insert into TEMPLATES (ID_TEMPLATE, TEMPLATE) values (77, '<?xml version=\"1.0\"?><T><A><VALUE>1</VALUE></A>"
    "<B>2</B><C>3</C></T>')",
    "insert into DEV_TYPES_TEMPLATES (TYPE_, SUBTYPE_, TITLE, ID_TEMPLATE) values (9001, 1, 'a', 77)",
    "insert into DEV_TYPES_TEMPLATES (TYPE_, SUBTYPE_, TITLE, ID_TEMPLATE) values (9001, 2, 'b', 77)",
    "insert into OBJECTS (ID, NUMBER, LABEL, NCNTYPE, NCN) values (5003, 2, 'd3', 9001, 3)",
    "insert into OBJECTS_PROPERTIES (ID, DATA) values (5003, '<?xml version=\"1.0\"?><P><B>9</B></P>')"};

TEST_F(UpdateRunTest, TemplateMarksOfTheRunRefreshTheirDevicesAfterIt) {
  const auto Data = [this] {
    test::Attachment A(Db.path());
    return A.Scalar("select cast(DATA as varchar(200)) from OBJECTS_PROPERTIES where ID = 5003").value_or("");
  };
  const auto Refreshing = [] {
    return test::AnyNoticeContains("Пожалуйста подождите. Выполняются специальные команды для обновления...");
  };
  std::vector<std::string> Setup = kMarkedDevice;
  Setup.push_back("create table T_UP_205 (I integer)");
  Record({100, 103, 200, 201}, Setup);
  // Update 205 marks the type, then fails: its mark never becomes pending.
  EXPECT_FALSE(DM.TryToUpdateDB(Args(), 0, "3.8.3"));
  EXPECT_EQ(Data(), "<?xml version=\"1.0\"?><P><B>9</B></P>");
  EXPECT_FALSE(Refreshing());
  EXPECT_TRUE(DM.UpdatedParamsTemplates.empty());

  Record({100, 103, 200, 201}, {"drop table T_UP_205"});
  EXPECT_TRUE(DM.TryToUpdateDB(Args(), 0, "3.8.3"));
  EXPECT_EQ(Data(), "<?xml version=\"1.0\"?><P><C>3</C><A>1</A><B>9</B></P>") << "type 9001/2 shares the template";
  EXPECT_TRUE(Refreshing());
  EXPECT_TRUE(DM.UpdatedParamsTemplates.empty()) << "the run leaves no marks behind";
}

}  // namespace
}  // namespace qardoa::dbup
