// The built library through its C exports, loaded the way the update tool loads it.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dbupdate/include/qrddbupdate_abi.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"
#include "framework/database/qrddbupdate.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::dbup {
namespace {

using test::ClearNotices;
using test::Notices;
using test::TNotice;

constexpr const char* kBusyLine = "[ERROR] ЗАБЛОКИРОВАНО. Библиотека выполняет другую задачу.";

// UTF-16 texts for the exports, kept alive for the test.
const qrd_char16* W(const std::string& Text) {
  static std::deque<std::u16string> Kept;  // elements never move
  Kept.push_back(Utf8ToUtf16(Text));
  return Kept.back().c_str();
}

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override { Listen(); }
  void Listen() {
    ClearNotices();
    ASSERT_TRUE(Lib.Get<qrd_SetNotification>("SetNotification")(&test::RecordNotice));
  }
  bool UpdateDBEx(const std::string& Path, const std::string& VersionForTest) {
    return Lib.Get<qrd_UpdateDBEx>("UpdateDBEx")(W(""), W(Path), W(""), W(""), W("SYSDBA"),
                                                 W("pw"), 0, W(VersionForTest));
  }
  bool LoadActionsTemplatesEx(const std::string& Path) {
    return Lib.Get<qrd_LoadActionsTemplatesEx>("LoadActionsTemplatesEx")(
        W(""), W(Path), W(""), W(""), W("SYSDBA"), W("pw"), W(""));
  }
  test::TLoadedLibrary Lib;
};

TEST_F(ExportsTest, TheSeventeenExportsAndNothingOfTheFramework) {
  for (const char* Name :
       {"VersionDB", "VersionDBEx", "CreateDB", "CreateDBEx", "UpdateDB", "UpdateDBEx",
        "GetAttachments", "ExecuteSomeScript", "ExecuteSomeScriptEx", "GetIntValueFunc",
        "addMissingParam_AllDevices", "addMissingParam_AllDevicesEx", "LoadActionsTemplates",
        "LoadActionsTemplatesEx", "SetDebugMode", "SetNotification", "GetNotification"})
    EXPECT_NE(Lib.Find(Name), nullptr) << Name;
  // The framework's own C callback is linked into the library but stays inside it.
  EXPECT_EQ(Lib.Find("QrddbupdateNotify"), nullptr);
}

TEST_F(ExportsTest, SetAndGetNotification) {
  auto Get = Lib.Get<qrd_GetNotification>("GetNotification");
  auto Set = Lib.Get<qrd_SetNotification>("SetNotification");
  EXPECT_EQ(Get(), &test::RecordNotice);
  EXPECT_FALSE(Set(nullptr));
  EXPECT_EQ(Get(), nullptr);
  EXPECT_FALSE(Lib.Get<qrd_UpdateDB>("UpdateDB")(W(""), W(""), W(""), 0, W("")));
  Lib.Get<qrd_SetDebugMode>("SetDebugMode")(true);
  EXPECT_TRUE(Notices().empty());
  EXPECT_TRUE(Set(&test::ThrowingNotice));
  EXPECT_EQ(Get(), &test::ThrowingNotice);
}

TEST_F(ExportsTest, SetDebugModeSendsOnlyWhileTheModeIsOn) {
  auto SetDebugMode = Lib.Get<qrd_SetDebugMode>("SetDebugMode");
  EXPECT_TRUE(SetDebugMode(true));
  EXPECT_EQ(Notices(), (std::vector<TNotice>{{4, 0, 1, "[DEBUG] -> Режим работы установлен в [DEBUG]."}}));
  ClearNotices();
  EXPECT_TRUE(SetDebugMode(true));
  EXPECT_EQ(Notices(), (std::vector<TNotice>{{4, 0, 1, "[DEBUG] Установка режима работы..."},
                                            {4, 0, 1, "[DEBUG] -> Режим работы установлен в [DEBUG]."}}));
  ClearNotices();
  EXPECT_TRUE(SetDebugMode(false));
  EXPECT_EQ(Notices(), (std::vector<TNotice>{{4, 0, 1, "[DEBUG] Установка режима работы..."}}));
  ClearNotices();
  EXPECT_TRUE(SetDebugMode(false));
  EXPECT_TRUE(Notices().empty());
}

// Each plain export with an empty (or absent) path: heading, the path line, its own failure
// line, false; out values as the export promises.
TEST_F(ExportsTest, PlainFormsWithoutAPath) {
  std::int32_t Value = 77;
  std::int32_t Count = 9;
  struct TCase {
    const char* Export;
    std::function<bool()> Call;
    std::vector<std::string> Lines;
  };
  const std::vector<TCase> Cases = {
      {"VersionDB",
       [&] { return Lib.Get<qrd_VersionDB>("VersionDB")(W(""), W("u"), W("p"), W(""), &Value); },
       {"Файл базы данных: ", "-> Ошибка получения версии базы данных."}},
      {"CreateDB",
       [&] { return Lib.Get<qrd_CreateDB>("CreateDB")(W(""), W("u"), W("p"), W(""), W(""), 5); },
       {"СОЗДАНИЕ НОВОЙ БАЗЫ ДАННЫХ", "Файл базы данных: ", "-> Ошибка создания базы данных."}},
      {"UpdateDB",
       [&] { return Lib.Get<qrd_UpdateDB>("UpdateDB")(W(""), W("u"), W("p"), 5, W("")); },
       {"ОБНОВЛЕНИЕ БАЗЫ ДАННЫХ", "Файл базы данных: ",
        "-> Создание базы данных завершено с ошибками."}},
      {"UpdateDB with null texts",
       [&] { return Lib.Get<qrd_UpdateDB>("UpdateDB")(nullptr, nullptr, nullptr, 5, nullptr); },
       {"ОБНОВЛЕНИЕ БАЗЫ ДАННЫХ", "Файл базы данных: ",
        "-> Создание базы данных завершено с ошибками."}},
      {"ExecuteSomeScript",
       [&] {
         return Lib.Get<qrd_ExecuteSomeScript>("ExecuteSomeScript")(W(""), W("u"), W("p"),
                                                                   W("select 1 from rdb$database"));
       },
       {"ВЫПОЛНЕНИЕ ПРОИЗВОЛЬНОГО СКРИПТА", "Файл базы данных: ",
        "-> Применение произвольного скрипта завершено с ошибками."}},
      {"LoadActionsTemplates",
       [&] {
         return Lib.Get<qrd_LoadActionsTemplates>("LoadActionsTemplates")(W(""), W("u"), W("p"),
                                                                          W(""));
       },
       {"ЗАГРУЗКА ШАБЛОНОВ ДЕЙСТВИЙ", "Файл базы данных: ", "Ошибка загрузки шаблонов."}},
      {"addMissingParam_AllDevices",
       [&] {
         return Lib.Get<qrd_addMissingParam_AllDevices>("addMissingParam_AllDevices")(
             W(""), W("u"), W("p"), &Count);
       },
       {"ДОБАВЛЕНИЕ НЕДОСТАЮЩИХ ПАРАМЕТРОВ", "Файл базы данных: ",
        "Ошибка добавления недостающих параметров."}},
  };
  for (const TCase& C : Cases) {
    Lib.Reload();
    Listen();
    EXPECT_FALSE(C.Call()) << C.Export;
    std::vector<TNotice> Expected;
    for (const std::string& Line : C.Lines) Expected.push_back({4, 0, 0, Line});
    EXPECT_EQ(Notices(), Expected) << C.Export;
  }
  EXPECT_EQ(Value, 77);
  EXPECT_EQ(Count, 0);
}

TEST_F(ExportsTest, AfterAMainTaskTheLibraryRefusesTheNextButServesQueries) {
  test::ScratchDatabase Db;
  const std::string Path = Db.path().string();
  LoadActionsTemplatesEx(Path);
  ClearNotices();
  EXPECT_FALSE(UpdateDBEx(Path, ""));
  EXPECT_EQ(Notices(), (std::vector<TNotice>{{4, 0, 0, "ОБНОВЛЕНИЕ БАЗЫ ДАННЫХ"}, {4, 0, 2, kBusyLine}}));

  ClearNotices();
  EXPECT_FALSE(Lib.Get<qrd_ExecuteSomeScriptEx>("ExecuteSomeScriptEx")(
      W(""), W(Path), W(""), W(""), W("SYSDBA"), W("pw"), W("select 1 from rdb$database")));
  EXPECT_EQ(Notices(),
            (std::vector<TNotice>{{4, 0, 0, "ВЫПОЛНЕНИЕ ПРОИЗВОЛЬНОГО СКРИПТА"}, {4, 0, 2, kBusyLine}}));

  ClearNotices();
  std::vector<std::string> List;
  qrd_text_list Out{&List, [](void* Context, const qrd_char16* Text) {
                      static_cast<std::vector<std::string>*>(Context)->push_back(Utf16ToUtf8(Text));
                    }};
  EXPECT_TRUE(Lib.Get<qrd_GetAttachments>("GetAttachments")(W(""), W(Path), W(""), W(""),
                                                             W("SYSDBA"), W("pw"), false, &Out));
  EXPECT_TRUE(List.empty());
  std::int32_t Version = 5;
  EXPECT_TRUE(Lib.Get<qrd_VersionDBEx>("VersionDBEx")(W(""), W(Path), W(""), W(""), W("SYSDBA"),
                                                      W("pw"), W("3.8.3"), &Version));
  EXPECT_EQ(Version, 1203);
  EXPECT_FALSE(test::AnyNoticeContains("ЗАБЛОКИРОВАНО"));
  ClearNotices();
  Lib.Get<qrd_GetIntValueFunc>("GetIntValueFunc")(
      W(""), W(Path), W(""), W(""), W("SYSDBA"), W("pw"), W("select 1 from rdb$database"));
  EXPECT_FALSE(test::AnyNoticeContains("ЗАБЛОКИРОВАНО"));
  ASSERT_FALSE(Notices().empty());
  EXPECT_EQ(Notices().front(), (TNotice{4, 0, 0, "ВЫПОЛНЕНИЕ ПРОИЗВОЛЬНОГО СКРИПТА"}));
}

TEST_F(ExportsTest, AFailedTestUpdateKeepsTheLatch) {
  EXPECT_FALSE(UpdateDBEx("/nowhere/x.fdb", "3.8.3"));
  ClearNotices();
  EXPECT_FALSE(UpdateDBEx("/nowhere/x.fdb", "3.8.3"));
  EXPECT_EQ(Notices().back(), (TNotice{4, 0, 2, kBusyLine}));
}

TEST_F(ExportsTest, UnloadResetsTheLatchTheDebugFlagAndTheCallback) {
  Lib.Get<qrd_SetDebugMode>("SetDebugMode")(true);
  LoadActionsTemplatesEx("/nowhere/x.fdb");
  Lib.Reload();
  EXPECT_EQ(Lib.Get<qrd_GetNotification>("GetNotification")(), nullptr);
  Listen();
  Lib.Get<qrd_SetDebugMode>("SetDebugMode")(false);
  EXPECT_TRUE(Notices().empty());
  LoadActionsTemplatesEx("/nowhere/x.fdb");
  EXPECT_FALSE(test::AnyNoticeContains("ЗАБЛОКИРОВАНО"));
}

// A callback that raises on every notice never makes an export fail with an error.
TEST_F(ExportsTest, ACallbackThatRaisesNeverEscapes) {
  ASSERT_TRUE(Lib.Get<qrd_SetNotification>("SetNotification")(&test::ThrowingNotice));
  EXPECT_TRUE(Lib.Get<qrd_SetDebugMode>("SetDebugMode")(true));
  EXPECT_TRUE(Lib.Get<qrd_SetDebugMode>("SetDebugMode")(false));
  std::int32_t Value = 3;
  EXPECT_FALSE(Lib.Get<qrd_VersionDB>("VersionDB")(W(""), W(""), W(""), W(""), &Value));
  EXPECT_EQ(Value, 3);
  EXPECT_FALSE(Lib.Get<qrd_UpdateDB>("UpdateDB")(W(""), W(""), W(""), 0, W("")));
  EXPECT_FALSE(UpdateDBEx("/nowhere/x.fdb", ""));
  EXPECT_EQ(Lib.Get<qrd_GetIntValueFunc>("GetIntValueFunc")(W(""), W("/nowhere/x.fdb"), W(""),
                                                            W(""), W(""), W(""), W("")),
            -1);
}

}  // namespace
}  // namespace qardoa::dbup
