#include "kernel/core/startup/kernel_timers.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

#include "framework/base/format.h"
#include "kernel/core/car_list_stat.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/core/main_data_module.h"
#include "kernel/core/startup/thread_liveness.h"
#include "kernel/core/stop_request.h"
#include "kernel/core/exit_codes.h"
#include "kernel/dbops/housekeeping_checks.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/device_channels.h"
#include "kernel/interpreter/ravix_packet_sender.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/transport/update_handler.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

std::unique_ptr<TTimersForKernel> TimersForKernel;
TThreadPtr<TkrnTimer> UpdateClients;
TThreadPtr<TkrnTimer> TimerInfo;
TThreadPtr<TkrnTimer> TimerTestConnect;

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr std::int32_t kForcedRefreshMs = 2200;

TDateTime AddMs(TDateTime At, double Ms) { return At + Ms / kMsPerDay; }

bool InSet(std::int32_t Code, std::initializer_list<std::int32_t> Set) {
  for (const std::int32_t c : Set)
    if (c == Code) return true;
  return false;
}

// "hh:nn:ss" of the time of day of a span of days.
std::string OutageText(TDateTime Span) {
  const double frac = Span - std::floor(Span);
  const auto secs = static_cast<std::int64_t>(std::llround(frac * 86400.0)) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(secs / 3600),
                static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
  return text;
}

// Device messages waiting in the main family's channel threads.
std::int32_t RecordsInDevHandlers() {
  std::int32_t sum = 0;
  for (const TKrnDEVMessageHandler* h : KrnDevMsgHandlerList())
    if (h != nullptr) sum += h->fRecordsInRavix.load();
  return sum;
}

std::int32_t RavixLibraryMessages() {
  const auto& calls = RavixCalls();
  return calls.get_message_count ? calls.get_message_count() : 0;
}

std::int32_t PacketSenderCommands() {
  auto* sender = dynamic_cast<TRavixPacketSender*>(KrnRavixPacketSender.load());
  return sender != nullptr ? sender->GetQueueCount() : 0;
}

void TimerStepError(const char* Place, std::int32_t Step, const std::exception& E) {
  KrnLogError(std::string(Place) + "(k=" + std::to_string(Step) + ")", E.what());
}

}  // namespace

// --- TkrnTimer

TkrnTimer::TkrnTimer(TKrnTimerEvent OnKrnTimerEvent) : fKrnTimerEvent(std::move(OnKrnTimerEvent)) {}

bool TkrnTimer::Task(bool) {
  if (!fEnabled.load()) return true;
  if (fKrnTimerEvent) fKrnTimerEvent(this);
  fEnabled.store(fCycled.load());
  return true;
}

void TkrnTimer::OnError(const std::exception& E, const std::string& Method) {
  KrnLogError(Method, E.what());
}

std::uint32_t TkrnTimer::Timeout() {
  const std::int32_t ms = fInterval.load();
  return ms > 0 ? static_cast<std::uint32_t>(ms) : 0u;
}

// --- stamps

namespace {

void SetKrnTimerStamps(TKrnTimerStamps& Stamps, TDateTime LoadTime) {
  Stamps.NextServiceRefresh = AddMs(LoadTime, 10 * 60 * 1000.0);
  Stamps.LastCarStatSave = AddMs(LoadTime, 1000);
  Stamps.LastDiskReport = AddMs(LoadTime, 5000);
  Stamps.LastForcedRefresh = AddMs(LoadTime, 2000);
}

}  // namespace

TKrnTimerStamps& KrnTimerStamps() {
  static TKrnTimerStamps stamps;
  static std::once_flag loaded;
  std::call_once(loaded, [] { SetKrnTimerStamps(stamps, KrnNow()); });
  return stamps;
}

void ResetKrnTimerStamps(TDateTime LoadTime) { SetKrnTimerStamps(KrnTimerStamps(), LoadTime); }

std::int32_t EvUpdateNotice(std::int32_t AppType, bool Forced, bool Pending) {
  const bool chosen = Forced ? InSet(AppType, {2, 4, 6, 12, 15, 24, 25, 29, 30, 99, 155})
                             : InSet(AppType, {4, 24, 25, 29, 30});
  if (!chosen) return -1;
  std::int32_t notice = (Pending ? 1 : 0) | (Forced ? 2 : 0);
  if (!InSet(AppType, {4, 24, 25, 99})) notice &= ~1;
  return notice;
}

// --- TTimersForKernel

void TTimersForKernel::SetDefOptionValue() {
  ObjChangeCountFirst = 0;
  ObjChangeCountLast = 0;
  CardChangeCountFirst = 0;
  CardChangeCountLast = 0;
  KeysChangeCountFirst = 0;
  KeysChangeCountLast = 0;
  UpdateMemInfoCount = 153;
}

const TCfg& TTimersForKernel::Cfg() const {
  static const TCfg defaults;
  const TCfg* s = Settings.load();
  return s != nullptr ? *s : defaults;
}

void TTimersForKernel::AddInfoInXML(std::string& xml) {
  try {
    TTimersForKernel& t = TimersForKernel ? *TimersForKernel : *this;
    const auto pair = [&xml](std::atomic<std::int32_t>& First, std::atomic<std::int32_t>& Last,
                             const char* Tag) {
      const std::int32_t last = Last.load();
      if (First.load() == last) return;
      xml += std::string("<") + Tag + ">" + std::to_string(last) + "</" + Tag + ">";
      First = last;
    };
    pair(t.ObjChangeCountFirst, t.ObjChangeCountLast, "HWConfigurationUpdated");
    pair(t.CardChangeCountFirst, t.CardChangeCountLast, "CardsKeysUpdated");
    pair(t.KeysChangeCountFirst, t.KeysChangeCountLast, "CardsKeysUpdated");
  } catch (const std::exception& E) {
    KrnLogError("TTimersForKernel.AddInfoInXML", E.what());
  }
}

void TTimersForKernel::CloseQueuedLinks() {
  std::uint64_t link = 0;
  while (GetLinkToClose(link)) {
    if (link == 0) continue;
    try {
      KrnLogInfo(Format("%s(link=%llu)", "Закрываем соединение", static_cast<unsigned long long>(link)));
      corra_lib::ServerKillConnection(link);
    } catch (const std::exception& E) {
      KrnLogError("TTimersForKernel.UpdateClientsTimer", E.what());
    }
  }
}

void TTimersForKernel::RefreshServices() {
  TkrnObjCh* cache = kc.load();
  TKrnUpdateHandler* applier = KrnUpdateHandler.load();
  if (!Cfg().ReinitServices() || !KrnThreadsDBAllowed.load() || cache == nullptr) return;
  for (const std::int32_t id : cache->Get_ListSeviceId()) {
    const std::optional<TKrnServiceInfoRec> service = cache->Get_SeviceByServiceId(id);
    if (!service) continue;
    TKrnConfigTreeNodeRec2 node;
    if (!cache->Get_ObjectById2(service->RefDevice, &node, "UpdateClientsTimer")) continue;
    if (applier != nullptr)
      applier->PushMSG(-1, 1, "<id>" + std::to_string(node.parID) + "</id>", 0, 0);
  }
}

void TTimersForKernel::ReportDiskSpace() {
  const char drive = UpdateTotalDiskSpace();
  KrnLogInfo(std::string("Информация о дисковом пространстве (") + drive + "): \r\n" +
             "                  Всего    : " + IntToStrGrouped(KrnDiskTotalBytes.load()) +
             " байт, Свободно : " + IntToStrGrouped(KrnDiskFreeBytes.load()) + " байт");
}

void TTimersForKernel::NotifyLinksOfEvents(bool Forced, bool Pending, const TEvUpdateSink& Sink) {
  try {
    WalkLinks([&](TLinkInfo& Link) {
      if (!Link.LoadEvEnabled()) return true;
      const std::int32_t notice = EvUpdateNotice(Link.appType, Forced, Pending);
      if (notice < 0) return true;
      TCorraNetServerMsgHandler* handler = HandlerOf(Link.Handler);
      if (handler == nullptr || handler->offline()) return true;
      Sink(*handler, Link.link, static_cast<std::uint8_t>(notice));
      return true;
    });
  } catch (const std::exception& E) {
    KrnLogError("UpdateClientsTimer - scanning links", E.what());
  }
}

void TTimersForKernel::UpdateClientsTimer(TkrnTimer*) {
  std::int32_t k = 0;
  try {
    TKrnTimerStamps& stamps = KrnTimerStamps();
    k = 3;
    if (KrnDBLost.load() && TimerTestConnect && !TimerTestConnect->Enabled()) {
      SendXmlDataToClients2("<DBERROR></DBERROR>", true);
      if (KrnRunning.load()) {
        TimerTestConnect->SetEnabled(true);
        KrnThreadsDBAllowed.store(false);
      }
    }
    k = 5;
    CloseQueuedLinks();
    k = 6;
    TDateTime now = KrnNow();
    if (now > stamps.NextServiceRefresh.load()) {
      RefreshServices();
      stamps.NextServiceRefresh = AddMs(now, 10 * 60 * 1000.0);
    }
    k = 7;
    if (now > AddMs(stamps.LastCarStatSave.load(), 600 * 1000.0)) {
      if (!Cfg().PPVekra011StrictOwnHandler()) SaveCarListStat();
      stamps.LastCarStatSave = now;
    }
    k = 8;
    if (!KrnThreadsDBAllowed.load() && !(KrnDBDefragmenting.load() && KrnWorkDuringDefrag.load()))
      return;
    if (now > AddMs(stamps.LastDiskReport.load(), 3600 * 1000.0)) {
      stamps.LastDiskReport = now;
      ReportDiskSpace();
    }
    k = 9;
    if (serverhandle.load() == 0) return;
    now = KrnNow();
    const double elapsed = std::fabs(now - stamps.LastForcedRefresh.load()) * kMsPerDay;
    if (elapsed <= kForcedRefreshMs && NewCardEventsCount.load() <= 0) return;
    const bool forced = elapsed > kForcedRefreshMs;
    if (forced) stamps.LastForcedRefresh = now;
    const bool pending = NewCardEventsCount.exchange(0) > 0;
    k = 10;
    NotifyLinksOfEvents(forced, pending,
                        [](TCorraNetServerMsgHandler& Handler, std::uint64_t Link, std::uint8_t Notice) {
                          Handler.AddMsgByBufferEvUpdate(Link, Notice);
                        });
  } catch (const std::exception& E) {
    TimerStepError("TTimersForKernel.UpdateClientsTimer", k, E);
  }
}

void TTimersForKernel::TimerInfoTimer(TkrnTimer*) {
  std::int32_t st = 0;
  try {
    const std::int32_t count = ++UpdateMemInfoCount;
    if (count % 15 == 0) {
      KrnQueueDBStatRequest(2021);
      const std::string waiting = CheckThreadExecs();
      if (!waiting.empty()) KrnLogInfo("Ожидающие потоки:\n" + waiting);
    }
    if (count >= 164) {
      UpdateMemInfoCount = 0;
      std::string report = GetKernelMemAndQueueInfo(1);
      report += Format("Ravix.dll - cooбщений в очереди на обработку: %d, ожидающих: %d, команд: %d.",
                       RecordsInDevHandlers(), RavixLibraryMessages(), PacketSenderCommands()) +
                "\r\n";
      KrnLogInfo("Отчёт о состоянии памяти ядра:\r\n" + report);
      KrnQueueDBStatRequest(Cfg().DoLogDBSnapshots());
    }
    ++st;
    if (!KrnThreadsDBAllowed.load() || serverhandle.load() == 0) return;
    std::string list;
    TLinkInfo* found = nullptr;
    if (GetLinkInfoByAppType(20, found) >= 0) {
      GetConnectionInfoXML2(list);
      SendXmlDataToClientsByAcCode2(list, 20);
    }
    ++st;
    if (GetLinkInfoByAppType(99, found) >= 0) {
      st = 1000;
      if (list.empty()) GetConnectionInfoXML2(list);
      SendXmlDataToClientsByAcCode2(list, 99);
      const std::string sbs = GetActiveSBS();
      SendXmlDataToClientsByAcCode2(sbs, 99);
      SendXmlDataToClientsByAcCode2(sbs, 99);
      if (KrnMainDM) KrnMainDM->ShowActiveTransaction("TTimersForKernel.TimerInfoTimer");
    }
  } catch (const std::exception& E) {
    KrnLogError(Format("TTimersForKernel.TimerInfoTimer(st=%d): ", st), E.what());
  }
}

void TTimersForKernel::TimerTestConnectTimer(TkrnTimer*) {
  try {
    KrnLogInfo("Проверяем подключение ядра к БД...");
    if (KrnDBDefragmenting.load()) {
      KrnLogInfo("Выполняется B/R - пропускаем проверку...");
      if (TimerTestConnect) {
        TimerTestConnect->SetEnabled(false);
        TimerTestConnect->SetEnabled(true);
      }
    } else if (!KrnMainDM || !KrnMainDM->Connect2DB(true, true)) {
      KrnLogInfo("Подключение ядра к БД отсутствует...");
    } else {
      if (TimerTestConnect) TimerTestConnect->SetEnabled(false);
      SendXmlDataToClients2("<DBCONNECT></DBCONNECT>", true);
      KrnLogInfo("***************************************");
      KrnLogInfo("* Восстановлено подключение ядра к БД *");
      KrnLogInfo("***************************************");
      KrnLogInfo("Очереди сообщений/команд=" + std::to_string(RavixLibraryMessages()) + "/" +
                 std::to_string(RecordsInDevHandlers()) + "/" + std::to_string(PacketSenderCommands()));
      KrnThreadsHeldOffSince = 0;
      KrnDBLost.store(false);
      KrnThreadsDBAllowed.store(true);
      const TDateTime lost = KrnDBLostTime.load();
      const TDateTime d = KrnNow() - lost;
      if (std::llround(d * kMsPerDay) <= kShortOutageMs) {
        SetEnableRAVIXmessages(true);
        KrnLogInfo("Простое восстановление связи с БД - соединение отсутствовало " + OutageText(d));
        KrnDBRestoring.store(true);
        KrnDevMessagesStopped.store(false);
        KrnCmdSendingForbidden.store(false);
        for (int i = 0; i < 5; ++i) KrnSleep(1000);
      } else {
        SetEnableRAVIXmessages(false);
        KrnLogInfo("Слишком долгое отсутствие связи с БД - " + OutageText(d) +
                   "! Завершаем работу ядра!");
        KrnSleep(1000);
        // The stop frees this timer: the main loop runs it.
        KrnRequestStop(kExitDBBackAfterLongOutage);
      }
      KrnDBLostTime = 0;
    }
  } catch (const std::exception& E) {
    KrnLogError("TTimersForKernel.TimerTestConnectTimer", E.what());
  }
  KrnDBRestoring.store(false);
}

// --- creation and release

namespace {

void SetUpTimer(TThreadPtr<TkrnTimer>& Timer, bool KeepTimers,
                void (TTimersForKernel::*Handler)(TkrnTimer*), std::int32_t Interval, bool Enabled) {
  if (!KeepTimers || !Timer) {
    Timer.reset();
    Timer = TThread::Create<TkrnTimer>([Handler](TkrnTimer* Sender) {
      if (TimersForKernel) ((*TimersForKernel).*Handler)(Sender);
    });
  }
  Timer->SetCycled(true);
  Timer->SetInterval(Interval);
  Timer->SetEnabled(Enabled);
}

}  // namespace

void InitKernelTimers(bool KeepTimers) {
  if (!KeepTimers || !TimersForKernel)
    TimersForKernel = std::make_unique<TTimersForKernel>();
  else
    TimersForKernel->SetDefOptionValue();
  SetUpTimer(UpdateClients, KeepTimers, &TTimersForKernel::UpdateClientsTimer, 1000, true);
  SetUpTimer(TimerInfo, KeepTimers, &TTimersForKernel::TimerInfoTimer, 10000, false);
  SetUpTimer(TimerTestConnect, KeepTimers, &TTimersForKernel::TimerTestConnectTimer, 60000, false);
}

void DoneKernelTimers(bool KeepTimers) {
  try {
    for (TThreadPtr<TkrnTimer>* timer : {&UpdateClients, &TimerInfo, &TimerTestConnect})
      if (*timer) (*timer)->SetEnabled(false);
    if (KeepTimers) return;
    for (TThreadPtr<TkrnTimer>* timer : {&UpdateClients, &TimerInfo, &TimerTestConnect}) {
      TThreadPtr<TkrnTimer> freed = std::move(*timer);
      freed.reset();
    }
    if (TimersForKernel) TimersForKernel->Settings = nullptr;
  } catch (const std::exception& E) {
    KrnLogError("DoneKernelTimers", E.what());
  }
}

}  // namespace qardoa::krn
