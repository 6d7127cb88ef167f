// The task latch around update runs, through the exports of the library built over the
// fixture set of update scripts: only an update with a program version that succeeds
// frees the library for the next main task.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "dbupdate/include/qrddbupdate_abi.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"
#include "framework/database/qrddbupdate.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::dbup {
namespace {

constexpr const char* kLatchBusyLine = "[ERROR] ЗАБЛОКИРОВАНО. Библиотека выполняет другую задачу.";

const qrd_char16* LatchText(const std::string& Text) {
  static std::deque<std::u16string> Kept;  // elements never move
  Kept.push_back(Utf8ToUtf16(Text));
  return Kept.back().c_str();
}

class UpdateLatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Lib.Get<qrd_SetNotification>("SetNotification")(&test::RecordNotice));
    test::Attachment A(Db.path());
    A.Execute("delete from version_info");
    A.Execute("insert into version_info (vernumber, vmajor, vminor, vrelease) values (100, 3, 7, 0)");
    A.Execute("insert into version_info (vernumber, vmajor, vminor, vrelease) values (103, 3, 7, 0)");
    A.Commit();
    test::ClearNotices();
  }
  bool UpdateDBEx(const std::string& VersionForTest, std::int32_t UpdateIndex = 0) {
    test::ClearNotices();
    return Lib.Get<qrd_UpdateDBEx>("UpdateDBEx")(LatchText(""), LatchText(Db.path().string()), LatchText(""),
                                                 LatchText(""), LatchText("SYSDBA"), LatchText("pw"), UpdateIndex,
                                                 LatchText(VersionForTest));
  }
  bool Refused() const { return test::AnyNoticeContains(kLatchBusyLine); }
  std::int32_t Version() {
    std::int32_t Value = 0;
    EXPECT_TRUE(Lib.Get<qrd_VersionDBEx>("VersionDBEx")(LatchText(""), LatchText(Db.path().string()),
                                                        LatchText(""), LatchText(""), LatchText("SYSDBA"),
                                                        LatchText("pw"), LatchText("3.8.3"), &Value));
    return Value;
  }

  test::ScratchDatabase Db;
  test::TLoadedLibrary Lib;
};

TEST_F(UpdateLatchTest, ASuccessfulTestUpdateFreesTheLibraryAndAPlainOneKeepsIt) {
  EXPECT_TRUE(UpdateDBEx("3.8.3"));
  EXPECT_TRUE(test::AnyNoticeContains("-> Обновление базы данных завершено успешно."));
  EXPECT_EQ(Version(), 205);

  // Free again: the next test update is served (the database is current by now).
  EXPECT_TRUE(UpdateDBEx("3.8.3"));
  EXPECT_FALSE(Refused());
  EXPECT_TRUE(test::AnyNoticeContains("Отсутствуют необходимые для базы данных обновления."));

  // Without a program version the run succeeds too, but the latch stays.
  EXPECT_TRUE(UpdateDBEx("", 205));
  EXPECT_FALSE(Refused());
  EXPECT_FALSE(UpdateDBEx("3.8.3"));
  EXPECT_TRUE(Refused());
}

TEST_F(UpdateLatchTest, AFailingTestUpdateKeepsTheLatch) {
  {
    test::Attachment A(Db.path());
    A.Execute("create table T_UP_200 (X integer)");
    A.Commit();
  }
  EXPECT_FALSE(UpdateDBEx("3.8.3"));
  EXPECT_FALSE(Refused());
  EXPECT_FALSE(UpdateDBEx("3.8.3"));
  EXPECT_TRUE(Refused());
}

}  // namespace
}  // namespace qardoa::dbup
