#include "kernel/core/startup/defragmentation.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/format.h"
#include "framework/system/qardoa_app.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/core/database_thread.h"
#include "kernel/core/exit_codes.h"
#include "kernel/core/main_data_module.h"
#include "kernel/core/startup/thread_registry.h"
#include "kernel/core/worker_thread_base.h"
#include "kernel/dbmodule/connection_definitions.h"
#include "kernel/globals/db_attachments.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/link_startup.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/links/replicator_link.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

std::mutex DefragHaltLock;
std::function<void(int)> DefragHalt;

void HaltForDefrag(int Code) {
  std::function<void(int)> halt;
  {
    std::lock_guard lock(DefragHaltLock);
    halt = DefragHalt;
  }
  if (halt) {
    halt(Code);
    return;
  }
  QardoApp::Halt(Code);
}

std::atomic<TDateTime> DefragBegan{0};
std::atomic<TDateTime> NormalWorkResumed{0};

constexpr std::int32_t kDbDeadCode = 0xDBDEAD;
static_assert(kDbDeadCode == 14409389);
constexpr char kDbDeadText[] =
    "\r\nВнимание!\r\nНе удаётся установить соединение с базой данных!\r\nДля восстановления "
    "работоспособности системы\r\nтребуется вмешательство системного администратора!\r\n";

// A group of the switch: its label and the registry slots of its threads; Direct marks
// the threads whose own flag is set rather than the database thread's operation.
struct TWoDbGroup {
  std::string_view Label;
  std::string_view Slot;
  bool Direct = false;
};
constexpr TWoDbGroup kWoDbGroups[] = {
    {"Обработчики сообщений от Ravix -> ", "TKrnDEVMessageHandler"},
    {"Обработчик сообщений netNode -> ", "TKrnNetnodeMessageHandler"},
    {"Таймер(обработчик отложенных событий) -> ", "TCockedEventHandler"},
    {"Обработчик очереди SQL запросов -> ", "TKrnSQLQueryHandler"},
    {"Обработчик запросов -> ", {}},
    {"Обработчик тревог -> ", "TKrnAlarmsHandler"},
    {"Поток рассылки сообщений -> ", "TKrnCorraSender", true},
    {"Синхронизатор состояний карточек и устройств -> ", "TKrnThrStateUpdater", true},
    {"RVPS -> ", "TRavixPacketSender", true},
    {"GSMMsgHandler -> ", "TGSMMsgHandler"},
    {"GPSMsgHandler -> ", {}},
    {"ZG_Sender -> ", "TQZEPHGPRSSender"},
    {"KrnGPSMsgHandler -> ", "TKrnGPSMessageHandler"},
    {"Обработчик сообщений Сарникс -> ", "TKrnSarnixHandler"},
    {"Поток для автоматической проверки состояний карточек -> ", "TKrnThrCustStateChecker"},
    {"Обработчик выполнения таймерных задач -> ", "TTimerTasksEventHandler"},
    {"Серверный поток Кардо-SDK -> ", {}},
    {"Серверный поток SIEM -> ", {}},
    {"Серверный поток EGTS -> ", {}}};

void SetWoDb(TGTforGlobal& Thread, bool Direct, bool Allow) {
  if (!Direct)
    if (auto* db = dynamic_cast<TGlobalThread*>(&Thread)) {
      db->SetEnableExecWoDBConnect(Allow);
      return;
    }
  Thread.SetEnableExecWoDBConnect(Allow);
}

void StopHardwareLinks() {
  DoneTcpProxy();
  DoneIntellectLinks();
  DoneSMP();
  DoneEgtsServer();
  DoneMorvikClient();
}

void StartHardwareLinks() {
  InitTcpProxy();
  InitIntellectLinks();
  InitSMP();
  InitEgtsServer();
  InitMorvikClient();
  InitDominationV2Client();
}

std::string ListText(const std::vector<std::string>& List) {
  std::string text;
  for (const std::string& entry : List) text += "     " + entry + "\n";
  return text;
}

void ReserveEventIds() {
  KrnLogInfo("Резервируем генератор ленты событий...");
  for (std::int32_t attempt = 1; attempt <= 5; ++attempt) {
    EventIdPoolReserving = true;
    KrnSleep(100);
    const bool reserved = KrnMainDM && KrnMainDM->xUpdateEventsGen2(true);
    EventIdPoolReserving = false;
    if (reserved) {
      std::uint32_t next = 0;
      std::uint32_t top = 0;
      ChangeLocalEventIdBlock([&](std::uint32_t& Next, std::uint32_t& Reserved) {
        next = Next;
        top = Reserved;
      });
      KrnLogInfo(Format("Зарезервировали генератор ленты событий. Следующее значение=%d, макс.=%d",
                        static_cast<std::int32_t>(next), static_cast<std::int32_t>(top)));
      return;
    }
    if (attempt < 5)
      KrnLogInfo(Format("Попытка %d - ошибка при резервировании генератора ленты событий!!!!", attempt));
  }
  KrnLogInfo("Ошибка при резервировании генератора ленты событий!!!!");
  KrnLogInfo("Дальнейшая работа невозможна!!!!!");
  HaltForDefrag(kExitEventIdReserve);
}

void CloseSharedConnections() {
  const std::int32_t mode = KrnUseConnPool.load();
  if ((mode & 4) != 0) {
    KrnLogInfo("Закрываем все соединения с БД через менеджер соединений...");
    DeleteConnectionDefinition(kQardoDBConnDef);
  } else if ((mode & 2) != 0) {
    // No shared manager holds connections in this kernel: each module owns its own.
    KrnLogInfo("Закрываем менеджер соединений с БД...");
    KrnLogInfo("Закрыли менеджер соединений с БД...");
  } else if (mode != 0) {
    KrnLogInfo("Отключение от БД делегировано заинтересованным потокам...");
    KrnLogInfo("Состояние менеджера соединений с БД = 0");
  }
}

// The first part: the kernel enters the mode and lets go of the database.
void EnterWorkWithoutDB() {
  KrnLogInfo("Разрешена работа во время дефрагментации базы данных... Продолжаем.");
  KrnLogInfo("Предупреждаем клиентов о предстоящем отсоединении...");
  SendXmlDataToClients2("<Connect15second/>", true);
  KrnLogInfo("Переводим работающие с БД потоки в режим ожидания...");
  KrnThreadsDBAllowed.store(false);
  StopHardwareLinks();
  ReserveEventIds();
  KrnSleep(200);
  KrnLogInfo("Отменяем регистрацию событий БД...");
  if (KrnMainDM) KrnMainDM->RegisterEvents(false);
  KrnSleep(200);
  KrnLogInfo("Разрешаем работу без подключения к БД с поддержкой основных функций...");
  SetThreadsExecWoDBConnect(true);
  KrnDefragWaiting.store(true);
}

// The second part: once only the main module's attachment of this process is left, it
// goes too and the replicator is told.
void LetDatabaseGo() {
  KrnLogInfo("Ожидаем отключения потоков ядра и других приложений от БД...");
  std::vector<std::string> list;
  TDBConnections attachments;
  const std::int32_t own =
      KrnMainDM ? KrnMainDM->GetActiveDBConnections(KrnMainDM->xROQuery, attachments, list, true) : 0;
  if (own != 1) {
    KrnLogInfo("Активных подключений - " + std::to_string(own));
    KrnLogInfo("Список активных подключений:\n" + ListText(list));
    return;
  }
  if (list.size() == 1) {
    KrnLogInfo("Отключение потоков ядра и других приложений от БД выполнено...");
  } else {
    KrnLogInfo("Всего подключений к БД - " + std::to_string(list.size()));
    KrnLogInfo("Список подключений:\n" + ListText(list));
    KrnLogInfo("Отключение потоков ядра от БД выполнено...");
  }
  if (KrnMainDM) KrnMainDM->disconnect("ReplicatorWorking", true);
  KrnLogInfo("Продолжаем работу без подключения к БД...");
  KrnSleep(1000);
  CloseSharedConnections();
  const std::int32_t res = SendReplicatorReadyForDefrag();
  KrnLogInfo(Format("Отправили репликатору уведомление о готовности ядра к дефрагментации базы "
                    "данных(Res=%d)...",
                    res));
  KrnRunning.store(true);
  KrnDefragWaiting.store(false);
}

void SendDbDeadWarning(const std::string& Text) {
  SendDeviceFailWarningToClients(-1, Text, "", std::to_string(kDbDeadCode));
}

bool ConnectMainModule(std::int32_t Attempt) {
  if (KrnMainDM && KrnMainDM->DbConnected()) {
    KrnLogInfo(KrnDBDefragmenting.load() && KrnDefragWaiting.load()
                   ? "Есть подключение к БД в главном ДМ. Возвращаемся к штатному режиму работы."
                   : "?\?\?!! Возвращаемся к штатному режиму работы.");
    return true;
  }
  KrnLogInfo("Восстанавливаем соединение(" + std::to_string(Attempt) + ")");
  return KrnMainDM && KrnMainDM->Connect2DB();
}

// Waits while the deferred-SQL thread replays its spool, at most 150 polls of 200 ms.
void WaitForReplay() {
  KrnLogInfo("Ожидание...");
  for (std::int32_t poll = 0; poll < kReplayWaitPolls; ++poll) {
    bool replaying = false;
    KrnThreads().VisitWorker("TKrnSQLQueryHandler",
                             [&replaying](TGTforGlobal& T) { replaying = T.GetGTMsgBufferCount() > 0; });
    if (!replaying) break;
    KrnSleep(200);
  }
  KrnLogInfo("Ожидание завершено...");
}

}  // namespace

void SetDefragHalt(std::function<void(int)> Halt) {
  std::lock_guard lock(DefragHaltLock);
  DefragHalt = std::move(Halt);
}

void SetThreadsExecWoDBConnect(bool Allow) {
  const std::string header =
      Allow ? "Разрешаем работу без подключения к БД" : "Запрещаем работу без подключения к БД";
  KrnLogInfo("Клиентские потоки -> " + header);
  WalkLinks([&](TLinkInfo& Link) {
    if (TCorraNetServerMsgHandler* h = HandlerOf(Link.Handler)) {
      KrnLogInfo(h->NameThr() + " -> " + header);
      h->SetEnableExecWoDBConnect(Allow);
    }
    return true;
  });
  for (const TWoDbGroup& group : kWoDbGroups) {
    KrnLogInfo(std::string(group.Label) + header);
    if (group.Slot.empty()) continue;
    if (group.Slot == "TKrnCorraSender") {
      if (const std::shared_ptr<TKrnCorraSender> sender = KrnCorraSender())
        sender->TGTforGlobal::SetEnableExecWoDBConnect(Allow);
      continue;
    }
    KrnThreads().VisitWorker(group.Slot,
                             [&](TGTforGlobal& T) { SetWoDb(T, group.Direct, Allow); });
  }
}

void PrepareForDefragmentation() {
  try {
    KrnLogInfo("");
    KrnLogInfo("Дефрагментация базы данных... Отсоединяемся от БД.");
    KrnQueueLogEvent(KrnCompId.load(), KrnAppObjId.load(), 2001, -1, 0x22000, -1, -1, "РЕПЛИКАТОР", 0, 0);
    if (KrnDBDefragmenting.load() && !KrnDefragWaiting.load()) {
      SendReplicatorReadyForDefrag();
      KrnLogInfo("Отправили репликатору повторное уведомление о готовности ядра к дефрагментации базы данных");
      return;
    }
    if (!KrnDBDefragmenting.load()) {
      KrnDBDefragmenting.store(true);
      DefragBegan = KrnNow();
      KrnDefragWaiting.store(false);
    }
    if (!KrnDefragWaiting.load()) EnterWorkWithoutDB();
    if (KrnDefragWaiting.load()) LetDatabaseGo();
  } catch (const std::exception& E) {
    KrnLogError("ReplicatorWorking", E.what());
  }
}

bool ReconnectKernelDB() {
  try {
    bool connected = false;
    for (std::int32_t attempt = 1;; ++attempt) {
      connected = ConnectMainModule(attempt);
      if (connected) {
        RegisterDBAttachment(static_cast<std::int32_t>(KrnMainDM->GetAttachmentId()),
                             KrnMainDM->fOwnerThreadName);
        KrnMainDM->xGetSecurityParams();
        KrnMainDM->RegisterEvents(true);
        KrnMainDM->xUpdateEventsGen2(false);
        SendDbDeadWarning("");
        break;
      }
      KrnLogInfo("Ошибка подключения к БД!");
      SendDbDeadWarning(std::string(kDbDeadText) + "\r\n");
      KrnSleep(10000);
      if (attempt > kReconnectAttempts) {
        SendDbDeadWarning(std::string(kDbDeadText) + "Работа ядра прекращена!\r\n");
        return false;
      }
    }
    KrnLogInfo("Результат подключения главного ДМ=1");
    KrnLogInfo("Установили соединение");
    if (!KrnDBDefragmenting.load()) return false;
    NormalWorkResumed = KrnNow();
    SetThreadsExecWoDBConnect(false);
    KrnLogInfo("Готовимся к накатыванию запросов...");
    KrnThreads().VisitWorker("TKrnSQLQueryHandler", [](TGTforGlobal& T) {
      if (auto* db = dynamic_cast<TGlobalThread*>(&T)) {
        db->SetEnableExecWoDBConnect(false);
        db->SetPrivateConnectEnable(true);
      }
    });
    KrnLogInfo("Запускаем процесс накатывания запросов...");
    KrnDBDefragmenting.store(false);
    KrnLogInfo("Установили флаг для разрешения накатывания запросов в базу...");
    KrnSleep(1000);
    WaitForReplay();
    KrnRunning.store(true);
    // The threads were held off at the start of the run; they need the database back.
    KrnThreadsDBAllowed.store(true);
    StartHardwareLinks();
    return true;
  } catch (const std::exception& E) {
    KrnLogError("Reconecting", E.what());
    return false;
  }
}

}  // namespace qardoa::krn
