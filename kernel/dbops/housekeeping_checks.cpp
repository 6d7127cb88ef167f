#include "kernel/dbops/housekeeping_checks.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <string_view>

#include "framework/base/format.h"
#include "framework/config/config.h"
#include "framework/system/qardoa_app.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/alarms/request_table.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/db_settings.h"
#include "kernel/feeds/duty_officer_packets.h"
#include "kernel/globals/cust_checker_flags.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/this_computer.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kHousekeepingMainModule = "mdm";
constexpr std::int32_t kThreadPointersAcCode = 99;
constexpr std::int64_t kPointerReportMs = 10'000;
constexpr std::int64_t kUnchangedPacketMs = 15'000;
constexpr std::int64_t kPacketLifeMs = 600'000;

std::int64_t HousekeepingMsBetween(TDateTime From, TDateTime To) {
  return std::llround((To - From) * 86'400'000.0);
}

// One cache's report line; its size joins the counted sum.
template <class Cache, class Size>
void MemReportCacheLine(std::string& Report, Cache* C, std::int64_t& Counted, bool AddLineEnd) {
  if (C == nullptr) return;
  Size size = 0;
  Report += C->GetMemInfo(size);
  if (AddLineEnd) Report += "\r\n";
  Counted += static_cast<std::int64_t>(size);
}

// The kernel settings of the running program; null outside the kernel program.
const TCfg* RunningKernelSettings() {
  TConfig* config = QardoApp::Config();
  return config ? dynamic_cast<const TCfg*>(config->Cfg()) : nullptr;
}

// The settings the worker threads read as kernel-wide values. The detailed card-checker
// trace and the message-handler trace follow the service number and text the settings
// hold.
void CopyKernelSettings(const TCfg& Settings) {
  KrnUseStateUpdQueue.store(Settings.UseStateUpdQueue());
  KrnShowPinInEvent.store(Settings.ShowPinInEvent());
  KrnPultId.store(Settings.PultId());
  KrnEnableTimeSync.store(Settings.EnableTimeSync());
  KrnLogCustChecker.store(Settings.DoLogCustChecker());
  KrnCustCheckerTestMode.store(Settings.DoLogCustCheckerLevel() == kCustCheckerTestModeValue);
  KrnLogCustCheckerGenAlarmTZ.store(Settings.DoLogCustCheckerAlarms());
  KrnLogAOT.store(Settings.DoLogAOTStepping());
}

}  // namespace

std::string GetKernelMemAndQueueInfo(std::int32_t Mode) {
  if (Mode != 0 && Mode != 1) return "";
  std::string report;
  try {
    std::string text;
    GetProcessMemInfo(text);
    report += text + "\r\n";
    std::int64_t total = 0;
    text.clear();
    GetMemoryInfo(text, &total);
    report += text + "\r\n";
    std::int64_t counted = 0;
    if (BigBuf() != nullptr) {
      report += Format("Зарезервированный большой буфер: %d байтов", BigBufSize()) + "\r\n";
      counted += BigBufSize();
    }
    if (Mode == 0) {
      MemReportCacheLine<TkrnLocalEventsTable, std::int64_t>(report, LocalEventsTable(), counted, true);
      MemReportCacheLine<TkrnLocalAlarmTable, std::int64_t>(report, LocalAlarmTable(), counted, true);
      MemReportCacheLine<TkrnLocalRequestTable, std::int64_t>(report, LocalRequestTable(), counted, true);
      MemReportCacheLine<TkrnObjCh, std::uint64_t>(report, kc.load(), counted, false);
      MemReportCacheLine<TkrnCustsCh, std::int64_t>(report, kcusts.load(), counted, false);
      MemReportCacheLine<TkrnPersonsCache, std::int64_t>(report, kpersons.load(), counted, true);
      MemReportCacheLine<TkrnPersonsKeysCache, std::int64_t>(report, krnPersonsKeysCache.load(), counted, true);
      MemReportCacheLine<TkrnZoneXoKeyCache, std::int64_t>(report, krnZoneXoKeyCache.load(), counted, true);
      MemReportCacheLine<TkrnACustsXoCache, std::int64_t>(report, krnACustsXoCache.load(), counted, true);
      MemReportCacheLine<TkrnPhonesCache, std::int64_t>(report, krnPhonesCache.load(), counted, true);
      report += Format("Всего занято памяти: %d, учтённой: %d, дельта: %d  байтов", total, counted, total - counted) +
                "\r\n";
    }
    report += GetLinksInfo();
    // pending: Client transport and change propagation — the deferred-SQL writer's queue
    const std::int32_t sqlQueue = 0;
    report += Format("Очереди запросов - на выполнение ядром: %d, на запись в БД: %d.", KrnQueryQueueCount(),
                     sqlQueue) +
              "\r\n";
  } catch (const std::exception& E) {
    KrnLogError("GetKernelMemAndQueueInfo", E.what());
  }
  return report;
}

std::uint32_t GetCachesVersionSum() {
  std::uint32_t sum = 0;
  if (TkrnPersonsCache* persons = kpersons.load()) sum += static_cast<std::uint32_t>(persons->TableVersion());
  if (TkrnObjCh* objects = kc.load()) {
    sum += objects->Version();
    sum += objects->RangeVersion();
    sum += objects->LinksVersion();
  }
  if (TkrnCustsCh* cards = kcusts.load()) {
    sum += cards->FVersion.load();
    sum += cards->FSCG_Version.load();
  }
  return sum;
}

bool IsPreparedHalvekPacketValid() {
  if (!PreparedHalvekReady() || PreparedHalvekPacket().empty()) return false;
  const std::int64_t age = HousekeepingMsBetween(PreparedHalvekTime(), KrnNow());
  if (age >= kPacketLifeMs) return false;
  return GetCachesVersionSum() == PreparedHalvekVersionSum() || age < kUnchangedPacketMs;
}

void LoadDBSettingsAndParams(std::string& Path, std::string& User, std::string& Password, std::string& Server,
                             bool) {
  const TKrnDBSettings db = KrnDBSettings();
  Path = db.Path;
  User = db.User;
  Password = db.Password;
  Server = db.Server;
  if (const TCfg* settings = RunningKernelSettings()) CopyKernelSettings(*settings);
}

bool TDM_44::TestConnectActive() {
  try {
    if (offline.load()) return false;
    while (KrnDBLost.load() && thrname != kHousekeepingMainModule) {
      if (KrnStopping.load()) return false;
      KrnWaitForFlags([] { return !KrnDBLost.load() || KrnStopping.load(); }, std::chrono::milliseconds(500));
    }
    if (DbConnected() && !KrnDBLost.load()) {
      const TDateTime now = KrnNow();
      if (HousekeepingMsBetween(fLastDTSendXMLInfo, now) > kPointerReportMs) {
        fLastDTSendXMLInfo = now;
        SendXmlDataToClientsByAcCode2(
            Format("<ThreadPointers><Name>%s</Name><CreatePointer>%d</CreatePointer>"
                   "<DisposePointer>%d</DisposePointer><Create>%d</Create><free>%d</free>"
                   "</ThreadPointers>",
                   XMLEscapeAngles(thrname) + "_FDM", fCreatedPointer, fDisposePointer, fCreated, fFree),
            kThreadPointersAcCode, 0);
      }
      return true;
    }
    KrnLogError("Трэд(" + thrname + ")", "НЕТ СОЕДИНЕНИЯ С БД");
    return false;
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.TestConnectActive)", E.what());
    return false;
  }
}

std::int64_t TDM_44::GetAttachmentId() {
  if (fAttachmentID < 1 && DbConnected())
    fAttachmentID = xGetIntValueTemplateFunc("select current_connection from rdb$database", "GetAttachmentId",
                                             "TDM_44.GetAttachmentId");
  return fAttachmentID;
}

}  // namespace qardoa::krn
