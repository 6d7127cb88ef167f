#include "dbupdate/qrddbupdate/data_module.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/tests/schema_database.h"
#include "framework/database/qrddbupdate.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::dbup {
namespace {

using test::ClearNotices;
using test::Notices;
using test::NoticeTexts;
using test::TNotice;

constexpr const char* kPassword = "Secret-Pw1";

class DataModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    SetDebugFlag(false);
    ClearNotices();
  }
  void TearDown() override {
    SetNotifyCallback(nullptr);
    SetDebugFlag(false);
  }
  // Separate-form arguments of a database on the embedded engine.
  static TConnectionArgs Embedded(const std::string& Path, const std::string& Port = "") {
    return {"", Path, "", Port, "SYSDBA", kPassword};
  }
  std::vector<std::string> LogLines(std::int32_t Level) const {
    std::vector<std::string> Lines;
    for (const TNotice& N : Notices())
      if (N.EventType == 4 && N.Param2 == Level) Lines.push_back(N.Text);
    return Lines;
  }
  TDM1 DM;
};

TEST_F(DataModuleTest, SplitPathToDB) {
  struct TCase {
    std::string Text;
    bool Ok;
    std::string Host, Path, Port;
  };
  const TCase Cases[] = {
      {"base.fdb", true, "localhost", "base.fdb", "3050"},
      {"srv:/db/a.fdb", true, "srv", "/db/a.fdb", "3050"},
      {"srv/3051:/db/a.fdb", true, "srv", "/db/a.fdb", "3051"},
      {"srv/3051:C:/db/a.fdb", true, "srv", "C:/db/a.fdb", "3051"},
      {"", false, "", "", ""},
  };
  for (const TCase& C : Cases) {
    std::string Host = "x", Path = "x", Port = "x";
    EXPECT_EQ(TDM1::SplitPathToDB(C.Text, Host, Path, Port), C.Ok) << C.Text;
    EXPECT_EQ(Host, C.Host) << C.Text;
    EXPECT_EQ(Path, C.Path) << C.Text;
    EXPECT_EQ(Port, C.Port) << C.Text;
  }
}

TEST_F(DataModuleTest, ConnectsToAnEmbeddedDatabaseAndReportsItsParametersMasked) {
  test::ScratchDatabase Db;
  SetDebugFlag(true);
  std::string Error;
  ASSERT_TRUE(DM.ConnectDB(Embedded(Db.path().string()), Error)) << Error;
  EXPECT_EQ(Error, "");
  EXPECT_TRUE(DM.Connected());
  EXPECT_EQ(DM.FDB_PORT, "3050");
  EXPECT_EQ(DM.FDB_PASSWORD, kPassword);

  const std::vector<std::string> Debug = {"[DEBUG] DriverID=FB",
                                          "[DEBUG] Port=3050",
                                          "[DEBUG] Database=" + Db.path().string(),
                                          "[DEBUG] Server=",
                                          "[DEBUG] OSAuthent=No",
                                          "[DEBUG] Pooled=False",
                                          "[DEBUG] User_Name=SYSDBA",
                                          std::string("[DEBUG] Password=") + PasswordMask,
                                          "[DEBUG] CharacterSet=UTF8"};
  EXPECT_EQ(LogLines(1), Debug);
  const std::string Params = std::string("Параметры БД: \n") + "    \"DriverID=FB\"\n" +
                             "    \"Port=3050\"\n" + "    \"Database=" + Db.path().string() +
                             "\"\n" + "    \"Server=\"\n" + "    \"OSAuthent=No\"\n" +
                             "    \"Pooled=False\"\n" + "    \"User_Name=SYSDBA\"\n" +
                             "    \"Password=" + PasswordMask + "\"\n" +
                             "    \"CharacterSet=UTF8\"\n";
  EXPECT_EQ(LogLines(0), std::vector<std::string>{Params});
  EXPECT_FALSE(test::AnyNoticeContains(kPassword));
}

TEST_F(DataModuleTest, ServerVersionsOfTheEmbeddedEngine) {
  test::ScratchDatabase Db;
  std::string Error;
  ASSERT_TRUE(DM.ConnectDB(Embedded(Db.path().string()), Error)) << Error;
  std::string Engine, ODS;
  ASSERT_TRUE(DM.GetServerVersions(Engine, ODS));
  EXPECT_EQ(Engine.rfind("3.0", 0), 0u) << Engine;
  EXPECT_EQ(ODS.rfind("12.", 0), 0u) << ODS;
  EXPECT_FALSE(DM.Transaction.Active());
}

TEST_F(DataModuleTest, ServerVersionsFailQuietlyWithoutAConnection) {
  std::string Engine = "x", ODS = "x";
  EXPECT_FALSE(DM.GetServerVersions(Engine, ODS));
  EXPECT_EQ(Engine, "");
  EXPECT_EQ(ODS, "");
  EXPECT_TRUE(Notices().empty());
}

TEST_F(DataModuleTest, DisconnectWritesBothLines) {
  test::ScratchDatabase Db;
  std::string Error;
  ASSERT_TRUE(DM.ConnectDB(Embedded(Db.path().string()), Error)) << Error;
  ClearNotices();
  EXPECT_TRUE(DM.DisconnectDB());
  EXPECT_FALSE(DM.Connected());
  EXPECT_EQ(LogLines(0),
            (std::vector<std::string>{"Отключаемся от базы данных...", "-> База данных отключена."}));
}

TEST_F(DataModuleTest, AMissingFileFailsWithTheErrorTextAndNoLineOfItsOwn) {
  test::ScratchDatabase Db;
  const std::string Missing = (Db.path().parent_path() / "missing.fdb").string();
  std::string Error;
  EXPECT_FALSE(DM.ConnectDB(Embedded(Missing), Error));
  EXPECT_FALSE(DM.Connected());
  ASSERT_GT(Error.size(), 9u);
  EXPECT_EQ(Error.substr(0, 9), "Error:  \"");
  EXPECT_EQ(Error.back(), '"');
  EXPECT_NE(Error.find("missing.fdb"), std::string::npos) << Error;
  EXPECT_TRUE(LogLines(2).empty());
  EXPECT_TRUE(LogLines(3).empty());
  // The arguments of the failed attempt are kept.
  EXPECT_EQ(DM.FDB_PATH, Missing);
}

TEST_F(DataModuleTest, ABadPortFailsTheConnection) {
  test::ScratchDatabase Db;
  std::string Error;
  EXPECT_FALSE(DM.ConnectDB({"srv", Db.path().string(), "", "30x0", "SYSDBA", kPassword}, Error));
  EXPECT_NE(Error.find("30x0"), std::string::npos) << Error;
  EXPECT_FALSE(test::AnyNoticeContains(kPassword));
  EXPECT_EQ(Error.find(kPassword), std::string::npos);
}

TEST_F(DataModuleTest, IsConnectedToComparesUserWithoutCaseAndPasswordExactly) {
  test::ScratchDatabase Db;
  const std::string Path = Db.path().string();
  std::string Error;
  ASSERT_TRUE(DM.ConnectDB(Embedded(Path), Error)) << Error;
  struct TCase {
    const char* What;
    TConnectionArgs Args;
    bool Expected;
  };
  const TCase Cases[] = {
      {"same", Embedded(Path), true},
      {"port 3050 given", Embedded(Path, "3050"), true},
      {"another port", Embedded(Path, "3051"), false},
      {"user in other case", {"", Path, "", "", "sysdba", kPassword}, true},
      {"password in other case", {"", Path, "", "", "SYSDBA", "secret-pw1"}, false},
      {"prefix of the password", {"", Path, "", "", "SYSDBA", "Secret"}, false},
      {"longer password", {"", Path, "", "", "SYSDBA", std::string(kPassword) + "x"}, false},
      {"another user", {"", Path, "", "", "SYSDBA2", kPassword}, false},
      {"another host", {"localhost", Path, "", "", "SYSDBA", kPassword}, false},
      {"path in other case", {"", Path + "X", "", "", "SYSDBA", kPassword}, false},
      {"another client folder", {"", Path, "/opt/fb/bin/", "", "SYSDBA", kPassword}, true},
  };
  for (const TCase& C : Cases) EXPECT_EQ(DM.IsConnectedTo(C.Args), C.Expected) << C.What;
  ASSERT_TRUE(DM.DisconnectDB());
  EXPECT_FALSE(DM.IsConnectedTo(Embedded(Path)));
}

TEST_F(DataModuleTest, CheckDataBase) {
  struct TCase {
    std::string Host;
    std::string Path;
    bool Local;
  };
  const TCase Cases[] = {
      {"LOCALHOST", "srv:/x", true},  {"127.0.0.1", "", true},
      {"srv", "localhost:/x", false}, {"", "localhost:/x", true},
      {"", " 127.0.0.1 :/x", true},   {"", "srv:/x", false},
      {"", "LOCALHOST:/x", false},    {"", "/x", true},
  };
  for (const TCase& C : Cases) {
    DM.FDB_SERVER_NAME = C.Host;
    EXPECT_EQ(DM.CheckDataBase(C.Path), C.Local) << C.Host << " " << C.Path;
  }
}

TEST_F(DataModuleTest, ScriptProgressIsSentOnlyWhenAskedForAndWithAJob) {
  DM.FDScript1Progress(10, 500.0);
  DM.FDoSendProgress = true;
  DM.FDScript1Progress(0, 500.0);
  EXPECT_TRUE(Notices().empty());
  DM.FDScript1Progress(10, 123.45);
  DM.FDScript1Progress(10, 1000.0);
  EXPECT_EQ(Notices(), (std::vector<TNotice>{{1, 1235, 12, "Применение главного скрипта БД "},
                                            {1, 10000, 12, "Применение главного скрипта БД "}}));
}

TEST_F(DataModuleTest, EmptyFolderLeavesTheClientToTheSystemLoader) {
  DM.FillDatabaseInfo({"", "/x.fdb", "", "", "SYSDBA", kPassword});
  EXPECT_EQ(DM.ClientLibraryFolder(), "");
  EXPECT_EQ(DM.FDB_Server_binaries, "");
}

// The log writers and senders of the callback table.
TEST_F(DataModuleTest, NoticesOfTheWritersAndSenders) {
  LogInfo("i");
  LogDebug("hidden");
  SetDebugFlag(true);
  LogDebug("d");
  LogError("e");
  LogException("x");
  SendSplashData("s", 2500, 11);
  SendJournalData("j", 7);
  SendJournalState("st", 1);
  ShowJournalError();
  SendStatusText("t", 5);
  EXPECT_EQ(Notices(), (std::vector<TNotice>{{4, 0, 0, "i"},
                                            {4, 0, 1, "[DEBUG] d"},
                                            {4, 0, 2, "[ERROR] e"},
                                            {4, 0, 3, "[EXCEPTION] x"},
                                            {1, 2500, 11, "s"},
                                            {2, 7, 0, "j"},
                                            {2, 1, 1, "st"},
                                            {2, 100, 0, "Error!"},
                                            {3, 5, 0, "t"}}));
}

// A callback that raises: log lines are dropped, the progress and journal senders report
// it as an exception line (which the callback then also refuses), status passes it on.
TEST_F(DataModuleTest, ACallbackThatRaises) {
  std::vector<TNotice> Seen;
  static std::vector<TNotice>* Target = nullptr;
  Target = &Seen;
  SetNotifyCallback([](int32_t EventType, int32_t Param1, int32_t Param2, const qrd_char16* Text) {
    Target->push_back({EventType, Param1, Param2, Utf16ToUtf8(Text)});
    if (EventType != 4) throw std::runtime_error("callback failed");
  });
  LogInfo("i");
  SendSplashData("s", 1, 2);
  SendJournalData("j", 1);
  SendJournalState("st", 7);
  ShowJournalError();
  EXPECT_THROW(SendStatusText("t", 0), std::runtime_error);
  EXPECT_EQ(Seen, (std::vector<TNotice>{
                      {4, 0, 0, "i"},
                      {1, 1, 2, "s"},
                      {4, 0, 3, "[EXCEPTION] TCommonData.SendSplashData: callback failed"},
                      {2, 1, 0, "j"},
                      {4, 0, 3, "[EXCEPTION] TCommonData.SendJournalData: callback failed"},
                      {2, 1, 7, "st"},
                      {4, 0, 3, "[EXCEPTION] TCommonData.SendJournalState: callback failed"},
                      {2, 100, 0, "Error!"},
                      {4, 0, 3, "[EXCEPTION] TCommonData.ShowJournalError: callback failed"},
                      {3, 0, 0, "t"}}));
  SetNotifyCallback(&test::ThrowingNotice);
  LogInfo("dropped");
  LogException("dropped");
  SendSplashData("dropped", 0, 0);
}

}  // namespace
}  // namespace qardoa::dbup
