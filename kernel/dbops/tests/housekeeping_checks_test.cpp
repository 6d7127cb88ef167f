#include "kernel/dbops/housekeeping_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "kernel/alarms/alarm_table.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/db_settings.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/feeds/duty_officer_packets.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/transport/client_sends.h"

namespace qardoa::krn {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::CountOf;
using testing::DataModuleTest;
using testing::MainLogText;
using testing::ThreadLogText;

constexpr TDateTime kStart = 46000.5;

std::string HousekeepingSqlLogText() { return test::ReadFile(GetDatedLogFileName("SQLlog", "log", -1)); }
constexpr char kQueueLine[] = "Очереди запросов - на выполнение ядром: 0, на запись в БД: 0.\r\n";

class Housekeeping : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    KrnSetManualClock(kStart);
  }
  void TearDown() override {
    SetHalvekPacker(nullptr);
    FreeDataModuleGlobals();
    DoneKrnCustsCache();
    FreeLocalAlarmsTable();
    KrnDBLost.store(false);
    KrnUseSystemClock();
    DataModuleTest::TearDown();
  }

  bool Prepare(TDM_44& DM) {
    SyncWriteGuard guard(*PreparedHalvekDataTMREWS());
    return xPrepareHalvekDataPacket(DM, 0, 0, false);
  }
  bool Valid() {
    SyncReadGuard guard(*PreparedHalvekDataTMREWS());
    return IsPreparedHalvekPacketValid();
  }
  static void ChangeCards() { kcusts.load()->FVersion.fetch_add(1); }
};

struct TValidityCase {
  const char* Name;
  bool Changed;
  std::int64_t AfterMs;
  bool Valid;
};

class PacketValidity : public Housekeeping, public ::testing::WithParamInterface<TValidityCase> {};

TEST_P(PacketValidity, FollowsAgeAndCacheVersions) {
  auto dm = Module("halvek");
  InitKrnCustsCache(16, 1);
  CreateDataModuleGlobals();
  ASSERT_TRUE(Prepare(*dm));
  if (GetParam().Changed) ChangeCards();
  KrnAdvanceClock(GetParam().AfterMs);
  EXPECT_EQ(Valid(), GetParam().Valid);
}

INSTANTIATE_TEST_SUITE_P(
    Ages, PacketValidity,
    ::testing::Values(TValidityCase{"ChangedAt14s", true, 14'000, true},
                      TValidityCase{"ChangedAt15s", true, 15'000, false},
                      TValidityCase{"UnchangedAt9m59s", false, 599'000, true},
                      TValidityCase{"UnchangedAt10m", false, 600'000, false},
                      TValidityCase{"UnchangedAt20s", false, 20'000, true}),
    [](const ::testing::TestParamInfo<TValidityCase>& I) { return std::string(I.param.Name); });

TEST_F(Housekeeping, NoPacketOrAFailedBuildIsNeverValid) {
  auto dm = Module("halvek");
  CreateDataModuleGlobals();
  EXPECT_FALSE(Valid());
  ASSERT_TRUE(Prepare(*dm));
  EXPECT_TRUE(Valid());
  SetHalvekPacker([](std::span<const std::uint8_t>, std::vector<std::uint8_t>&) { return false; });
  EXPECT_FALSE(Prepare(*dm));
  EXPECT_FALSE(Valid());
  FreeDataModuleGlobals();
  EXPECT_FALSE(IsPreparedHalvekPacketValid());
}

TEST_F(Housekeeping, VersionSumWrapsAround) {
  InitKrnCustsCache(16, 1);
  const std::uint32_t before = GetCachesVersionSum();
  const std::uint32_t cards = kcusts.load()->FVersion.load() + kcusts.load()->FSCG_Version.load();
  kcusts.load()->FVersion.store(std::numeric_limits<std::uint32_t>::max());
  kcusts.load()->FSCG_Version.store(2);
  // max + 2 wraps to 1.
  EXPECT_EQ(GetCachesVersionSum(), before - cards + 1u);
}

TEST_F(Housekeeping, ReportModes) {
  ASSERT_TRUE(InitLocalAlarmsTable());
  const std::string full = GetKernelMemAndQueueInfo(0);
  std::int64_t size = 0;
  const std::string alarms = LocalAlarmTable()->GetMemInfo(size);
  EXPECT_THAT(full, HasSubstr(alarms + "\r\n"));
  EXPECT_THAT(full, HasSubstr("Всего занято памяти: "));
  EXPECT_THAT(full, EndsWith(kQueueLine));
  const std::string brief = GetKernelMemAndQueueInfo(1);
  EXPECT_THAT(brief, Not(HasSubstr(alarms)));
  EXPECT_THAT(brief, Not(HasSubstr("Всего занято памяти")));
  EXPECT_THAT(brief, EndsWith(kQueueLine));
  EXPECT_EQ(GetKernelMemAndQueueInfo(2), "");
}

TEST_F(Housekeeping, PausedDatabaseAnswersTheMainThreadAtOnce) {
  auto dm = Module("mdm");
  KrnDBLost.store(true);
  EXPECT_FALSE(dm->TestConnectActive());
  EXPECT_FALSE(dm->StartTransaction(dm->xSTAQuery));
  EXPECT_THAT(MainLogText("err"), HasSubstr("НЕТ СОЕДИНЕНИЯ С БД"));
  KrnDBLost.store(false);
  dm->offline.store(true);
  EXPECT_FALSE(dm->TestConnectActive());
}

TEST_F(Housekeeping, PointerReportGoesOutAtMostEveryTenSeconds) {
  auto dm = Module("a<b");
  TakeSentClientXml();
  ASSERT_TRUE(dm->TestConnectActive());
  auto sent = TakeSentClientXml();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].AcCode, 99);
  EXPECT_EQ(sent[0].Xml,
            "<ThreadPointers><Name>a&#060;b_FDM</Name><CreatePointer>0</CreatePointer>"
            "<DisposePointer>0</DisposePointer><Create>0</Create><free>0</free></ThreadPointers>");
  KrnAdvanceClock(9'000);
  ASSERT_TRUE(dm->TestConnectActive());
  KrnAdvanceClock(1'000);
  ASSERT_TRUE(dm->TestConnectActive());
  EXPECT_TRUE(TakeSentClientXml().empty());
  KrnAdvanceClock(1);
  ASSERT_TRUE(dm->TestConnectActive());
  EXPECT_EQ(TakeSentClientXml().size(), 1u);
}

TEST_F(Housekeeping, AttachmentIdIsQueriedOnce) {
  auto dm = Module("attach");
  const int before = CountOf(HousekeepingSqlLogText(), "current_connection");
  const std::int64_t id = dm->GetAttachmentId();
  EXPECT_GT(id, 0);
  EXPECT_EQ(dm->GetAttachmentId(), id);
  EXPECT_EQ(CountOf(HousekeepingSqlLogText(), "current_connection"), before + 1);
}

TEST_F(Housekeeping, SettingsGoToTheCallerAndThePasswordNowhereElse) {
  SetKrnDBSettings({"/data/base.fdb", "OPER", "Секрет-42", "dbhost"});
  std::string path, user, password, server;
  LoadDBSettingsFromConfig(path, user, password, server, false);
  EXPECT_EQ(path, "/data/base.fdb");
  EXPECT_EQ(user, "OPER");
  EXPECT_EQ(password, "Секрет-42");
  EXPECT_EQ(server, "dbhost");
  EXPECT_THAT(MainLogText("err") + MainLogText("app") + ThreadLogText(), Not(HasSubstr("Секрет-42")));
}

}  // namespace
}  // namespace qardoa::krn
