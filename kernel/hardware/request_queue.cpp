#include "kernel/hardware/request_queue.h"

#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "framework/base/format.h"
#include "kernel/core/main_data_module.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_codes.h"
#include "kernel/transport/db_writer_link.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

std::atomic<std::int32_t> KrnQueryQueueLength{0};

namespace {

constexpr std::int32_t kLongDelayMs = 200;
constexpr std::int32_t kShortDelayMs = 10;
constexpr std::int32_t kBusyQueue = 30;
constexpr std::int32_t kMinBatch = 150;
constexpr std::int32_t kMaxBatch = 600;
constexpr std::int32_t kBatchGrowth = 30;
constexpr std::int32_t kBatchShrink = 20;
constexpr std::int32_t kShrinkBelowWaiting = 300;
constexpr std::int64_t kLossLogSpacingMs = 60000;

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct THandlerSlot {
  std::mutex Lock;
  TThreadPtr<TKrnQueryHandler> Handler;
  // Threads ended by Suspend, joined at the kernel stop.
  std::vector<TThreadPtr<TKrnQueryHandler>> Ended;
};

THandlerSlot& HandlerSlot() {
  static THandlerSlot slot;
  return slot;
}

std::atomic<TKrnQueryHandler*> CurrentHandler{nullptr};

struct TRecorder {
  std::mutex Lock;
  bool On = false;
  std::vector<TQueuedKrnRequest> List;
};

TRecorder& Recorder() {
  static TRecorder recorder;
  return recorder;
}

bool Recorded(const std::string& QueryStr, std::int32_t xmlCode, std::int32_t mode) {
  TRecorder& r = Recorder();
  std::lock_guard lock(r.Lock);
  if (!r.On) return false;
  r.List.push_back({QueryStr, xmlCode, mode});
  return true;
}

// The slot's thread, started when there is none or the last one was ended; null without a
// main database module. The caller holds the slot's lock.
TKrnQueryHandler* EnsureHandler(THandlerSlot& Slot) {
  if (Slot.Handler && !Slot.Handler->Terminated()) return Slot.Handler.get();
  if (!KrnMainDM) return nullptr;
  if (Slot.Handler) Slot.Ended.push_back(std::move(Slot.Handler));
  Slot.Handler = TThread::Create<TKrnQueryHandler>(*KrnMainDM);
  CurrentHandler.store(Slot.Handler.get());
  return Slot.Handler.get();
}

std::string ForwardedForm(std::int32_t Code, const std::string& Text) {
  return "<xmlQueryWrite>0</xmlQueryWrite><xmlCode>" + std::to_string(Code) + "</xmlCode><xml>" + Text + "</xml>";
}

// Sends the request to the database-writing kernel; false when the link is gone or the
// send failed, so the request runs here instead.
bool ForwardRequest(std::uint64_t Link, std::int32_t Code, const std::string& Text) {
  TLinkInfo* info = nullptr;
  if (GetLinkInfoByHandle2(Link, info) < 0 || info == nullptr || info->LoadIsDisconnected()) return false;
  std::vector<std::uint8_t> frame;
  if (XmlFrameForClients(ForwardedForm(Code, Text), frame) != TXmlFrameResult::Ok) return false;
  return KrnServerSendMsg(Link, frame.data(), static_cast<std::int32_t>(frame.size()), false) == 1;
}

std::string BoolText(bool Value) { return Value ? "True" : "False"; }

}  // namespace

TKrnQueryHandler::TKrnQueryHandler(const TDM_44& MainDatabase, void* AOwner, TModuleFactory Factory)
    : TGlobalThread(MainDatabase, AOwner, "TKrnQueryHandler", std::move(Factory)) {
  KrnQueryQueueLength.store(0);
}

TKrnQueryHandler::~TKrnQueryHandler() {
  try {
    KrnQueryQueueLength.store(0);
    void* item = nullptr;
    while (GetGTMsgFromBuffer(item)) delete static_cast<TQueryMessage3*>(item);
  } catch (const std::exception& E) {
    KrnLogError("TKrnQueryHandler.Destroy", E.what());
  }
}

bool TKrnQueryHandler::AddQuery(const std::string& QueryStr, std::int32_t xmlCode, std::int32_t mode) {
  try {
    auto msg = std::make_unique<TQueryMessage3>();
    msg->xmlCode = xmlCode;
    msg->mode = mode;
    msg->QueryLen = static_cast<std::int32_t>(QueryStr.size());
    msg->uQueryTxt = QueryStr;
    void* item = msg.get();
    if (!PutGTMsgOntoBuffer(item)) {
      CountLoss();
      return false;
    }
    msg.release();
    return true;
  } catch (const std::exception& E) {
    KrnLogError("TKrnQueryHandler.AddQuery", E.what());
    return false;
  }
}

// A lost request is lost work of the kernel: say so at most once a minute, with the count.
void TKrnQueryHandler::CountLoss() {
  fLost.fetch_add(1);
  const std::int64_t now = SteadyMs();
  std::int64_t last = fLastLossLog.load();
  if (last != 0 && now - last < kLossLogSpacingMs) return;
  if (!fLastLossLog.compare_exchange_strong(last, now)) return;
  KrnLogError("TKrnQueryHandler.AddQuery",
              "Очередь запросов переполнена, запросы потеряны: " + std::to_string(fLost.exchange(0)));
}

void TKrnQueryHandler::Suspend() {
  try {
    {
      auto module = LockModule();
      if (Module() != nullptr) Module()->DoDisconnectFromCurrentDB("TKrnQueryHandler.Suspend");
    }
    Terminate();
  } catch (const std::exception& E) {
    KrnLogError("TKrnQueryHandler.Suspend", E.what());
  }
}

void TKrnQueryHandler::Resume() {
  try {
    while (!Terminated()) {
      {
        auto module = LockModule();
        if (Module() != nullptr && Module()->DbConnected()) return;
        if (Module() != nullptr && Module()->Connect2DB()) return;
      }
      Pause(2000);
    }
  } catch (const std::exception& E) {
    KrnLogError("TKrnQueryHandler.Resume", E.what());
  }
}

std::int32_t TKrnQueryHandler::WaitingCount() const { return GetGTMsgBufferCount(); }

void TKrnQueryHandler::Pause(std::int32_t Ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!Terminated() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void TKrnQueryHandler::RunOne(std::int32_t Code, std::int32_t Mode, const std::string& Text) {
  try {
    auto module = LockModule();
    TDM_44* dm = Module();
    if (dm == nullptr) return;
    TXmlRequestContext ctx{*dm, NameThr(), Mode, idPckt};
    if (!RunKrnRequest(ctx, Code, Text))
      KrnLogError("", Format("ОШИБКА в запросе: %s -- неправильный код:%d", Text, Code));
  } catch (const std::exception& E) {
    KrnLogError("", "ОШИБКА в запросе: " + Text + "     :::::: " + E.what());
  }
}

void TKrnQueryHandler::RunBatch() {
  std::int32_t i = 0;
  void* item = nullptr;
  while (i < fLoopsToCommit.load() && GetGTMsgFromBuffer(item)) {
    std::unique_ptr<TQueryMessage3> msg(static_cast<TQueryMessage3*>(item));
    item = nullptr;
    const std::int32_t code = msg->xmlCode;
    const std::int32_t mode = msg->mode;
    SetExecPosition(code + 65536 * (mode + 1));
    const std::string text = std::move(msg->uQueryTxt);
    msg.reset();
    bool forwarded = false;
    if (const std::uint64_t link = DbWriterKernelForwardingLink(); link != 0) {
      SetExecPosition(10);
      forwarded = text.empty() || ForwardRequest(link, code, text);
    }
    if (!forwarded && !TrimBlanks(text).empty()) RunOne(code, mode, text);
    fQueryLoopCount.fetch_add(1);
    fLoopsToReconnect2.fetch_add(1);
    ++i;
    if (GetGTMsgBufferCount() == 0) break;
    if (ExitFromOurThread()) return;
  }
}

void TKrnQueryHandler::AdaptBatchSize() {
  std::int32_t batch = fLoopsToCommit.load();
  if (WaitingCount() > batch && batch <= kMaxBatch - 1) batch = std::min(batch + kBatchGrowth, kMaxBatch);
  if (WaitingCount() < kShrinkBelowWaiting && batch >= kMinBatch + 1) {
    batch -= kBatchShrink;
    if (batch <= kMinBatch - 1) batch = kMinBatch;
  }
  fLoopsToCommit.store(batch);
}

void TKrnQueryHandler::RenewConnection() {
  const std::string line = "Total QueryLoopCount  > 50000 => make reconnect. recods in Queue ";
  KrnLogInfo(line + std::to_string(WaitingCount()));
  SetExecPosition(5);
  auto connectedLine = [&] {
    bool connected = false;
    {
      auto module = LockModule();
      connected = Module() != nullptr && Module()->DbConnected();
    }
    KrnLogInfo("database CONNECT : " + BoolText(connected) + "   " + line + std::to_string(WaitingCount()));
  };
  {
    auto module = LockModule();
    if (Module() != nullptr) Module()->DoDisconnectFromCurrentDB("TKrnQueryHandler.Execute");
  }
  Pause(1000);
  connectedLine();
  SetExecPosition(6);
  while (!KrnThreadsDBAllowed.load()) {
    if (Terminated()) return;
    Pause(1000);
  }
  SetExecPosition(7);
  Reconnect();
  Pause(2000);
  fLoopsToReconnect2.store(0);
  SetExecPosition(8);
  connectedLine();
}

void TKrnQueryHandler::Execute() {
  fLongDelay.store(kLongDelayMs);
  fShortDelay.store(kShortDelayMs);
  while (true) {
    try {
      if (Terminated()) {
        KrnLogInfo("Остановили KrnQueryHandler");
        return;
      }
      SetExecPosition(0);
      if (ExitFromOurThread()) return;
      SetExecPosition(1);
      bool connected = false;
      {
        auto module = LockModule();
        connected = Module() != nullptr && Module()->DbConnected();
      }
      if (!connected) {
        SetExecPosition(21);
        DoSleep(true, 0);
      } else {
        KrnQueryQueueLength.store(GetGTMsgBufferCount());
        if (ExitFromOurThread()) return;
        SetExecPosition(3);
        RunBatch();
        {
          // The commit of code 0 statements; the other codes commit themselves.
          auto module = LockModule();
          if (Module() != nullptr && Module()->xSTAQuery.Active()) Module()->CommitTransaction(Module()->xSTAQuery);
        }
        DoSleep(WaitingCount() > kBusyQueue, 0);
        AdaptBatchSize();
        SetExecPosition(3);
        if (fLoopsToReconnect2.load() > fLoopsToReconnect.load()) RenewConnection();
        SetExecPosition(20);
      }
      SetExecPosition(22);
      UpdateConnection();
    } catch (const std::exception& E) {
      KrnLogError("TKrnQueryHandler.Execute", E.what());
    }
  }
}

bool KrnQueueQuery(const std::string& QueryStr, std::int32_t xmlCode, std::int32_t mode) {
  try {
    if (xmlCode == xmlCodeNormal) return KrnQueueQuery(std::string(QueryStr));
    if (Recorded(QueryStr, xmlCode, mode)) return true;
    if (KrnStopping.load()) return false;
    THandlerSlot& slot = HandlerSlot();
    std::lock_guard lock(slot.Lock);
    TKrnQueryHandler* handler = EnsureHandler(slot);
    if (handler == nullptr) return false;
    return handler->AddQuery(QueryStr, xmlCode, mode) && !handler->Finished();
  } catch (const std::exception& E) {
    KrnLogError("KrnQueueQuery", E.what());
    return false;
  }
}

bool KrnQueueQueryByCode(const std::string& QueryStr, std::int32_t xmlCode, std::int32_t mode) {
  try {
    if (Recorded(QueryStr, xmlCode, mode)) return true;
    if (!KrnRunning.load()) return false;
    return KrnQueueQuery(QueryStr, xmlCode, mode);
  } catch (const std::exception& E) {
    KrnLogError("KrnQueueQueryByCode", E.what());
    return false;
  }
}

std::int32_t KrnQueryQueueCount() {
  THandlerSlot& slot = HandlerSlot();
  std::lock_guard lock(slot.Lock);
  return slot.Handler ? slot.Handler->GetGTMsgBufferCount() : 0;
}

TKrnQueryHandler* KrnQueryHandler() { return CurrentHandler.load(); }

void DoneKrnQueryHandler() {
  TThreadPtr<TKrnQueryHandler> handler;
  std::vector<TThreadPtr<TKrnQueryHandler>> ended;
  {
    // Joined off the lock: a running request may be queueing another one.
    THandlerSlot& slot = HandlerSlot();
    std::lock_guard lock(slot.Lock);
    CurrentHandler.store(nullptr);
    handler = std::move(slot.Handler);
    ended = std::move(slot.Ended);
  }
  ended.clear();
  if (!handler) return;
  handler->SetQueueingEnabled(false);
  const std::int32_t left = handler->GetGTMsgBufferCount();
  if (left > 0) KrnLogInfo("TKrnQueryHandler: при остановке не выполнено запросов: " + std::to_string(left));
  handler.reset();
}

bool KrnQueueDbEvent(const std::string& EventName) { return KrnQueueSecurityThreat(EventName); }

void SetKrnRequestRecording(bool On) {
  TRecorder& r = Recorder();
  std::lock_guard lock(r.Lock);
  r.On = On;
  if (!On) r.List.clear();
}

std::vector<TQueuedKrnRequest> TakeQueuedKrnRequests() {
  TRecorder& r = Recorder();
  std::lock_guard lock(r.Lock);
  r.On = true;
  return std::exchange(r.List, {});
}

}  // namespace qardoa::krn
