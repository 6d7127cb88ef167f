#include "kernel/core/startup/kernel_start.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "framework/config/config.h"
#include "framework/kernelsvc/qrdaux.h"
#include "framework/system/qardoa_app.h"
#include "kernel/alarms/sms_notify_thread.h"
#include "kernel/core/car_list_stat.h"
#include "kernel/core/exit_codes.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/core/startup/db_connection.h"
#include "kernel/core/startup/equipment_start.h"
#include "kernel/core/startup/kernel_caches.h"
#include "kernel/core/startup/thread_registry.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/feeds/duty_officer_packets.h"
#include "kernel/globals/client_send_switches.h"
#include "kernel/globals/default_device_key.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/this_computer.h"
#include "kernel/hardware/device_pump.h"
#include "kernel/hardware/hardware_switches.h"
#include "kernel/hardware/hw_tester.h"
#include "kernel/hardware/link_startup.h"
#include "kernel/hardware/mediator_threads.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/state_updates.h"
#include "kernel/interpreter/ravix_packet_sender.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/change_dispatch.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/transport/cust_info_filler.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/transport/obj_conf_updates.h"
#include "kernel/transport/update_handler.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

void* KrnOwner = nullptr;
void* KrnContext = nullptr;
const TCfg* KrnStartSettings = nullptr;
bool KrnCorraServerRunning = false;

void FreeSharedAndLeave() {
  KrnLogInfo("Освобождаем память глобальных переменных модуля данных.");
  FreeDataModuleGlobals();
  KrnLogInfo("Выходим...");
}

// Each gate in order; a failing one halts the process.
void RunLibraryGates(const TKernelStartEnv& Env) {
  const std::function<bool(std::string&)>* gates[] = {&Env.DeviceLibGate, &Env.MessagingLibGate,
                                                      &Env.ChannelLibGate, &Env.AuxLibGate};
  for (const auto* gate : gates) {
    if (!*gate) continue;
    std::string text;
    if ((*gate)(text)) {
      KrnLogInfo("Используется библиотека " + text);
      continue;
    }
    KrnLogError("Запуск приложения невозможен!", text);
    Env.Halt(kExitLibraryGate);
    return;
  }
}

std::int32_t CheckHost(const TKernelStartEnv& Env) {
  const TCfg& s = *Env.Settings;
  if (s.ServerHost().empty() || s.ServerPort() <= 0) {
    KrnLogInfo("Ошибка чтения параметров ядра из файла конфигурации.");
    return kStartSettingsUnreadable;
  }
  std::uint32_t address = 0;
  const std::int32_t result = CheckKernelHost(s.ServerHost(), s.ServerPort(), Env.Host, address);
  KrnThisAddress = address;
  return result;
}

// Undoes everything from the client-link registry on when the database failed.
void UndoAfterDBFailure(const TCfg& Settings) {
  DoneKernelTimers(false);
  KrnLogInfo("Завершаем поддержку клиентских подключений.");
  StartProject();
  DoneLinkRegistry();
  KrnLogInfo("Освобождаем память локальных таблиц, кэшей, списков.");
  InitKrnCaches(false, Settings);
  KrnLogInfo("Освобождаем память глобальных переменных модуля данных.");
  FreeDataModuleGlobals();
  KrnMainDM.reset();
  KrnLogInfo("Выходим....");
}

std::int32_t DBFailureResult(std::int32_t Db) {
  if (Db == kDBVersionTooLow) {
    KrnLogInfo("Минимальная версия БД необходимая для работы Ядра: " +
               std::to_string(kMinDBVersion) +
               "!!!!!!  ВНИМАНИЕ!  Требуется обновление версии БД! Для обновления базы данных "
               "запустите АРМ \"Конфигуратор\" на компьютере где находится база данных.\n");
    return kStartDBVersionTooLow;
  }
  if (Db == kDBVersionsUnreadable) {
    KrnLogInfo("!!!!!!  ВНИМАНИЕ!  Версия файла БД не соответствует версии сервера или не "
               "поддерживается. Для приведения в соответствие, запустите АРМ "
               "\"Конфигуратор\" на компьютере где находится база данных.");
    return kStartDBUnreachable;
  }
  KrnLogInfo("Ошибка подключения!!!!!!  ВНИМАНИЕ!  Проверьте правильность указания пути к БД "
             "Кардоа!");
  return kStartDBUnreachable;
}

void ResetRunFlags(void* Owner) {
  ClearCarListStatLoaded();
  KrnRunning.store(false);
  KrnDBLost.store(false);
  KrnDBLostTime = 0;
  KrnIsWorking.store(false);
  KrnDevMessagesStopped.store(true);
  KrnCmdSendingForbidden.store(false);
  KrnOwner = Owner;
  KrnLogInfo("Загрузка ядра");
  KrnNotReady.store(true);
  KrnLogInfo("Подготовка к запуску");
}

// The sender outlives a restart after a database outage; otherwise a new one starts.
void StartDevicePacketSender() {
  TKrnThreadRegistry& threads = KrnThreads();
  if (threads.Has("TRavixPacketSender")) return;
  TThreadPtr<TRavixPacketSender> sender = StartRavixPacketSender(KrnOwner);
  TGTforGlobal* queue = sender.get();
  threads.Put("TRavixPacketSender", std::move(sender), queue);
}

// The tester reads the computer's logical address in its version requests.
void StartHWTester(const TCfg& Settings) {
  if (TkrnObjCh* cache = kc.load())
    if (const PKrnConfigTreeNodeRec2 comp = cache->Get_ObjectById(KrnCompId.load(), {})) KrnCompLA = comp->LA;
  TKrnThreadRegistry& threads = KrnThreads();
  if (threads.Has("TThrHWTester")) return;
  THWTesterSettings testerSettings = HWTesterSettings(Settings);
  if (const TConfig* config = QardoApp::Config()) {
    testerSettings.LogLimitSize = config->LogLimitSize();
    testerSettings.LogLimitAge = config->LogLimitAge();
  }
  TThreadPtr<TThrHWTester> tester = InitThrHWTester(KrnOwner, testerSettings);
  if (!tester) return;
  TGTforGlobal* queue = tester.get();
  threads.Put("TThrHWTester", std::move(tester), queue);
}

void ClearThreadReferences() {
  if (!KrnDBRestoring) KrnRavixPacketSender.store(nullptr);
  for (std::string_view slot : kKrnThreadSlots) {
    if (slot == "TRavixPacketSender" && KrnDBRestoring) continue;
    KrnThreads().Clear(slot);
  }
  KrnThisAddress = 0;
}

// Event 210: the kernel has started on this computer.
void QueueStartEvent(const TKernelStartEnv& Env) {
  std::string text = "Компьютер \"" + (Env.Host.HostName ? Env.Host.HostName() : std::string()) + "\"";
  if (Env.Host.Addresses) {
    std::string list;
    for (const std::string& a : Env.Host.Addresses()) list += (list.empty() ? "" : ", ") + a;
    if (!list.empty()) text += ", IP " + list;
  }
  KrnQueueLogEvent(KrnCompId.load(), KrnAppObjId.load(), 210, -1, 0x41000, -1, -1, text, 0, 0);
}

// A GPRS profile for new units when the database has none.
void EnsureDefaultGprsProfile(const TCfg& Settings) {
  if (!KrnMainDM) return;
  const std::int64_t id = KrnMainDM->xGetIntValueTemplateFunc(
      "select Id from Objects Where NcnType = 137", "FinalStartingProject", "FinalStartingProject");
  if (id > 0) return;
  KrnMainDM->xAddGPRSProfile("Профиль по умолчанию", Settings.GPRSAPN(), "", "", Settings.GPRSIP(),
                             std::to_string(Settings.GPRSTCPPort()), -1);
}

// Steps 11 to 23: what follows a good database connection.
std::int32_t RunAfterDB(const TKernelStartEnv& Env) {
  const TCfg& s = *Env.Settings;
  KrnMainDM->RegisterEvents(true);
  if (KrnThisAddress == 0) KrnThisAddress = GetLocalIPAddress();
  std::int32_t compId = 0;
  if (KrnThisAddress != 0) {
    const std::uint32_t a = KrnThisAddress;
    const std::string dotted = std::to_string(a & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
                               "." + std::to_string((a >> 16) & 0xFF) + "." +
                               std::to_string(a >> 24);
    KrnLogInfo("GetLocalIPAddress()=" + dotted);
    std::string name;
    KrnMainDM->xGetCompId(a, 0, name, compId);
    KrnCompName.Set(name);
  }
  KrnCompId = compId;
  KrnLogInfo("Закрыли все соединения (для последующего открытия)");
  KrnMainDM->xVerifyEventsGen("StartKernel");
  KrnMainDM->ReadImportParams("StartKernel");
  xFillArmedInOutRezTimeFromDB(*KrnMainDM);
  KrnThreadsDBAllowed.store(true);
  KrnLogInfo("Разрешили потокам подключение к БД.....");
  // pending: kernel worker threads
  KrnLogInfo("Запуск обработчика SQL-запросов....");
  InitKrnSQLQueryHandler(*KrnMainDM, KrnOwner);
  KrnLogInfo("Завершили проверку файла SQL-запросов....");
  KrnMainDM->xCalcSHA1ForPhotoXO("StartKernel");
  KrnMainDM->FillCacheCarsByOperators("StartKernel");
  KrnLogInfo("Запуск обработчика запросов....");
  InitKrnMediatorHandler();
  KrnLogInfo("Запуск обработчика тревог....");
  InitKrnAlarmMediatorHandler();
  KrnLogInfo("Запуск обработчика рассылки пакетов команд оборудования....");
  StartDevicePacketSender();
  KrnUseCorraSendQueue.store(s.UseCorraSendQueue());
  KrnDoLogClientAllowing.store(s.DoLogClientAllowing());
  IniTKrnCorraSender(KrnOwner);
  InitKrnUpdateHandler(*KrnMainDM, KrnOwner, s.UpdateHWLoopTimeout(), s.DoLogCustCheckerBinds());
  SetChangeListInflateLimit(static_cast<std::uint32_t>(std::max(0, s.ChangeListInflateLimit())));
  if (TKrnUpdateHandler* applier = KrnUpdateHandler.load()) applier->LogDbChanges.store(s.DoLogDBChangeToEvents());
  RunCustInfoFiller(*KrnMainDM, s.CacheCustsInfoFillerDelay());
  if (s.InitRAVIX()) InitKrnRAVIXExtractor(KrnOwner);
  KrnRunning.store(true);
  KrnQueueDBStatRequest(s.DoLogDBSnapshots());
  KrnLogInfo("IP нашего компьютера       : " + std::to_string(KrnThisAddress));
  // The key is a secret: a bad setting is reported without its text.
  if (!SetKrnDefaultDeviceKeyText(s.GPRSDefaultDeviceKey()) && !s.GPRSDefaultDeviceKey().empty())
    KrnLogError("StartProject", "DefaultDeviceKey: ожидается 32 шестнадцатеричные цифры, ключ приборов по умолчанию нулевой");
  KrnDefaultGprsAnswerTimeout.store(s.GPRSDefaultAnswerTimeout());
  KrnUseOnlyOwnHw = s.UseOnlyOwnHw();
  KrnEnableTimeSync = s.EnableTimeSync();
  KrnLogInfo(std::string("Инициализируем свое железо : ") +
             (s.UseOnlyOwnHw() ? "True" : "False"));
  SetHwSwitches(s);
  SetKrnLinkDM(KrnMainDM.get());
  if (!Initdevices2(s, KrnMainDM.get())) return kStartOk;
  // pending: kernel worker threads
  StartHWTester(s);
  if (InitCorraServer(s.ServerPort(), 64000) == 0) KrnCorraServerRunning = true;
  InitGsmNotifySender(KrnOwner, *KrnMainDM);
  KrnLogInfo("Инициализация потоков завершена");
  // From here device port notices change states instead of being only logged.
  KrnIsWorking.store(true);
  if (TimerInfo) TimerInfo->SetEnabled(true);
  KrnThreadsReady.store(true);
  QueueStartEvent(Env);
  return kStartOk;
}

// The event-journal library's messages as information lines.
class TQrdauxLogSink : public ILogger {
 public:
  void Write(const std::string& AText) override { KrnLogInfo("  qrdaux> " + AText); }
};

}  // namespace

bool QrdauxGate(const std::string& Folder, std::string& Text) {
  static TQrdauxLogSink sink;
  KrnLogInfo("Загрузка qrdaux.so...");
  IQrdaux& library = QrdauxInstance();
  try {
    library.Load(&sink, Folder + "/qrdaux.so");
  } catch (const std::exception& E) {
    sink.Write(E.what());
    Text = "qrdaux.so не загружена";
    return false;
  }
  Text = "Запрос версии...";
  const auto version = static_cast<std::uint32_t>(library.GetVersion());
  if (version > kQrdauxMinVersion - 1) {
    Text = "qrdaux v." + DllVersionToStr(version);
    return true;
  }
  Text = Format("Текущая версия %s. Требуется версия не ниже %s!",
                ("qrdaux.so v." + DllVersionToStr(version)).c_str(),
                ("v." + DllVersionToStr(kQrdauxMinVersion)).c_str());
  return false;
}

TKernelStartEnv SystemKernelStartEnv(const TCfg& Settings) {
  TKernelStartEnv env;
  env.Settings = &Settings;
  env.Host = SystemHostCheckEnv();
  env.Halt = [](int Code) { QardoApp::Halt(Code); };
  env.DeviceLibGate = [](std::string& Text) { return CheckRavixVersion(Text); };
  env.MessagingLibGate = [](std::string& Text) { return CheckCorraLibVersion(Text); };
  // pending: GPRS channel library binding
  env.ChannelLibGate = [](std::string& Text) {
    Text = "каналов TCP/UDP (ожидает привязки)";
    return true;
  };
  env.AuxLibGate = [](std::string& Text) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return QrdauxGate(error ? std::string(".") : program.parent_path().string(), Text);
  };
  return env;
}

void StartProject() {
  std::vector<std::uint64_t> links;
  WalkLinks([&](TLinkInfo& Link) {
    links.push_back(Link.link);
    return true;
  });
  for (std::uint64_t link : links) DeleteLinkInfoByHandle2(link, true);
}

std::int32_t StartKernel(void* Owner, void* Context, bool KeepTimers, const TKernelStartEnv& Env) {
  try {
    KrnThreadsDBAllowed.store(false);
    RunLibraryGates(Env);
    CreateDataModuleGlobals();
    ResetRunFlags(Owner);
    ClearThreadReferences();

    if (const std::int32_t host = CheckHost(Env); host != kHostCheckPassed) {
      FreeSharedAndLeave();
      return host;
    }

    KrnLogInfo("Инициализируем поддержку клиентских подключений");
    InitLinkRegistry();
    StartProject();
    InitKernelTimers(KeepTimers);
    TimersForKernel->Settings = Env.Settings;
    KrnStartSettings = Env.Settings;
    KrnActive.store(true);
    KrnStopping.store(false);
    KrnThreadsDBAllowed.store(false);
    KrnStartStamp = KrnNow();

    InitKrnCaches(true, *Env.Settings);
    KrnDBVersion = 0;

    const std::int32_t db = SetDBConnection(Owner);
    if (Env.Settings->DoLogCorra()) EnableLog2();
    KrnContext = Context;
    KrnLogInfo("Запустили сервер");
    if (db != kDBConnected) {
      const std::int32_t result = DBFailureResult(db);
      UndoAfterDBFailure(*Env.Settings);
      return result;
    }
    // The start-up load queued nothing for the device runtime; later changes do.
    if (TkrnObjCh* cache = kc.load()) cache->ravixautoload_Enable();
    return RunAfterDB(Env);
  } catch (const std::exception& E) {
    KrnLogError("StartProject", E.what());
    return kStartException;
  }
}

void FinalStartingProject(void* Context) {
  KrnContext = Context;
  KrnNotReady.store(false);
  KrnDevMessagesStopped.store(false);
  KrnCmdSendingForbidden.store(false);
  try {
    static const TCfg defaults;
    EnsureDefaultGprsProfile(KrnStartSettings != nullptr ? *KrnStartSettings : defaults);
  } catch (const std::exception& E) {
    KrnLogError("FinalStartingProject", E.what());
  }
}

void StopKernel(bool StopServer) {
  TKrnThreadRegistry& threads = KrnThreads();
  KrnLogInfo("Закрываемся)))...");
  KrnLogInfo("Останавливаем таймеры...");
  KrnStopping.store(true);
  threads.StopQueue("TCockedEventHandler");
  threads.Clear("TCockedEventHandler");
  DoneKernelTimers(StopServer);
  KrnLogInfo("Запрещаем приём сообщений от оборудования...");
  SetEnableRAVIXmessages(false);
  threads.StopQueue("TRavixPacketSender");
  KrnLogInfo("Останавливаем приём сообщений в клиентских обработчиках...");
  KrnLogInfo("Запрещаем отправку команд...");
  KrnCmdSendingForbidden.store(true);
  KrnDevMessagesStopped.store(true);
  KrnIsWorking.store(false);
  KrnLogInfo("Завершаем работу некоторых потоков ядра...");
  threads.AskToEnd("TTimerTasksEventHandler");
  for (std::string_view slot : {"TKrnRemoteUpdateQueue", "TKrnThrObjConfUpdater"}) {
    threads.StopQueue(slot);
    threads.AskToEnd(slot);
  }
  CloseKrnMediatorQueue();
  for (std::string_view slot :
       {"TOperativeReportHandler", "TTimerReportEventHandler", "TTaskSkdExportEventHandler"})
    threads.AskToEnd(slot);
  threads.StopQueue("TKrnMpoAlarmsHandler");
  CloseKrnAlarmMediatorQueue();
  KrnLogInfo("Завершаем приём сообщений от оборудования...");
  KrnDevMessagesStopped.store(true);
  DoneKrnRAVIXExtractor();
  threads.AskToEnd("TCorraNetClientMsgHandler");
  KrnLogInfo("Устанавливаем признак завершения работы...");
  KrnNotReady.store(true);
  KrnRunning.store(false);
  KrnLogInfo("Объявляем о завершении работы");
  KrnStopping.store(true);
  KrnThreadsReady.store(false);
  if (KrnCorraServerRunning) StopCorraServer();
  KrnCorraServerRunning = false;
  KrnLogInfo("Закрываем соединения с оборудованием");
  if (!KrnDBRestoring) KrnRavixPacketSender.store(nullptr);
  for (std::string_view slot : kKrnThreadSlots) {
    if (slot == "TRavixPacketSender" && KrnDBRestoring) continue;
    threads.Clear(slot);
  }
  FreeGsmNotifySender();
  DoneKrnCorraSender();
  DoneKrnUpdateHandler();
  DoneKrnMediatorThreads();
  DoneKrnQueryHandler();
  DoneObjConfUpdater();
  DoneKrnStateUpdater();
  DoneCustInfoFiller();
  DoneKrnSQLQueryHandler();
  KrnActive.store(false);
  // Nothing below may be freed while a thread asked to end still uses it.
  threads.Join(std::chrono::milliseconds(kThreadJoinLimitMs));
  SetKrnLinkDM(nullptr);
  if (KrnMainDM) {
    try {
      KrnMainDM->RegisterEvents(false);
    } catch (const std::exception& E) {
      KrnLogError("StopKernel", E.what());
    }
    KrnMainDM.reset();
  }
  KrnLogInfo("Проверяем оставшиеся потоки(Оставалось - 0)");
  KrnLogInfo("Завершаем поддержку клиентских подключений.");
  DoneLinkRegistry();
  KrnLogInfo("Освобождаем память локальных таблиц, кэшей, списков.");
  static const TCfg defaults;
  InitKrnCaches(false, defaults);
  KrnLogInfo("Освобождаем память глобальных переменных модуля данных.");
  FreeDataModuleGlobals();
  DoneKernelTimers(false);
}

int StartExitCode(std::int32_t Result) {
  const std::int64_t code = std::llabs(static_cast<std::int64_t>(Result));
  return static_cast<int>(code > 255 ? 255 : code);
}

}  // namespace qardoa::krn
