#include "kernel/hardware/mediator_threads.h"

#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "framework/base/format.h"
#include "kernel/commands/command_builder.h"
#include "kernel/core/main_data_module.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/request_body_reader.h"

namespace qardoa::krn {

std::atomic<std::int32_t> KrnMediatorQueueLength{0};
std::atomic<std::int32_t> KrnAlarmMediatorQueueLength{0};

namespace {

constexpr std::int32_t kSmsSpacingMs = 7000;
constexpr std::int32_t kMediatorPauseMs = 100;
constexpr std::int64_t kRefusalLogSpacingMs = 60000;

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

template <class T>
struct TMediatorSlot {
  std::mutex Lock;
  TThreadPtr<T> Thread;
  // Threads ended by Suspend, joined at the kernel stop.
  std::vector<TThreadPtr<T>> Ended;
};

TMediatorSlot<TKrnMediatorHandler>& MediatorSlot() {
  static TMediatorSlot<TKrnMediatorHandler> slot;
  return slot;
}

TMediatorSlot<TKrnAlarmMediatorHandler>& AlarmMediatorSlot() {
  static TMediatorSlot<TKrnAlarmMediatorHandler> slot;
  return slot;
}

// The slot's thread, started when none runs; null without a main database module. The
// caller holds the slot's lock.
template <class T>
T* EnsureThread(TMediatorSlot<T>& Slot) {
  if (Slot.Thread && !Slot.Thread->Terminated()) return Slot.Thread.get();
  if (!KrnMainDM) return nullptr;
  if (Slot.Thread) Slot.Ended.push_back(std::move(Slot.Thread));
  Slot.Thread = TThread::Create<T>(*KrnMainDM);
  return Slot.Thread.get();
}

template <class T>
bool QueueOn(TMediatorSlot<T>& Slot, const std::string& QueryStr, std::int32_t xmlCode) {
  try {
    if (KrnStopping.load()) return false;
    std::lock_guard lock(Slot.Lock);
    T* thread = EnsureThread(Slot);
    return thread != nullptr && thread->AddQuery(QueryStr, xmlCode) && !thread->Finished();
  } catch (const std::exception& E) {
    KrnLogError("KrnQueueQuery", E.what());
    return false;
  }
}

template <class T>
void InitOne(TMediatorSlot<T>& Slot, const char* Place) {
  try {
    std::lock_guard lock(Slot.Lock);
    EnsureThread(Slot);
  } catch (const std::exception& E) {
    KrnLogError(Place, E.what());
  }
}

template <class T>
void DoneOne(TMediatorSlot<T>& Slot) {
  TThreadPtr<T> thread;
  std::vector<TThreadPtr<T>> ended;
  {
    // Joined off the lock: a running request may be queueing another one.
    std::lock_guard lock(Slot.Lock);
    thread = std::move(Slot.Thread);
    ended = std::move(Slot.Ended);
  }
  ended.clear();
  if (!thread) return;
  thread->SetQueueingEnabled(false);
  thread->Terminate();
  thread->WaitFor();
  if (const std::int32_t left = thread->Count(); left > 0)
    KrnLogInfo(thread->NameThr() + ": при остановке не выполнено запросов: " + std::to_string(left));
  thread.reset();
}

}  // namespace

TKrnMediatorQueue::TKrnMediatorQueue(const TDM_44& MainDatabase, const std::string& Name,
                                     std::atomic<std::int32_t>& Published)
    : TGlobalThread(MainDatabase, nullptr, Name), fName(Name), fPublished(Published) {
  fPublished.store(0);
}

TKrnMediatorQueue::~TKrnMediatorQueue() {
  try {
    fPublished.store(0);
  } catch (const std::exception& E) {
    KrnLogError(fName + ".Destroy", E.what());
  }
}

bool TKrnMediatorQueue::AddQuery(const std::string& QueryStr, std::int32_t xmlCode) {
  try {
    {
      std::lock_guard lock(fListLock);
      if (QueueingEnabled() && static_cast<std::int32_t>(fQueryList.size()) < kMediatorListLimit) {
        fQueryList.emplace_back(QueryStr, xmlCode);
        return true;
      }
    }
    // A refusal is logged, but a burst is one line a minute.
    const std::int64_t now = SteadyMs();
    std::int64_t last = fLastRefusalLog.load();
    if ((last == 0 || now - last >= kRefusalLogSpacingMs) && fLastRefusalLog.compare_exchange_strong(last, now))
      KrnLogError(fName + ".AddQuery: ", Format("Запрос не принят (в очереди %d): %s", Count(), QueryStr));
    return false;
  } catch (const std::exception& E) {
    KrnLogError(fName + ".AddQuery", E.what());
    return false;
  }
}

std::int32_t TKrnMediatorQueue::Count() const {
  std::lock_guard lock(fListLock);
  return static_cast<std::int32_t>(fQueryList.size());
}

bool TKrnMediatorQueue::TakeFirst(std::string& Text, std::int32_t& Code) {
  std::lock_guard lock(fListLock);
  if (fQueryList.empty()) return false;
  Text = std::move(fQueryList.front().first);
  Code = fQueryList.front().second;
  fQueryList.pop_front();
  return true;
}

void TKrnMediatorQueue::Pause(std::int32_t Ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!Terminated() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TKrnMediatorQueue::LogWrongCode(const std::string& Text, std::int32_t Code) {
  KrnLogError("", Format("ОШИБКА в запросе: %s -- неправильный код:%d", Text, Code));
}

void TKrnMediatorQueue::Suspend() {
  try {
    {
      auto module = LockModule();
      if (Module() != nullptr) Module()->DoDisconnectFromCurrentDB(fName + ".Suspend");
    }
    Terminate();
  } catch (const std::exception& E) {
    KrnLogError(fName + ".Suspend", E.what());
  }
}

void TKrnMediatorQueue::Resume() {
  try {
    while (!Terminated()) {
      {
        auto module = LockModule();
        if (Module() != nullptr && (Module()->DbConnected() || Module()->Connect2DB())) return;
      }
      Pause(2000);
    }
  } catch (const std::exception& E) {
    KrnLogError(fName + ".Resume", E.what());
  }
}

TKrnMediatorHandler::TKrnMediatorHandler(const TDM_44& MainDatabase, void*)
    : TKrnMediatorQueue(MainDatabase, "TKrnMediatorHandler", KrnMediatorQueueLength) {}

void TKrnMediatorHandler::RunSms(const std::string& Text, std::int32_t Code) {
  // Too early: the request goes round the list again.
  if (MilliSecondsBetween(TimeSendSMSLast.load(), KrnNow()) < kSmsSpacingMs) {
    AddQuery(Text, Code);
    return;
  }
  try {
    auto module = LockModule();
    if (Module() == nullptr) return;
    if (Code == xmlMediatorSendSMS) {
      Module()->SendSMSByCustId(ReadRequestText(Text, "MSG"), GetValueFromXML(Text, "CustId", -1),
                      GetValueFromXML(Text, "OpId", -1));
    } else {
      std::int32_t car = -1;
      if (!TryStrToInt32(TrimBlanks(ReadTrailingRequestText(Text, "Id")), car)) car = -1;
      Module()->SendSMSByCarId(ReadRequestText(Text, "MSG"), car);
    }
    TimeSendSMSLast.store(KrnNow());
  } catch (const std::exception& E) {
    KrnLogError("TKrnMediatorHandler.Execute(xmlMediatorSendSMS(" + Text + "))", E.what());
  }
}

void TKrnMediatorHandler::RunOne(const std::string& Text, std::int32_t Code) {
  switch (Code) {
    case xmlMediatorBuildAndRunCommand:
      try {
        auto module = LockModule();
        if (Module() == nullptr) return;
        KrnBuildAndRunCommand(GetValueFromXML(Text, "CustId", -1), GetValueFromXML(Text, "DevId", -1),
                              GetValueFromXML(Text, "cmdCode", -1), *Module(), GetValueFromXML(Text, "Param1", 0),
                              GetValueFromXML(Text, "Param2", 0), 0, 0, GetValueFromXML(Text, "Param3"),
                              GetValueFromXML(Text, "DoLog", 0) == 1, GetValueFromXML(Text, "Link", -1));
      } catch (const std::exception& E) {
        KrnLogError("TKrnMediatorHandler.Execute(xmlMediatorBuildAndRunCommand(" + Text + "))", E.what());
      }
      return;
    case xmlMediatorSendSMS:
    case xmlMediatorSendSMSToCar:
      RunSms(Text, Code);
      return;
    default:
      LogWrongCode(Text, Code);
  }
}

void TKrnMediatorHandler::Execute() {
  TimeSendSMSLast.store(KrnNow());
  while (true) {
    try {
      if (Terminated()) {
        KrnLogInfo("Остановили KrnMediatorHandler");
        return;
      }
      SetExecPosition(0);
      if (ExitFromOurThread()) return;
      Publish();
      SetExecPosition(2);
      std::string text;
      std::int32_t code = 0;
      if (TakeFirst(text, code)) {
        SetExecPosition(3);
        try {
          if (!TrimBlanks(text).empty()) {
            SetExecPosition(code + 65536);
            RunOne(text, code);
          }
        } catch (const std::exception& E) {
          KrnLogError("TKrnMediatorHandler.Execute(Case)", E.what());
        }
      }
      SetExecPosition(1);
      UpdateConnection();
      DoSleep(false, kMediatorPauseMs);
    } catch (const std::exception& E) {
      KrnLogError("TKrnMediatorHandler.Execute", E.what());
    }
  }
}

TKrnAlarmMediatorHandler::TKrnAlarmMediatorHandler(const TDM_44& MainDatabase, void*)
    : TKrnMediatorQueue(MainDatabase, "TKrnAlarmMediatorHandler", KrnAlarmMediatorQueueLength) {}

void TKrnAlarmMediatorHandler::Execute() {
  while (true) {
    try {
      if (Terminated()) {
        KrnLogInfo("Остановили KrnAlarmMediatorHandler");
        return;
      }
      SetExecPosition(0);
      if (ExitFromOurThread()) return;
      SetExecPosition(1);
      Publish();
      std::string text;
      std::int32_t code = 0;
      SetExecPosition(2);
      if (TakeFirst(text, code)) {
        SetExecPosition(3);
        try {
          if (!TrimBlanks(text).empty()) {
            SetExecPosition(code + 65536);
            if (code != xmlAlarmMediatorAlarm) {
              LogWrongCode(text, code);
            } else {
              try {
                auto module = LockModule();
                if (Module() != nullptr) {
                  const std::string place = "TKrnAlarmMediatorHandler.Execute(xmlAlarmMediatorAlarm)";
                  Module()->xExecSQL_ByNewParam(text, place, place);
                }
              } catch (const std::exception& E) {
                KrnLogError("TKrnAlarmMediatorHandler.Execute(xmlAlarmMediatorAlarm(" + text + "))", E.what());
              }
            }
            SetExecPosition(6);
          }
        } catch (const std::exception& E) {
          KrnLogError("TKrnAlarmMediatorHandler.Execute(Case)", E.what());
        }
      }
      SetExecPosition(10);
      UpdateConnection();
      DoSleep(false, 0);
    } catch (const std::exception& E) {
      KrnLogError("TKrnAlarmMediatorHandler.Execute", E.what());
    }
  }
}

namespace mediator {
bool KrnQueueQuery(const std::string& QueryStr, std::int32_t xmlCode) {
  return QueueOn(MediatorSlot(), QueryStr, xmlCode);
}
}  // namespace mediator

namespace alarm_mediator {
bool KrnQueueQuery(const std::string& QueryStr, std::int32_t xmlCode) {
  return QueueOn(AlarmMediatorSlot(), QueryStr, xmlCode);
}
}  // namespace alarm_mediator

void InitKrnMediatorHandler() { InitOne(MediatorSlot(), "InitKrnMediatorHandler"); }

void InitKrnAlarmMediatorHandler() { InitOne(AlarmMediatorSlot(), "InitKrnAlarmMediatorHandler"); }

void CloseKrnMediatorQueue() {
  std::lock_guard lock(MediatorSlot().Lock);
  if (MediatorSlot().Thread) MediatorSlot().Thread->SetQueueingEnabled(false);
}

void CloseKrnAlarmMediatorQueue() {
  std::lock_guard lock(AlarmMediatorSlot().Lock);
  if (AlarmMediatorSlot().Thread) AlarmMediatorSlot().Thread->SetQueueingEnabled(false);
}

void DoneKrnMediatorThreads() {
  DoneOne(MediatorSlot());
  DoneOne(AlarmMediatorSlot());
}

bool VisitKrnMediatorThread(std::string_view Name, const std::function<void(TGTforGlobal&)>& Visit) {
  auto visit = [&](auto& Slot) {
    std::lock_guard lock(Slot.Lock);
    if (!Slot.Thread) return false;
    Visit(*Slot.Thread);
    return true;
  };
  if (Name == "TKrnMediatorHandler") return visit(MediatorSlot());
  if (Name == "TKrnAlarmMediatorHandler") return visit(AlarmMediatorSlot());
  return false;
}

}  // namespace qardoa::krn
