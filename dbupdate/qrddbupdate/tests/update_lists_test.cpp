// The update lists on the fixture set of update scripts (ids 100, 103, 200, 201, 203, 205)
// and real embedded databases.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/qrddbupdate/version_text.h"
#include "dbupdate/tests/schema_database.h"

namespace qardoa::dbup {
namespace {

class UpdateListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    SetDebugFlag(true);
    test::ClearNotices();
    DM.CreateUpdatesList();
    DM.FillUpdatesList();
    DM.SortUpdatesList();
  }
  void TearDown() override {
    SetNotifyCallback(nullptr);
    SetDebugFlag(false);
  }
  bool Logged(const std::string& Line) const {
    const std::vector<std::string> Lines = test::NoticeTexts(4);
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }
  static std::vector<std::int32_t> Ids(const TUpdateMemTable& List) {
    std::vector<std::int32_t> Result;
    for (const TUpdateRow* R : List.Rows()) Result.push_back(R->UpdateIdentificator);
    return Result;
  }
  // A database whose VERSION_INFO holds exactly these rows (id, major, minor, release).
  void Record(std::initializer_list<std::array<int, 4>> Rows, bool WithVersions = true) {
    test::Attachment A(Db.path());
    A.Execute("delete from version_info");
    for (const auto& R : Rows)
      A.Execute("insert into version_info (vernumber, vmajor, vminor, vrelease) values (" +
                std::to_string(R[0]) + ", " + std::to_string(R[1]) + ", " + std::to_string(R[2]) +
                ", " + std::to_string(R[3]) + ")");
    A.Commit();
    if (!WithVersions) {
      A.Execute("alter table version_info drop vmajor");
      A.Execute("alter table version_info drop vminor");
      A.Execute("alter table version_info drop vrelease");
      A.Commit();
    }
    std::string Error;
    ASSERT_TRUE(DM.ConnectDB({"", Db.path().string(), "", "", "SYSDBA", "pw"}, Error)) << Error;
    DM.CreateUserUpdatesList();
    DM.FillUserUpdatesList();
    DM.SortUserUpdatesList();
  }

  test::ScratchDatabase Db;
  TDM1 DM;
};

TEST_F(UpdateListsTest, CarriedUpdatesInVersionOrderMissingIdsSkipped) {
  EXPECT_EQ(Ids(*DM.FUpdatesList), (std::vector<std::int32_t>{100, 103, 201, 200, 203, 205}));
  EXPECT_TRUE(Logged("[DEBUG] Последний файл обновления Id: 205"));
  EXPECT_TRUE(Logged("[DEBUG] Файл обновления (id: 101) не обнаружен."));
  EXPECT_TRUE(Logged("[DEBUG] Файл обновления (id: 204) не обнаружен."));
  EXPECT_TRUE(Logged("[DEBUG] Количество обновлений = 6"));
  EXPECT_TRUE(Logged("[DEBUG] Cодержимое списка: 100(3.7.0); 103(3.7.0); 201( 3.7.1); 200(3.7.2); "
                     "203(3.8.0); 205(3.8.3);"));
  const TUpdateRow* Row = DM.FUpdatesList->FindId(205);
  ASSERT_NE(Row, nullptr);
  EXPECT_EQ(Row->UpdateSQL,
            "/* [version:3.8.3] */\n/* [comment:Проверка 'кавычек' и кириллицы] */\ncreate table T_UP_205 (I integer);\n"
            "/*! UPDATE PARAMS 9001, 1;\r\n*/\n");
  EXPECT_EQ(Row->UpdateStatus, kStatusNotToApply);
}

TEST_F(UpdateListsTest, TheUpdateOfAProgramVersion) {
  const struct {
    const char* Version;
    std::int32_t Id;
  } Cases[] = {{"3.8.3", 205}, {"3.8.4", 205}, {"3.8.0", 203}, {"3.7.2", 200}, {"3.7.9", 201},
               {"3.7.0", 103}, {"2.0.0", -1},  {"0.1.2", -1},  {"3.9.0", -1},  {"3.x.1", -1}};
  for (const auto& C : Cases) EXPECT_EQ(DM.getNumberUpdateByVersion(C.Version), C.Id) << C.Version;
}

TEST_F(UpdateListsTest, VersionTextsAndComparisons) {
  test::ClearNotices();
  EXPECT_EQ(VersionToVStr(strToVersion("3.8")), "3.8.0");
  EXPECT_EQ(VersionToVStr(strToVersion("3.8.1.9")), "3.8.1");
  EXPECT_EQ(VersionToVStr(strToVersion("3.8.")), "3.8.0");
  EXPECT_TRUE(test::Notices().empty());
  EXPECT_EQ(VersionToVStr(strToVersion("3.x.1")), "3.0.0");
  EXPECT_EQ(test::NoticeTexts(4),
            std::vector<std::string>{"[EXCEPTION] TCommonData.strToVersion: 'x' is not a valid integer value"});
  EXPECT_EQ(VersionToVStr(strToVersion("$3.1.1")), "0.0.0");

  const TVersion V371{3, 7, 1}, V380{3, 8, 0};
  const bool Expected[][5] = {
      // a < b, a > b, a = b, a <= b, a >= b
      {true, false, false, true, false},  // 3.7.1 vs 3.8.0
      {false, false, true, true, true},   // 3.7.1 vs 3.7.1
  };
  for (std::int32_t Mode = 0; Mode < 5; ++Mode) {
    EXPECT_EQ(CompareVersion(V371, V380, Mode), Expected[0][Mode]) << Mode;
    EXPECT_EQ(CompareVersion(V371, V371, Mode), Expected[1][Mode]) << Mode;
  }
  EXPECT_FALSE(CompareVersion(V371, V371, 5));
  EXPECT_TRUE(CompareUpdateInfo({1040, V380}, {1042, {3, 7, 2}}, 1));
  EXPECT_TRUE(CompareUpdateInfo({200, V371}, {201, V371}, 0));
  EXPECT_FALSE(CompareUpdateInfo({200, V371}, {201, V371}, 2));
}

TEST_F(UpdateListsTest, FilterModes) {
  DM.FUserUpdateIntent = {200, {3, 7, 2}};
  DM.FUpdatesList->Filtered = true;
  DM.FUpdatesList->Tag = 0;
  EXPECT_EQ(Ids(*DM.FUpdatesList), (std::vector<std::int32_t>{100, 103, 201, 200}));
  for (TUpdateRow* R : DM.FUpdatesList->Rows()) R->UpdateStatus = R->UpdateIdentificator % 3;
  DM.FUpdatesList->Tag = 1;
  EXPECT_EQ(Ids(*DM.FUpdatesList), (std::vector<std::int32_t>{100, 103}));
  DM.FUpdatesList->Tag = 2;
  EXPECT_EQ(Ids(*DM.FUpdatesList), (std::vector<std::int32_t>{200}));
  DM.FUpdatesList->Tag = 7;
  EXPECT_EQ(Ids(*DM.FUpdatesList).size(), 6u);
}

TEST_F(UpdateListsTest, RecordedUpdatesWithTheirVersions) {
  Record({{201, 3, 7, 1}, {100, 3, 7, 0}, {1150, 3, 8, 1}});
  EXPECT_TRUE(DM.FieldVMajorIsExist && DM.FieldVMinorIsExist && DM.FieldVReleaseIsExist);
  EXPECT_EQ(Ids(*DM.FUserUpdatesList), (std::vector<std::int32_t>{100, 201, 1150}));
  EXPECT_TRUE(Logged("[DEBUG] Таблица version_info содержит 3 записей."));
  EXPECT_TRUE(Logged("[DEBUG] Таблица version_info содержит поля версии обновлений."));
  DM.GetUserUpdatesListState("3.7.2");
  EXPECT_EQ(DM.FUserUpdateInitialState.FUpdateID, 201);
  EXPECT_EQ(VersionToVStr(DM.FUserUpdateInitialState.FVersion), "3.7.1");
  test::ClearNotices();
  DM.GetUserUpdatesListState("");
  EXPECT_EQ(DM.FUserUpdateInitialState.FUpdateID, 1150);
  EXPECT_EQ(VersionToVStr(DM.FUserUpdateInitialState.FVersion), "3.7.0");
  EXPECT_TRUE(Logged("[ERROR] Не удалось извлечь версию текущего обновления."));
}

TEST_F(UpdateListsTest, WithoutVersionColumnsVersionsComeFromTheCarriedScripts) {
  Record({{201, 3, 7, 1}, {203, 3, 8, 0}, {150, 3, 8, 3}}, false);
  EXPECT_FALSE(DM.FieldVMajorIsExist || DM.FieldVMinorIsExist || DM.FieldVReleaseIsExist);
  EXPECT_TRUE(Logged("[DEBUG] Таблица version_info НЕ СОДЕРЖИТ поля версии обновлений."));
  EXPECT_TRUE(Logged("[DEBUG] Cодержимое списка: 150(3.7.0); 201( 3.7.1); 203(3.8.0);"));
  DM.GetUserUpdatesListState("3.8.3");
  EXPECT_EQ(DM.FUserUpdateInitialState.FUpdateID, 203);
}

TEST_F(UpdateListsTest, AnEmptyVersionInfo) {
  Record({});
  EXPECT_TRUE(Logged("[ERROR] -> В таблице version_info отсутствуют какие-либо записи."));
  EXPECT_EQ(DM.FUserUpdatesList->RecordCount(), 0u);
  DM.GetUserUpdatesListState("");
  EXPECT_EQ(DM.FUserUpdateInitialState.FUpdateID, -1);
  EXPECT_TRUE(Logged("[ERROR] Не удалось извлечь версию текущего обновления."));
}

TEST_F(UpdateListsTest, StatusOfEachCarriedUpdate) {
  Record({{100, 3, 7, 0}, {200, 3, 7, 2}});
  DM.GetUserUpdatesListState("3.8.3");
  ASSERT_EQ(DM.FUserUpdateInitialState.FUpdateID, 200);
  DM.FUserUpdateIntent = {205, {3, 8, 3}};
  DM.FUpdatesList->Tag = 0;
  DM.FUpdatesList->Filtered = true;
  test::ClearNotices();
  bool Missing = false;
  for (TUpdateRow* R : DM.FUpdatesList->Rows()) DM.SetUpdateStatus(*R, {3, 8, 3}, Missing);
  EXPECT_TRUE(Missing);
  std::vector<std::pair<std::int32_t, std::int32_t>> Statuses;
  for (TUpdateRow* R : DM.FUpdatesList->Rows()) Statuses.emplace_back(R->UpdateIdentificator, R->UpdateStatus);
  EXPECT_EQ(Statuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                          {100, 0}, {103, 2}, {201, 1}, {200, 0}, {203, 0}, {205, 1}}));
  EXPECT_EQ(test::NoticeTexts(4),
            (std::vector<std::string>{
                "[DEBUG] Обновление (id: 100; version: 3.7.0) существует.",
                "[DEBUG] Обновление № 103 (version: 3.7.0) не установлено. Запрещено обрабатывать в "
                "автоматическом режиме. Обратитесь за помощью к разработчику системы.",
                "Обновление № 201 (version:  3.7.1)не установлено.",
                "[DEBUG] Обновление (id: 200; version: 3.7.2) существует.",
                "[DEBUG] Обновление (id: 203; version: 3.8.0) не установлено. Обнаружен флаг "
                "зависимости от версии программы.",
                "Обновление № 205 (version: 3.8.3)не установлено.",
            }));
}

TEST_F(UpdateListsTest, CleaningDropsTheListsAndMarks) {
  DM.UpdatedParamsTemplates.push_back({});
  DM.CleanUpdatesLists();
  EXPECT_EQ(DM.FUpdatesList, nullptr);
  EXPECT_EQ(DM.FUserUpdatesList, nullptr);
  EXPECT_TRUE(DM.UpdatedParamsTemplates.empty());
}

}  // namespace
}  // namespace qardoa::dbup
