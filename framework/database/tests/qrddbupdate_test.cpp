#include "framework/database/qrddbupdate.h"
#include "framework/text/utf8_chars.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/base/root_services.h"
#include "framework/testing/test_paths.h"

namespace qardoa {
namespace {

const std::string kFakeDir = qardoa::test::BuildPath(QARDOA_FAKE_QRDDBUPDATE_DIR);
const std::string kFull = kFakeDir + "/full/qrddbupdate.so";
const std::string kPartial = kFakeDir + "/partial/qrddbupdate.so";

class TCapture : public ILogger {
 public:
  void Write(const std::string& AText) override {
    std::lock_guard Guard(fLock);
    fLines.push_back(AText);
  }
  std::vector<std::string> Lines() {
    std::lock_guard Guard(fLock);
    return fLines;
  }

 private:
  std::mutex fLock;
  std::vector<std::string> fLines;
};

class Qrddbupdate : public ::testing::Test {
 protected:
  void SetUp() override { SetNotifyLogger(Notices); }
  void TearDown() override { SetNotifyLogger(nullptr); }
  std::shared_ptr<TCapture> Notices = std::make_shared<TCapture>();
};

TEST_F(Qrddbupdate, OperationsPassTheirArgumentsInTheLibrarysOrder) {
  std::vector<std::string> Trace;
  TQrddbupdate Lib;
  EXPECT_TRUE(Lib.Load(kFull, [&](const std::string& T) { Trace.push_back(T); }));
  EXPECT_TRUE(Lib.IsLoaded());
  ASSERT_EQ(Trace.size(), 14u);
  EXPECT_EQ(Trace[0], "SafeLoadLibrary(\"" + kFull + "\")");
  EXPECT_EQ(Trace[1].substr(0, 5), " = 0x");
  EXPECT_NE(Trace[2].find(", \"VersionDBEx\")"), std::string::npos);
  EXPECT_NE(Trace[12].find(", \"SetNotification\")"), std::string::npos);

  std::int32_t Ver = 0;
  EXPECT_TRUE(Lib.VersionDBEx("host", "3050", "/db/a.fdb", "SYSDBA", "pw", "/opt/fb", "3.8", Ver));
  EXPECT_EQ(Ver, 1203);
  EXPECT_TRUE(Lib.CreateDBEx("host", "3050", "/db/a.fdb", "SYSDBA", "pw", "/opt/fb", "3.8", 1203));
  EXPECT_FALSE(Lib.UpdateDBEx("host", "3050", "/db/a.fdb", "SYSDBA", "pw", "/opt/fb", "3.8", 7));
  EXPECT_TRUE(Lib.ExecuteSomeScriptExFunc("host", "3050", "/db/a.fdb", "SYSDBA", "pw", "/opt/fb",
                                          "update T set A = 'Б';"));
  std::vector<std::string> List = {"stale"};
  EXPECT_TRUE(Lib.GetAttachments("host", "3050", "/db/a.fdb", "SYSDBA", "pw", "/opt/fb", false, List));
  EXPECT_EQ(List, (std::vector<std::string>{"0x000001 Пётр", "0x000002 idle"}));
  EXPECT_TRUE(Lib.GetAttachments("host", "3050", "/db/a.fdb", "SYSDBA", "pw", "/opt/fb", true, List));
  EXPECT_EQ(List, (std::vector<std::string>{"0x000001 Пётр"}));
  const std::vector<std::string> Expected = {
      "event#1 0 0 VersionDBEx|host|/db/a.fdb|/opt/fb|3050|SYSDBA|pw|3.8",
      "event#1 1203 0 CreateDBEx|host|/db/a.fdb|/opt/fb|3050|SYSDBA|pw|3.8|",
      "event#1 7 0 UpdateDBEx|host|/db/a.fdb|/opt/fb|3050|SYSDBA|pw|3.8",
      "event#4 0 2 [ERROR] Ошибка обновления",
      "event#1 0 0 ExecuteSomeScriptEx|host|/db/a.fdb|/opt/fb|3050|SYSDBA|pw|update T set A = 'Б';",
      "event#1 0 0 GetAttachments|host|/db/a.fdb|/opt/fb|3050|SYSDBA|pw",
      "event#1 1 0 GetAttachments|host|/db/a.fdb|/opt/fb|3050|SYSDBA|pw",
  };
  EXPECT_EQ(Notices->Lines(), Expected);

  Trace.clear();
  Lib.Unload([&](const std::string& T) { Trace.push_back(T); });
  EXPECT_FALSE(Lib.IsLoaded());
  ASSERT_EQ(Trace.size(), 2u);
  EXPECT_EQ(Trace[0].substr(0, 13), "FreeLibrary(0");
  EXPECT_EQ(Trace[1], " = true");
}

TEST_F(Qrddbupdate, AnExportOfAnotherLibraryDoesNotCount) {
  // The incomplete stand-in links a library that has GetAttachments; the loader would find
  // it there, the binding must not take it.
  TQrddbupdate Lib;
  try {
    Lib.Load(kPartial);
    FAIL() << "loaded";
  } catch (const EMethodNotFoundException& E) {
    EXPECT_EQ(std::string(E.what()), kPartial + "@GetAttachments");
  }
  EXPECT_FALSE(Lib.IsLoaded());
}

TEST_F(Qrddbupdate, UnloadedOrMissing) {
  TQrddbupdate Lib;
  std::vector<std::string> List = {"stale"};
  EXPECT_THROW(Lib.GetAttachments("h", "p", "d", "u", "w", "b", false, List),
               EQrddbupdateUninitializedException);
  EXPECT_TRUE(List.empty());
  std::int32_t Ver = 0;
  try {
    Lib.VersionDBEx("h", "p", "d", "u", "w", "b", "v", Ver);
    FAIL() << "no error";
  } catch (const EQrddbupdateUninitializedException& E) {
    EXPECT_STREQ(E.what(), "DLL not initialized");
  }
  try {
    Lib.Load(kFakeDir + "/none/qrddbupdate.so");
    FAIL() << "no error";
  } catch (const EFileNotFoundException& E) {
    EXPECT_EQ(std::string(E.what()), kFakeDir + "/none/qrddbupdate.so");
  }
  EXPECT_FALSE(Lib.IsLoaded());
}

TEST_F(Qrddbupdate, ABareNameLoadsTheFileOfTheWorkingFolder) {
  const auto Saved = std::filesystem::current_path();
  std::filesystem::current_path(kFakeDir + "/full");
  TQrddbupdate Lib;
  EXPECT_NO_THROW(Lib.Load("qrddbupdate.so"));
  std::filesystem::current_path(Saved);
  EXPECT_TRUE(Lib.IsLoaded());
  EXPECT_EQ(Lib.Filename(), "qrddbupdate.so");
}

TEST(QrddbupdatePath, FolderSwitch) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Expected;
  };
  const TCase Cases[] = {
      {{"-qrddbupd_dir", "/opt/x"}, "/opt/x/qrddbupdate.so"},
      {{"-qrddbupd_dir:/opt/x"}, "/opt/x/qrddbupdate.so"},
      {{"-QRDDBUPD_DIR", "/opt/x/"}, "/opt/x/qrddbupdate.so"},
      {{"-qrddbupd_dir=/opt/x"}, "=/opt/x/qrddbupdate.so"},
      {{"-qrddbupd_dir:'/opt/x'"}, "/opt/x/qrddbupdate.so"},
      {{"-qrddbupd_dir", "\"/opt/my x\""}, "/opt/my x/qrddbupdate.so"},
      {{"-qrddbupd_dir", "-SILENT"}, "qrddbupdate.so"},
      {{"-SILENT"}, "/start/qrddbupdate.so"},
      {{}, "/start/qrddbupdate.so"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(TQrddbupdate::LibraryPath(C.Args, "/start"), C.Expected)
        << (C.Args.empty() ? "" : C.Args[0]);
}

TEST(QrddbupdatePath, GetInstanceTriesAgainAfterAFailedLoad) {
  // The test program starts without the switch, in a folder without the library.
  if (std::filesystem::exists(CurDir() + "/qrddbupdate.so")) GTEST_SKIP();
  EXPECT_THROW(TQrddbupdate::GetInstance(), EFileNotFoundException);
  EXPECT_THROW(TQrddbupdate::GetInstance(), EFileNotFoundException);
}

TEST(QrddbupdateText, Utf16RoundTrip) {
  const std::string Text = "Ёж 😀 a";
  const std::u16string Wide = Utf8ToUtf16(Text);
  EXPECT_EQ(Wide, u"Ёж 😀 a");
  EXPECT_EQ(Utf16ToUtf8(Wide.c_str()), Text);
  EXPECT_EQ(Utf16ToUtf8(nullptr), "");
}

}  // namespace
}  // namespace qardoa
