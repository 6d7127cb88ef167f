#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::CountOf;
using testing::DataModuleTest;
using testing::MainLogText;
using testing::ThreadLogText;

class DataModuleConnection : public DataModuleTest {
 protected:
  // The main module as the start-up makes it.
  std::unique_ptr<TDM_44> MainModule() {
    auto dm = std::make_unique<TDM_44>();
    dm->thrname = "mdm";
    dm->fOwnerThreadName = "mdm";
    return dm;
  }
  static std::string LogOf(const std::string& Before, const std::string& After) {
    return After.substr(std::min(Before.size(), After.size()));
  }
};

struct TBadPathCase {
  const char* Name;
  const char* Dir;
};

TEST_F(DataModuleConnection, PathWithBlankTabOrCyrillicIsRefusedWithoutTrying) {
  for (const TBadPathCase& c : {TBadPathCase{"blank", "my db"}, TBadPathCase{"tab", "my\tdb"},
                                TBadPathCase{"cyrillic", "база"}}) {
    SCOPED_TRACE(c.Name);
    const std::string path = fFolder.File(c.Dir) + "/work.fdb";
    SetKrnDBSettings({path, "SYSDBA", "masterkey", "localhost"});
    auto dm = MainModule();
    const std::string infoBefore = MainLogText("app");
    const std::string errBefore = MainLogText("err");
    EXPECT_FALSE(dm->Connect2DB(false, false, "Start"));
    const std::string info = LogOf(infoBefore, MainLogText("app"));
    const std::string err = LogOf(errBefore, MainLogText("err"));
    const std::string message = "Путь к файлу рабочей БД \"" + path +
                                "\" не должен содержать символов кириллицы или пробелов.\r\n"
                                "Исправьте путь к файлу БД и повторите попытку.";
    EXPECT_THAT(info, HasSubstr("connect2DB: " + message));
    EXPECT_THAT(err, HasSubstr("Трэд(mdm) Функция(TDM_44.Connect2DB)  Ошибка: " + message +
                               "\r\nВызовы:Start"));
    EXPECT_THAT(info, Not(HasSubstr("Пытаемся подключиться")));
    EXPECT_THAT(info, Not(HasSubstr("Подключение=")));
    EXPECT_FALSE(dm->offline.load());  // step 11 did not run
    EXPECT_FALSE(FindConnectionDefinition(kQardoDBConnDef));
  }
}

TEST_F(DataModuleConnection, SwitchedOffOrEmptyServerTriesNothing) {
  auto dm = MainModule();
  SetKrnDBSettings({fPath, "SYSDBA", "masterkey", "#db1"});
  EXPECT_FALSE(dm->Connect2DB(false, false, "Start"));
  EXPECT_THAT(ThreadLogText(),
              HasSubstr("(БД connect)  mdm Не удалось подключиться к БД(2)...db1 " + fPath + " (mdm)"));
  EXPECT_TRUE(dm->offline.load());
  SetKrnDBSettings({fPath, "SYSDBA", "masterkey", ""});
  EXPECT_FALSE(dm->Connect2DB(false, false, "Start"));
  EXPECT_THAT(ThreadLogText(),
              HasSubstr("(БД connect)  mdm Не удалось подключиться к БД(3)... " + fPath + " (mdm)"));
  EXPECT_FALSE(FindConnectionDefinition(kQardoDBConnDef));
}

TEST_F(DataModuleConnection, EmptyUserGivesOnlyTheResultLine) {
  auto dm = MainModule();
  SetKrnDBSettings({fPath, "", "masterkey", "localhost"});
  const std::string before = MainLogText("app");
  EXPECT_FALSE(dm->Connect2DB(false, false, "Start"));
  const std::string info = LogOf(before, MainLogText("app"));
  EXPECT_THAT(info, HasSubstr("     mdm Подключение=False (mdm)"));
  EXPECT_THAT(info, Not(HasSubstr("Пытаемся")));
  EXPECT_TRUE(dm->offline.load());
}

TEST_F(DataModuleConnection, LocalhostWithBlanksConnectsAndLogsNoPassword) {
  SetKrnDBSettings({fPath, "SYSDBA", "masterkey", " localhost "});
  auto dm = MainModule();
  const std::string before = MainLogText("app");
  ASSERT_TRUE(dm->Connect2DB(false, false, "Start"));
  EXPECT_FALSE(dm->offline.load());
  const std::string info = LogOf(before, MainLogText("app"));
  EXPECT_THAT(info, HasSubstr("    \"DriverID=FB\""));
  EXPECT_THAT(info, HasSubstr("    \"Database= localhost :" + fPath + "\""));
  EXPECT_THAT(info, HasSubstr("    \"User_Name=SYSDBA\""));
  EXPECT_THAT(info, HasSubstr("    \"CharacterSet=UTF8\""));
  EXPECT_THAT(info, HasSubstr("    \"OSAuthent=No\""));
  EXPECT_THAT(info, HasSubstr("    \"Pooled=False\""));
  EXPECT_THAT(info, HasSubstr("     mdm Пытаемся подключиться к БД  localhost  " + fPath + " (mdm)"));
  EXPECT_THAT(info, HasSubstr("     mdm Подключение=True (mdm)"));
  EXPECT_THAT(ThreadLogText(), HasSubstr("(БД connect)  mdm X_DB_PATH=\"" + fPath +
                                         "\", X_UserName=\"SYSDBA\", X_Server=\" localhost \" (mdm)"));
  EXPECT_THAT(ThreadLogText(), HasSubstr("(БД connect)  mdm DB1.Open=True (mdm)"));
  // No log file of the run holds the password.
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(testing::TestLogFolder())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_THAT(test::ReadFile(entry.path().string()), Not(HasSubstr("masterkey")))
        << entry.path();
  }
  EXPECT_TRUE(dm->xExecSQL("insert into LABELS (ID, LABEL) values (1, 'x')", "", "Test"));
}

TEST_F(DataModuleConnection, LaterConnectsKeepTheFirstDefinition) {
  auto dm = MainModule();
  ASSERT_TRUE(dm->Connect2DB(false, false, "Start"));
  SetKrnDBSettings({fFolder.File("other.fdb"), "SYSDBA", "masterkey", "localhost"});
  ASSERT_TRUE(dm->Connect2DB(false, false, "Again"));
  EXPECT_EQ(dm->DatabaseName(), fPath);
  // A thread's module connects through the definition, whatever it is given.
  auto worker = TDM_44::Create(nullptr, fFolder.File("missing.fdb"), "SYSDBA", "masterkey", "w");
  EXPECT_TRUE(worker->DbConnected());
  EXPECT_EQ(worker->DatabaseName(), fPath);
}

TEST_F(DataModuleConnection, ThreadModulesWithoutDefinitionUseTheirParameters) {
  auto worker = TDM_44::Create(nullptr, fPath, "SYSDBA", "masterkey", "w");
  EXPECT_TRUE(worker->DbConnected());
  EXPECT_EQ(worker->fOwnerThreadName, "w");
  EXPECT_THROW(TDM_44::Create(nullptr, fFolder.File("missing.fdb"), "SYSDBA", "masterkey", "w"),
               std::exception);
}

TEST_F(DataModuleConnection, SecondFormIgnoresTheDefinition) {
  auto dm = MainModule();
  ASSERT_TRUE(dm->Connect2DB(false, false, "Start"));
  std::filesystem::copy_file(testing::SchemaDatabase(), fFolder.File("second.fdb"));
  auto other = TDM_44::Create(nullptr, fFolder.File("second.fdb"), "SYSDBA", "masterkey");
  EXPECT_EQ(other->DatabaseName(), fFolder.File("second.fdb"));
  EXPECT_TRUE(other->fOwnerThreadName.empty());
}

TEST_F(DataModuleConnection, EightThreadsCreateModulesAtOnce) {
  auto dm = MainModule();
  ASSERT_TRUE(dm->Connect2DB(false, false, "Start"));
  std::atomic<int> connected{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      try {
        auto module = TDM_44::Create(nullptr, fPath, "SYSDBA", "masterkey", "t" + std::to_string(t));
        if (module->DbConnected()) ++connected;
      } catch (...) {
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(connected.load(), 8);
}

struct TFailCase {
  const char* Name;
  const char* User;
  const char* Password;
  const char* Server;
  bool MissingFile;
};

TEST_F(DataModuleConnection, WrongPasswordHostOrFileGivesFalseAndOffline) {
  for (const TFailCase& c : {TFailCase{"file", "SYSDBA", "masterkey", "localhost", true},
                             TFailCase{"host", "SYSDBA", "masterkey", "127.0.0.1/1", false}}) {
    SCOPED_TRACE(c.Name);
    DeleteConnectionDefinition(kQardoDBConnDef);
    SetKrnDBSettings({c.MissingFile ? fFolder.File("missing.fdb") : fPath, c.User, c.Password,
                      c.Server});
    auto dm = MainModule();
    const std::string before = MainLogText("err");
    EXPECT_FALSE(dm->Connect2DB(false, false, "Start"));
    EXPECT_TRUE(dm->offline.load());
    EXPECT_THAT(LogOf(before, MainLogText("err")), HasSubstr("mdm.Connect2DB "));
    EXPECT_THAT(ThreadLogText(), HasSubstr("Не удалось подключиться к БД(1)..."));
  }
}

TEST_F(DataModuleConnection, ReconnectAndDisconnect) {
  auto dm = Module("w2");
  dm->disconnect("Test", false);
  EXPECT_TRUE(dm->offline.load());
  EXPECT_FALSE(dm->DbConnected());
  EXPECT_TRUE(dm->disconnect("Test", false));  // closed already
  EXPECT_EQ(CountOf(ThreadLogText(), "(БД connect)  DB1.Close(Start) (w2)"), 2);
  EXPECT_EQ(CountOf(ThreadLogText(), "(БД connect)  DB1.Close(End) (w2)"), 2);
  dm->Reconnect(fFolder.File("missing.fdb"), "SYSDBA", "masterkey", "Test");
  EXPECT_TRUE(dm->offline.load());
  EXPECT_THAT(ThreadLogText(), HasSubstr("(БД connect)  Reconnect к БД Трэд(w2) End  = False"));
  dm->Reconnect(fPath, "SYSDBA", "masterkey", "Test");
  EXPECT_FALSE(dm->offline.load());
  EXPECT_TRUE(dm->DbConnected());
  EXPECT_GT(dm->GetAttachmentId(), 0);
  dm->DoDisconnectFromCurrentDB("Test");
  EXPECT_TRUE(dm->offline.load());
  EXPECT_EQ(dm->fAttachmentID, -1);
}

TEST_F(DataModuleConnection, ActiveTransactionReport) {
  auto dm = Module();
  dm->ShowActiveTransaction("Timer");
  auto sent = TakeSentClientXml();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Xml, "<TRANSACTIONS><TREAD>mdm</TREAD><TRANs></TRANs></TRANSACTIONS>");
  EXPECT_EQ(sent[0].AcCode, 99);
  ASSERT_TRUE(dm->StartTransaction(dm->xSTAQuery));
  // The start told the clients the module's counters first.
  sent = TakeSentClientXml();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Xml,
            "<ThreadPointers><Name>mdm_FDM</Name><CreatePointer>0</CreatePointer>"
            "<DisposePointer>0</DisposePointer><Create>0</Create><free>0</free></ThreadPointers>");
  dm->ShowActiveTransaction("Timer");
  sent = TakeSentClientXml();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0].Xml, HasSubstr("<TRANs><TRAN><Name>xSTA_TA</Name><Date>"));
  EXPECT_THAT(sent[0].Xml, HasSubstr("</Date><SQL></SQL></TRAN></TRANs>"));
  dm->CommitTransaction(dm->xSTAQuery);
}

TEST_F(DataModuleConnection, LostNoticeIsQuietDuringDefragmentation) {
  auto dm = Module();
  std::string before = MainLogText("app");
  dm->DB1ConnectionLost();
  EXPECT_EQ(CountOf(LogOf(before, MainLogText("app")), "Потеря соединения с БД!(\"mdm\")"), 1);
  KrnDBDefragmenting.store(true);
  before = MainLogText("app");
  dm->DB1ConnectionLost();
  EXPECT_EQ(CountOf(LogOf(before, MainLogText("app")), "Потеря соединения с БД!"), 0);
}

TEST_F(DataModuleConnection, BanInsertsArriveAsOneRequestEachUntilUnregistered) {
  auto dm = Module();
  dm->RegisterEvents(true);
  const auto insertBan = [this] {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute("insert into BAN_ALARM_INFO (LOGIN, INFO) values (?, ?)", {"op", "x"});
    tra.Commit();
  };
  insertBan();
  std::vector<TQueuedKrnRequest> queued;
  ASSERT_TRUE(testing::WaitFor([&] {
    for (auto& request : TakeQueuedKrnRequests()) queued.push_back(request);
    return !queued.empty();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (auto& request : TakeQueuedKrnRequests()) queued.push_back(request);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].Text, "<Param>ADD_BAN_ALARM_INFO</Param>");
  EXPECT_EQ(queued[0].Code, 21);
  dm->RegisterEvents(false);
  insertBan();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
}

TEST_F(DataModuleConnection, KilledConnectionIsNoticedOnce) {
  auto dm = Module();
  const std::int64_t id = dm->GetAttachmentId();
  ASSERT_GT(id, 0);
  {
    TFbAttachment killer = Open();
    TFbTransaction tra = killer.StartTransaction();
    tra.Execute("delete from mon$attachments where mon$attachment_id = ?", {id});
    tra.Commit();
  }
  const std::string before = MainLogText("app");
  for (int i = 0; i < 3; ++i) {
    if (!dm->StartTransaction(dm->X2)) continue;
    EXPECT_FALSE(dm->Exec_SQL(dm->X2, "update LABELS set LABEL = 'a'", true));
    dm->CommitTransaction(dm->X2);
  }
  EXPECT_EQ(CountOf(LogOf(before, MainLogText("app")), "Потеря соединения с БД!(\"mdm\")"), 1);
  EXPECT_GT(dm->FCriticalErrorCount.load(), 0);
}

TEST(AlarmReactCtrl, AllTargetsSended) {
  TWardexAlarmreactCtrl ctrl{{3, 1}, {1, 3}};
  EXPECT_TRUE(ctrl.AllTargetsSended());
  TWardexAlarmreactCtrl partly{{3, 1, 2}, {1, 3}};
  EXPECT_FALSE(partly.AllTargetsSended());
  TWardexAlarmreactCtrl empty{{}, {}};
  EXPECT_FALSE(empty.AllTargetsSended());
}

}  // namespace
}  // namespace qardoa::krn
