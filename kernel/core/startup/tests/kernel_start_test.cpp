// The start and stop of the kernel on a real embedded database: the database connection
// and identity, the version gate, the failed starts with their undo, and the stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/core/exit_codes.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/core/startup/db_connection.h"
#include "kernel/core/startup/kernel_caches.h"
#include "kernel/core/startup/kernel_start.h"
#include "kernel/core/startup/thread_registry.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn::testing {
namespace {

class KernelStartTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fInfoBefore = MainLogText("app");
    KrnSetManualClock(EncodeDateTime(2026, 3, 2, 10, 0, 0, 0));
    fEnv.Settings = &fSettings;
    fEnv.Host.HostName = [] { return std::string("kernelhost"); };
    fEnv.Host.Addresses = [] { return std::vector<std::string>{"10.1.2.3"}; };
    fEnv.Host.Sleep = [this](std::int32_t Ms) { fSleeps.push_back(Ms); };
    fEnv.Halt = [this](int Code) { fHalts.push_back(Code); };
    SetCacheStepWatch([this](std::string_view Name, bool Create) {
      fCacheSteps.push_back(std::string(Create ? "+" : "-") + std::string(Name));
    });
  }
  void TearDown() override {
    SetCacheStepWatch({});
    KrnMainDM.reset();
    KrnUseSystemClock();
    DataModuleTest::TearDown();
  }

  void Exec(const std::string& Sql) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.ExecuteImmediate(Sql);
    tra.Commit();
  }
  std::int32_t Start() { return StartKernel(nullptr, nullptr, false, fEnv); }
  // The information log written since the test began.
  std::string NewInfo() const {
    const std::string now = MainLogText("app");
    return now.substr(std::min(fInfoBefore.size(), now.size()));
  }

  TCfg fSettings;
  TKernelStartEnv fEnv;
  std::vector<std::int32_t> fSleeps;
  std::vector<int> fHalts;
  std::vector<std::string> fCacheSteps;
  std::string fInfoBefore;
};

TEST_F(KernelStartTest, EmptyDbInfoGetsOneRowAndASecondConnectionDerivesTheSameIdentity) {
  Exec("delete from DB_INFO");
  ASSERT_EQ(SetDBConnection(nullptr), kDBConnected);
  EXPECT_EQ(Count("select count(*) from DB_INFO"), 1);
  const std::string first = KrnDBIdentity1.Get(), second = KrnDBIdentity2.Get();
  EXPECT_EQ(first.size(), 32u);
  std::string again1, again2;
  DeriveDBIdentity("x", again1, again2);
  EXPECT_NE(first, again1);

  KrnMainDM.reset();
  KrnDBIdentity1.Set("");
  ASSERT_EQ(SetDBConnection(nullptr), kDBConnected);
  EXPECT_EQ(Count("select count(*) from DB_INFO"), 1);
  EXPECT_EQ(KrnDBIdentity1.Get(), first);
  EXPECT_EQ(KrnDBIdentity2.Get(), second);
  EXPECT_FALSE(KrnDBConnecting);
  EXPECT_TRUE(parDamage2Alarm);
}

TEST_F(KernelStartTest, IdentityIsTheMd5ChainOfTheGuidText) {
  std::string first, second;
  DeriveDBIdentity("{00000000-0000-0000-0000-000000000000}", first, second);
  std::string again, unused;
  DeriveDBIdentity(first, again, unused);
  EXPECT_EQ(second, again);
  DeriveDBIdentity("", first, second);
  EXPECT_EQ(first, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(SchemaVersionSql, TakesTheNewestStepNotNewerThanTheBuildOrTheHighestNumber) {
  EXPECT_EQ(SchemaVersionSql(false, 3, 8, 5), "select max(vernumber) from version_info");
  EXPECT_EQ(SchemaVersionSql(true, 3, 8, 5),
            "select first 1 vernumber from version_info where (vmajor = 3 and vminor = 8 and "
            "vrelease <= 5) or (vmajor = 3 and vminor < 8) or (vmajor < 3) order by vmajor "
            "desc, vminor desc, vrelease desc, vernumber desc;");
  EXPECT_NE(SchemaVersionSql(true, 1, 0, 0).find("vmajor = 3 and vminor = 8 and vrelease <= 3"),
            std::string::npos);
}

TEST_F(KernelStartTest, MissingParameterRowGivesFalseWithoutAnErrorLine) {
  Exec("delete from PR_PARAMS where ID=23");
  parUnknownPIN2Alarm = true;
  ASSERT_EQ(SetDBConnection(nullptr), kDBConnected);
  EXPECT_FALSE(parUnknownPIN2Alarm);
  const std::string info = NewInfo();
  EXPECT_NE(info.find("Заполнили parUnknownPIN2Alarm"), std::string::npos);
  EXPECT_EQ(info.find("<id=23>"), std::string::npos);
}

TEST_F(KernelStartTest, ErrorLineNamesTheLabelOrTheId) {
  auto dm = Module();
  std::string errors;
  Exec("update or insert into PR_PARAMS (ID, LABEL) values (23, 'Неизвестный ПИН') matching (ID)");
  AddParamReadError(*dm, errors, 23, "-1");
  Exec("delete from PR_PARAMS where ID=23");
  AddParamReadError(*dm, errors, 23, "-1");
  EXPECT_EQ(errors,
            "  - При считывании параметра \"Неизвестный ПИН\" возникла ошибка. Внимание параметру "
            "присвоено значение \"-1\";\n"
            "  - При считывании параметра \"<id=23>\" возникла ошибка. Внимание параметру "
            "присвоено значение \"-1\"");
}

TEST_F(KernelStartTest, SchemaBelowTheMinimumEndsWithCodeTwoAfterTheUndo) {
  Exec("delete from VERSION_INFO");
  Exec("insert into VERSION_INFO (VERNUMBER, VMAJOR, VMINOR, VRELEASE) values (1202, 3, 8, 3)");
  const std::int32_t result = Start();
  EXPECT_EQ(result, kStartDBVersionTooLow);
  EXPECT_EQ(StartExitCode(result), 2);
  EXPECT_FALSE(KrnMainDM);
  EXPECT_FALSE(UpdateClients);
  EXPECT_EQ(kc.load(), nullptr);
  ASSERT_FALSE(fCacheSteps.empty());
  EXPECT_EQ(fCacheSteps.front(), "+command names");
  EXPECT_EQ(fCacheSteps.back(), "-log topics");
}

TEST_F(KernelStartTest, UnreachableDatabaseEndsWithCodeThreeAfterEveryCacheCameAndWent) {
  SetKrnDBSettings({fFolder.File("missing/none.fdb"), "SYSDBA", "masterkey", "localhost"});
  KrnIsWorking.store(true);  // as an earlier run left it
  const std::int32_t result = Start();
  EXPECT_EQ(result, kStartDBUnreachable);
  EXPECT_FALSE(KrnIsWorking);
  EXPECT_EQ(StartExitCode(result), 3);
  const std::vector<std::string> created = {
      "+command names", "+log topics", "+objects", "+local requests", "+local alarms",
      "+local mobile-object alarms", "+local events", "+persons", "+zone keys", "+person keys",
      "+card alarm time zones", "+time zones", "+cards", "+card key holders",
      "+access time zones", "+operator cars", "+map regions", "+phones", "+object parameters",
      "+reactions", "+client snapshots"};
  const std::vector<std::string> released = {
      "-reactions", "-object parameters", "-phones", "-map regions", "-operator cars",
      "-access time zones", "-card key holders", "-cards", "-time zones", "-card alarm time zones",
      "-person keys", "-zone keys", "-client snapshots", "-persons", "-local events",
      "-local mobile-object alarms", "-local alarms", "-local requests", "-objects",
      "-command names", "-log topics"};
  std::vector<std::string> expected = created;
  expected.insert(expected.end(), released.begin(), released.end());
  EXPECT_EQ(fCacheSteps, expected);
  EXPECT_FALSE(UpdateClients);
  EXPECT_EQ(KrnThreads().Count(), 0u);
  EXPECT_NE(NewInfo().find("Ошибка подключения!!!!!!"), std::string::npos);
}

TEST_F(KernelStartTest, FailedLibraryGateHaltsWithItsOwnCode) {
  fEnv.AuxLibGate = [](std::string& Text) {
    Text = "qrdaux.so не загружена";
    return false;
  };
  fEnv.Halt = [](int Code) { throw EReturnException("halt", Code); };
  try {
    Start();
  } catch (const EReturnException& E) {
    EXPECT_EQ(E.ReturnCode(), kExitLibraryGate);
  }
  EXPECT_TRUE(fCacheSteps.empty());
}

TEST_F(KernelStartTest, FullStartThenStopLeavesNothingBehind) {
  ASSERT_EQ(Start(), kStartOk);
  EXPECT_TRUE(KrnIsWorking) << "port notices count once the threads are up";
  EXPECT_TRUE(KrnDevMessagesStopped) << "the pump waits for the final step";
  FinalStartingProject(nullptr);
  EXPECT_FALSE(KrnDevMessagesStopped);
  EXPECT_FALSE(KrnCmdSendingForbidden);
  EXPECT_TRUE(KrnRunning);
  EXPECT_TRUE(KrnThreadsReady);
  EXPECT_FALSE(KrnNotReady);
  ASSERT_TRUE(TimerInfo);
  EXPECT_TRUE(TimerInfo->Enabled());
  EXPECT_NE(kc.load(), nullptr);
  EXPECT_NE(KrnRavixPacketSender.load(), nullptr);
  EXPECT_NE(KrnCacheAlarmreact(), nullptr);
  EXPECT_NE(KrnCacheReactexec(), nullptr);
  EXPECT_NE(KrnCacheReactLinkAlarm(), nullptr);
  StopKernel(false);
  EXPECT_EQ(KrnRavixPacketSender.load(), nullptr);
  EXPECT_EQ(KrnCacheAlarmreact(), nullptr);
  EXPECT_EQ(KrnCacheReactexec(), nullptr);
  EXPECT_EQ(KrnCacheReactLinkAlarm(), nullptr);
  EXPECT_FALSE(KrnMainDM);
  EXPECT_FALSE(UpdateClients);
  EXPECT_EQ(kc.load(), nullptr);
  EXPECT_TRUE(KrnStopping);
  EXPECT_TRUE(KrnCmdSendingForbidden);
  EXPECT_TRUE(KrnDevMessagesStopped);
  EXPECT_FALSE(KrnIsWorking);
  EXPECT_FALSE(KrnRunning);
}

TEST_F(KernelStartTest, EventJournalLibraryGateLoadsTheLibraryAndChecksItsVersion) {
  std::string text;
  EXPECT_TRUE(QrdauxGate(QARDOA_QRDAUX_DIR, text));
  EXPECT_EQ(text, "qrdaux v.1.0.0.1");
  EXPECT_FALSE(QrdauxGate(fFolder.File("nothing-here"), text));
  EXPECT_EQ(text, "qrdaux.so не загружена");
  EXPECT_NE(NewInfo().find("Загрузка qrdaux.so..."), std::string::npos);
}

TEST_F(KernelStartTest, SuccessfulStartQueuesEvent210WithTheHostAndItsAddresses) {
  TakeQueuedKrnRequests();
  ASSERT_EQ(Start(), kStartOk);
  std::vector<std::string> starts;
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests())
    if (r.Text.find("<CODE>210</CODE>") != std::string::npos) starts.push_back(r.Text);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_NE(starts[0].find("<MSG_ID>-1</MSG_ID><Ev_Class>266240</Ev_Class><CustId>-1</CustId>"
                           "<XOId>-1</XOId><AddInfo>Компьютер \"kernelhost\", IP 10.1.2.3</AddInfo>"),
            std::string::npos)
      << starts[0];
  // The closing step asks for the default GPRS profile: the schema database has none.
  TakePendingCalls();
  FinalStartingProject(nullptr);
  bool profile = false;
  for (const TPendingCall& c : TakePendingCalls())
    if (c.Name == "xAddGPRSProfile") profile = c.Text == "Профиль по умолчанию|internet|||0.0.0.0|50000";
  EXPECT_TRUE(profile);
  StopKernel(false);
}

}  // namespace
}  // namespace qardoa::krn::testing
