// Database creation through the built library's exports, on the embedded engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

#include "dbupdate/include/qrddbupdate_abi.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"
#include "framework/testing/test_files.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::dbup {
namespace {

namespace fs = std::filesystem;

const qrd_char16* CreationText(const std::string& Text) {
  static std::deque<std::u16string> Kept;  // elements never move
  Kept.push_back(Utf8ToUtf16(Text));
  return Kept.back().c_str();
}

class DatabaseCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Lib.Get<qrd_SetNotification>("SetNotification")(&test::RecordNotice));
    test::ClearNotices();
  }
  bool CreateDBEx(const fs::path& Path, const std::string& Version = "3.8.3") {
    return Lib.Get<qrd_CreateDBEx>("CreateDBEx")(CreationText(""), CreationText(Path.string()), CreationText(""),
                                                 CreationText(""), CreationText("SYSDBA"), CreationText("s'cret"),
                                                 CreationText(Version), CreationText(""), 1203);
  }
  bool Logged(const std::string& Line) const {
    const std::vector<std::string> Lines = test::NoticeTexts(4);
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }
  bool Refused() const { return test::AnyNoticeContains("ЗАБЛОКИРОВАНО"); }

  qardoa::test::TempFolder Folder{"qrd-create"};
  test::TLoadedLibrary Lib;
};

TEST_F(DatabaseCreationTest, AnExistingDatabaseOrFileIsNeverTouched) {
  test::ScratchDatabase Db;
  const auto Objects = [&Db] {
    test::Attachment A(Db.path());
    return A.Scalar("select count(*) || '/' || max(ID) from OBJECTS");
  };
  const auto Before = Objects();
  EXPECT_FALSE(CreateDBEx(Db.path()));
  EXPECT_TRUE(Logged("База данных уже существует!"));
  EXPECT_TRUE(Logged("[ERROR] Файл базы данных по данному пути СУЩЕСТВУЕТ."));
  EXPECT_TRUE(test::AnyNoticeContains("Версия БД 1203"));
  EXPECT_TRUE(Logged("-> Создание базы данных завершено с ошибками."));
  EXPECT_EQ(Objects(), Before);

  // The database that answered freed the library; a plain file at the path is refused too.
  const fs::path Plain = fs::path(Folder.Path()) / "plain.fdb";
  std::ofstream(Plain, std::ios::binary) << "not a database";
  test::ClearNotices();
  EXPECT_FALSE(CreateDBEx(Plain));
  EXPECT_FALSE(Refused());
  EXPECT_TRUE(Logged("[ERROR] Файл базы данных по данному пути СУЩЕСТВУЕТ."));
  EXPECT_EQ(qardoa::test::ReadFile(Plain.string()), "not a database");

  // That refusal keeps the library taken.
  test::ClearNotices();
  EXPECT_FALSE(CreateDBEx(fs::path(Folder.Path()) / "other.fdb"));
  EXPECT_TRUE(Refused());
}

TEST_F(DatabaseCreationTest, AVersionWithoutItsScriptCreatesNothing) {
  const fs::path Path = fs::path(Folder.Path()) / "old.fdb";
  EXPECT_FALSE(CreateDBEx(Path, "3.7.0"));
  EXPECT_TRUE(Logged("[ERROR] Скрипт базы даных для данной версии не обнаружен."));
  EXPECT_TRUE(test::AnyNoticeContains("[EXCEPTION] TCommonData.TryToCreateDB: "));
  EXPECT_TRUE(Logged("-> Создание базы данных завершено с ошибками."));
  EXPECT_FALSE(fs::exists(Path));
}

TEST_F(DatabaseCreationTest, ANewDatabaseInAMissingFolderEndsAtTheLastUpdate) {
  const fs::path Path = fs::path(Folder.Path()) / "new" / "it's here" / "base.fdb";
  ASSERT_TRUE(CreateDBEx(Path));
  EXPECT_TRUE(fs::exists(Path));
  EXPECT_TRUE(Logged("-> Путь проверен. Все необходимые директории созданы."));
  EXPECT_TRUE(Logged("-> Создание базы данных завершено успешно."));
  EXPECT_FALSE(test::AnyNoticeContains("s'cret")) << "the create statement appears in no line";

  std::vector<test::TNotice> Splashes;
  for (const test::TNotice& N : test::Notices())
    if (N.EventType == 1) Splashes.push_back(N);
  ASSERT_FALSE(Splashes.empty());
  EXPECT_EQ(Splashes.back().Text, "Версия БД обновлена! Версия БД 1203.");
  EXPECT_EQ(Splashes.back().Param2, 11);
  std::vector<std::int32_t> Stage12;
  std::vector<std::int32_t> Stages;
  for (const test::TNotice& N : Splashes) {
    if (N.Param2 == 12 && N.Param1 >= 0) Stage12.push_back(N.Param1);
    if (Stages.empty() || Stages.back() != N.Param2) Stages.push_back(N.Param2);
  }
  ASSERT_FALSE(Stage12.empty());
  EXPECT_TRUE(std::is_sorted(Stage12.begin(), Stage12.end()));
  EXPECT_EQ(Stage12.back(), 10000);
  EXPECT_EQ(Stages, (std::vector<std::int32_t>{-1, 12, 13, 85, -1, 11}));

  test::Attachment A(Path);
  EXPECT_EQ(A.Scalar("select trim(RDB$CHARACTER_SET_NAME) from RDB$DATABASE"), "WIN1251");
  EXPECT_EQ(A.Scalar("select count(*) from OBJECTS where NCNTYPE = 147"), "3");
  std::int32_t Version = 0;
  EXPECT_TRUE(Lib.Get<qrd_VersionDBEx>("VersionDBEx")(CreationText(""), CreationText(Path.string()), CreationText(""),
                                                      CreationText(""), CreationText("SYSDBA"), CreationText("pw"),
                                                      CreationText("3.8.3"), &Version));
  EXPECT_EQ(Version, 1203);
}

}  // namespace
}  // namespace qardoa::dbup
