#include "kernel/core/database_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "framework/database/tests/firebird_test_db.h"
#include "kernel/core/tests/thread_test_support.h"
#include "kernel/core/thread_without_database.h"
#include "kernel/dbmodule/connection_definitions.h"
#include "kernel/globals/db_attachments.h"

namespace qardoa::krn {
namespace {

std::string AttachmentOwner(std::int64_t Id) {
  std::string name;
  GetDBAttachmentName(static_cast<std::int32_t>(Id), name);
  return name;
}

using ::testing::HasSubstr;
using ::testing::Not;
using testing::KernelThreadTest;
using testing::MainLog;
using testing::Occurrences;
using testing::ThreadLog;
using testing::WaitUntil;

// A database thread as the kernel's threads are written: the gate, one cycle, a sleep.
class TCyclingThread : public TGlobalThread {
 public:
  TCyclingThread(const TDM_44& Main, const std::string& Name, bool TerminateOnFail = false,
                 bool WithoutDb = false, bool Private = false, TModuleFactory Factory = {})
      : TGlobalThread(Main, nullptr, Name, std::move(Factory)) {
    SetTerminateOnFailedDBReconnect(TerminateOnFail);
    if (WithoutDb) SetEnableExecWoDBConnect(true);
    if (Private) SetPrivateConnectEnable(true);
  }
  std::atomic<int> Cycles{0};
  std::atomic<bool> GateEnded{false};

 protected:
  void Execute() override {
    fLongDelay = 10;
    while (!Terminated()) {
      if (ExitFromOurThread()) {
        GateEnded = true;
        break;
      }
      ++Cycles;
      DoSleep(false, 0);
    }
  }
};

// A database thread whose body never reaches its gate.
class TStuckThread : public TGlobalThread {
 public:
  TStuckThread(const TDM_44& Main, const std::string& Name,
               TModuleFactory Factory = {})
      : TGlobalThread(Main, nullptr, Name, std::move(Factory)) {}

 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

// A module whose connection refuses to close.
class TRefusingModule : public TDM_44 {
 public:
  using TDM_44::TDM_44;
  bool disconnect(std::string_view, bool) override { return false; }
};

// A module whose close raises.
class TThrowingModule : public TDM_44 {
 public:
  using TDM_44::TDM_44;
  bool disconnect(std::string_view, bool) override { throw std::runtime_error("close refused"); }
};

std::unique_ptr<TDM_44> MakeThrowingModule(void*, const std::string& Db, const std::string& User,
                                           const std::string& Password, const std::string& Name) {
  auto module = std::make_unique<TThrowingModule>(Db, User, Password, Name);
  module->Connect();
  return module;
}

class DatabaseThread : public KernelThreadTest {
 protected:
  void SetUp() override {
    KernelThreadTest::SetUp();
    fDb.Exec("create table T (N integer)");
    fMain = std::make_unique<TDM_44>(fDb.Path(), "SYSDBA", "masterkey", "mdm");
  }

  bool Connected(TGlobalThread& Thread) {
    auto lock = Thread.LockModule();
    return Thread.Module() && Thread.Module()->DbConnected();
  }

  std::int64_t AttachmentId(TGlobalThread& Thread) {
    auto lock = Thread.LockModule();
    return Thread.Module()->GetAttachmentId();
  }

  int Rows() {
    TFbAttachment att = fDb.Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open("select count(*) from T");
    return rows.Field(0).AsInteger();
  }

  // Cycles keep coming, or stopped coming: looked at over a stretch of time.
  static bool StillCycling(TCyclingThread& Thread) {
    const int before = Thread.Cycles.load();
    return WaitUntil([&] { return Thread.Cycles.load() > before + 2; });
  }

  test::TTestDatabase fDb;
  std::unique_ptr<TDM_44> fMain;
};

TEST_F(DatabaseThread, ConnectedAndAllowedGoesOnAndRegistersItsAttachment) {
  const int threadsBefore = GlobalDBThreadCount.load();
  {
    auto thread = TThread::Create<TCyclingThread>(*fMain, "DbGo");
    EXPECT_EQ(GlobalDBThreadCount.load(), threadsBefore + 1);
    ASSERT_TRUE(WaitUntil([&] { return thread->Cycles.load() > 0; }));
    const std::int64_t id = AttachmentId(*thread);
    EXPECT_GT(id, 0);
    EXPECT_EQ(AttachmentOwner(id), "DbGo");
    EXPECT_FALSE(thread->GateEnded);
  }
  EXPECT_EQ(GlobalDBThreadCount.load(), threadsBefore);
}

TEST_F(DatabaseThread, HeldOffTheDatabaseCommitsClosesAndComesBack) {
  auto thread = TThread::Create<TCyclingThread>(*fMain, "DbHold");
  ASSERT_TRUE(WaitUntil([&] { return thread->Cycles.load() > 0; }));
  {
    auto lock = thread->LockModule();
    TDM_44& module = *thread->Module();
    ASSERT_TRUE(module.StartTransaction(module.xSTAQuery));
    ASSERT_TRUE(module.Exec_SQL(module.xSTAQuery, "insert into T values (1)", true));
  }
  KrnThreadsDBAllowed.store(false);
  const std::string stop = "******* Поток БД(Останавливаем) : " + thread->FullName();
  ASSERT_TRUE(WaitUntil([&] { return ThreadLog().find(stop) != std::string::npos; }));
  ASSERT_TRUE(WaitUntil([&] { return !Connected(*thread); }));
  EXPECT_EQ(Rows(), 1);  // the status query's work was committed before the close
  const int held = thread->Cycles.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(thread->Cycles.load(), held);

  KrnThreadsDBAllowed.store(true);
  const std::string back = ">>>>>>> Поток БД(Восстанавливаем) : " + thread->FullName();
  ASSERT_TRUE(WaitUntil([&] { return ThreadLog().find(back) != std::string::npos; }));
  EXPECT_TRUE(StillCycling(*thread));
  EXPECT_TRUE(Connected(*thread));
  EXPECT_FALSE(thread->GateEnded);
}

TEST_F(DatabaseThread, LostDatabaseHoldsEvenThreadsWithoutDatabaseButNotPrivateOnes) {
  auto without = TThread::Create<TCyclingThread>(*fMain, "DbLostWo", false, true);
  auto privat = TThread::Create<TCyclingThread>(*fMain, "DbLostPriv", false, false, true);
  ASSERT_TRUE(WaitUntil([&] { return without->Cycles.load() > 0 && privat->Cycles.load() > 0; }));
  KrnDBLost.store(true);
  ASSERT_TRUE(WaitUntil([&] { return !Connected(*without); }));
  const int held = without->Cycles.load();
  EXPECT_TRUE(StillCycling(*privat));
  EXPECT_TRUE(Connected(*privat));
  EXPECT_EQ(without->Cycles.load(), held);
  KrnDBLost.store(false);
  EXPECT_TRUE(StillCycling(*without));
}

TEST_F(DatabaseThread, StoppingEndsTheGate) {
  auto thread = TThread::Create<TCyclingThread>(*fMain, "DbStop");
  ASSERT_TRUE(WaitUntil([&] { return thread->Cycles.load() > 0; }));
  KrnThreadsDBAllowed.store(false);  // waiting in the gate
  ASSERT_TRUE(WaitUntil([&] { return !Connected(*thread); }));
  KrnStopping.store(true);
  EXPECT_TRUE(WaitUntil([&] { return thread->GateEnded.load(); }));
}

TEST_F(DatabaseThread, FailedReconnectGivesUpAfterSixteenAttempts) {
  TDM_44 missing(fDb.Folder().File("missing.fdb"), "SYSDBA", "masterkey", "mdm");
  KrnSetManualClock(EncodeDateTime(2026, 3, 1, 10, 0, 0, 0));
  const TDateTime start = KrnNow();
  // The database went away after the thread's module was made.
  auto unconnected = [](void*, const std::string& Db, const std::string& User,
                        const std::string& Password, const std::string& Name) {
    return std::make_unique<TDM_44>(Db, User, Password, Name);
  };
  auto thread =
      TThread::Create<TCyclingThread>(missing, "DbMissing", true, false, false, unconnected);
  ASSERT_TRUE(WaitUntil([&] { return thread->GateEnded.load(); }));
  EXPECT_EQ(thread->Cycles.load(), 0);
  EXPECT_EQ(Occurrences(MainLog("app"), "Reconnect к БД Трэд(" + thread->FullName() + ") Start"), 16);
  EXPECT_EQ(MilliSecondsBetween(start, KrnNow()), 1600);
  EXPECT_THAT(ThreadLog(), HasSubstr(">>***>> Поток БД(Восстанавливаем) : " + thread->FullName()));
}

TEST_F(DatabaseThread, SetofflineClosesItselfWhenTheGateDoesNotRun) {
  KrnSetManualClock(EncodeDateTime(2026, 3, 1, 10, 0, 0, 0));
  auto thread = TThread::Create<TStuckThread>(*fMain, "DbPark");
  ASSERT_TRUE(Connected(*thread));
  TDateTime start = KrnNow();
  thread->Setoffline(true);
  // Ten seconds of polls, then the module's close with its pause of 200 ms.
  EXPECT_EQ(MilliSecondsBetween(start, KrnNow()), 10200);
  EXPECT_FALSE(Connected(*thread));
  EXPECT_EQ(thread->DBCSCEC(), 0);
  EXPECT_TRUE(thread->offline());
  EXPECT_EQ(thread->NameThr(), "DbPark(OFF-LINE)");
  EXPECT_THAT(ThreadLog(), HasSubstr("off-line Поток БД : DbPark(OFF-LINE)"));

  start = KrnNow();
  EXPECT_FALSE(thread->Reconnect());  // parked: waits five seconds
  EXPECT_EQ(MilliSecondsBetween(start, KrnNow()), 5000);
  EXPECT_FALSE(Connected(*thread));

  thread->Setoffline(false);
  EXPECT_FALSE(thread->offline());
  EXPECT_TRUE(Connected(*thread));
  EXPECT_EQ(thread->DBCSCEC(), 0);
  EXPECT_EQ(MilliSecondsBetween(KrnNow(), thread->PrevRegAppCheck()), 10000);
  EXPECT_EQ(thread->RegAppCheckCount(), 0);
  EXPECT_EQ(thread->NameThr(), "DbPark");
  EXPECT_THAT(ThreadLog(), HasSubstr("on-line Поток БД : DbPark"));
}

TEST_F(DatabaseThread, RunningGateServesParkAndUnpark) {
  auto thread = TThread::Create<TCyclingThread>(*fMain, "DbPool");
  ASSERT_TRUE(WaitUntil([&] { return thread->Cycles.load() > 0; }));
  thread->Setoffline(true);
  EXPECT_EQ(thread->DBCSCEC(), 0);
  EXPECT_FALSE(Connected(*thread));
  const int held = thread->Cycles.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(thread->Cycles.load(), held);
  thread->Setoffline(false);
  EXPECT_EQ(thread->DBCSCEC(), 0);
  EXPECT_TRUE(StillCycling(*thread));
  EXPECT_TRUE(Connected(*thread));
}

TEST_F(DatabaseThread, FailingCloseLeavesTheErrorCountAndTheName) {
  KrnSetManualClock(EncodeDateTime(2026, 3, 1, 10, 0, 0, 0));
  auto factory = [](void*, const std::string& Db, const std::string& User,
                    const std::string& Password, const std::string& Name) {
    auto module = std::make_unique<TRefusingModule>(Db, User, Password, Name);
    module->Connect();
    return std::unique_ptr<TDM_44>(std::move(module));
  };
  auto thread = TThread::Create<TStuckThread>(*fMain, "DbRefuse", factory);
  thread->Setoffline(true);
  EXPECT_EQ(thread->DBCSCEC(), 1);
  EXPECT_EQ(thread->NameThr(), "DbRefuse");
  EXPECT_TRUE(Connected(*thread));
  EXPECT_THAT(ThreadLog(), Not(HasSubstr("off-line Поток БД : DbRefuse")));
}

TEST_F(DatabaseThread, FailuresStayInsideSetofflineAndTheGate) {
  KrnSetManualClock(EncodeDateTime(2026, 3, 1, 10, 0, 0, 0));
  auto thread = TThread::Create<TStuckThread>(*fMain, "DbThrow", MakeThrowingModule);
  thread->Setoffline(true);
  EXPECT_TRUE(thread->offline());
  EXPECT_EQ(thread->NameThr(), "DbThrow");
  EXPECT_THAT(MainLog("err"), HasSubstr("(" + thread->FullName() +
                                        ") TGlobalThread.Setoffline(1->1):  close refused"));

  // The close request is still open; the parked gate meets the same failure, keeps
  // waiting, and still ends when the kernel stops.
  KrnUseSystemClock();
  auto gate = std::async(std::launch::async, [&] { return thread->ExitFromOurThread(); });
  ASSERT_TRUE(WaitUntil([&] {
    return MainLog("err").find("Failed (" + thread->FullName() +
                               ") TGlobalThread.ExitFromOurThread close refused") !=
           std::string::npos;
  }));
  EXPECT_EQ(gate.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  KrnStopping.store(true);
  EXPECT_TRUE(gate.get());
  EXPECT_GE(thread->DBCSCEC(), 1);
}

TEST_F(DatabaseThread, WornOutModuleIsReplaced) {
  KrnRunning.store(true);
  auto thread = TThread::Create<TStuckThread>(*fMain, "DbWorn");
  TDM_44* first = nullptr;
  {
    auto lock = thread->LockModule();
    first = thread->Module();
    for (int i = 0; i < 16; ++i) first->CountCriticalError();
  }
  thread->UpdateConnection();
  EXPECT_EQ(thread->Module(), first);  // 16 is the limit, not past it
  first->CountCriticalError();
  thread->UpdateConnection();
  auto lock = thread->LockModule();
  ASSERT_NE(thread->Module(), nullptr);
  EXPECT_EQ(thread->Module()->CriticalErrors(), 0);
  EXPECT_TRUE(thread->Module()->DbConnected());
  EXPECT_EQ(thread->Module()->thrname, "DbWorn");
  EXPECT_THAT(MainLog("err"), HasSubstr("(" + thread->FullName() +
                                        ") UpdateConnection:  Create new DB connection!!!"));
}

TEST_F(DatabaseThread, UpdateConnectionWaitsForTheRunningKernel) {
  auto thread = TThread::Create<TStuckThread>(*fMain, "DbIdle");
  thread->UpdateConnection();  // not running: not even the attachment is registered
  const std::int64_t id = AttachmentId(*thread);
  EXPECT_EQ(AttachmentOwner(id), "");
  KrnRunning.store(true);
  thread->UpdateConnection();
  EXPECT_EQ(AttachmentOwner(id), "DbIdle");
}

TEST_F(DatabaseThread, PooledDefinitionIsChosenForThreadsWithoutDatabase) {
  TFbConnectParams pooled;
  pooled.Database = fDb.Path();
  pooled.UserName = "SYSDBA";
  pooled.Password = "masterkey";
  RegisterConnectionDefinition(kQardoDBConnDef, pooled);
  auto thread = TThread::Create<TStuckThread>(*fMain, "DbPooled");
  thread->SetEnableExecWoDBConnect(true);
  {
    auto lock = thread->LockModule();
    EXPECT_EQ(thread->Module()->ConnectionDefName(), kQardoDBConnDef);
  }
  DeleteConnectionDefinition(kQardoDBConnDef);
}

// A thread without database, driven from the test.
class TPlainThread : public TGlobalThreadNotBD {
 public:
  explicit TPlainThread(const std::string& Name) : TGlobalThreadNotBD(nullptr, Name) {}

 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

using ThreadWithoutDatabase = KernelThreadTest;

TEST_F(ThreadWithoutDatabase, RunsWithoutDatabaseWhileHeld) {
  auto thread = TThread::Create<TPlainThread>("PlainWo");
  EXPECT_FALSE(thread->ExitFromOurThread());
  thread->SetEnableExecWoDBConnect(true);
  KrnThreadsDBAllowed.store(false);
  EXPECT_FALSE(thread->ExitFromOurThread());
  const std::string log = ThreadLog();
  EXPECT_THAT(log, HasSubstr("******* Поток(Останавливаем)    : " + thread->FullName()));
  EXPECT_THAT(log, HasSubstr(">>>>>>> Поток(Восстанавливаем)    : " + thread->FullName()));
}

TEST_F(ThreadWithoutDatabase, WaitsUntilAllowedOrStopping) {
  auto thread = TThread::Create<TPlainThread>("PlainHeld");
  KrnThreadsDBAllowed.store(false);
  auto gate = std::async(std::launch::async, [&] { return thread->ExitFromOurThread(); });
  EXPECT_EQ(gate.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  KrnThreadsDBAllowed.store(true);
  EXPECT_FALSE(gate.get());

  KrnThreadsDBAllowed.store(false);
  auto stopped = std::async(std::launch::async, [&] { return thread->ExitFromOurThread(); });
  KrnStopping.store(true);
  EXPECT_TRUE(stopped.get());
}

}  // namespace
}  // namespace qardoa::krn
