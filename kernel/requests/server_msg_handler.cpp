#include "kernel/requests/server_msg_handler.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "framework/base/format.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/feeds/event_feed_sends.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/integrations/replicator_link.h"
#include "kernel/links/wardex_sessions.h"
#include "kernel/requests/event_feed.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/transport/db_writer_link.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/link_registry.h"
#include "kernel/vehicles/org_react_list.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kSendAnotherEvents = 1280;
constexpr std::int16_t kSendAnotherEventsRarm = 1312;
constexpr std::int16_t kContinueContrLoad = 885;
constexpr std::uint8_t kFeedBody[4] = {0xFF, 0xFF, 0x00, 0x00};
constexpr double kHandlerMsPerDay = 86400000.0;

bool DutyWorkstation(std::int16_t AppType) { return AppType == 4 || AppType == 24 || AppType == 25; }

// "TCNSMH_a.b.c.d:port#id(yyyy.mm.dd hh:nn:ss:zzz)": the address lowest byte first, the
// port with its bytes swapped.
std::string HandlerThreadName(std::uint32_t ip, std::uint32_t port, std::uint32_t linkid) {
  const TDateTimeParts t = DecodeDateTime(Now());
  const std::uint16_t p = static_cast<std::uint16_t>(port);
  return Format("TCNSMH_%u.%u.%u.%u:%u#%u(", ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, ip >> 24,
                static_cast<std::uint16_t>((p >> 8) | (p << 8)), linkid) +
         Format("%s %.02d:%.02d:%.02d:%.03d", Format("%.04d.%.02d.%.02d", t.Year, t.Month, t.Day), t.Hour,
                t.Minute, t.Second, t.MilliSecond) +
         ")";
}

struct THandlerDatabase {
  std::mutex Lock;
  std::shared_ptr<const TDM_44> Main;
  TGlobalThread::TModuleFactory Factory;
};

THandlerDatabase& HandlerDatabase() {
  static THandlerDatabase db;
  return db;
}

struct THandlerStore {
  std::mutex Lock;
  struct TEntry {
    TThreadPtr<TCorraNetServerMsgHandler> Handler;
    std::chrono::steady_clock::time_point SeenFinished{};
  };
  std::vector<TEntry> Handlers;
};

THandlerStore& HandlerStore() {
  static THandlerStore store;
  return store;
}

struct TObserverSlot {
  std::shared_mutex Lock;
  TReceivedMsgObserver Observer;
};

TObserverSlot& ObserverSlot() {
  static TObserverSlot slot;
  return slot;
}

}  // namespace

void SetReceivedMsgObserver(TReceivedMsgObserver Observer) {
  std::unique_lock lock(ObserverSlot().Lock);
  ObserverSlot().Observer = std::move(Observer);
}

TCorraNetServerMsgHandler::TCorraNetServerMsgHandler(const TDM_44& maindb, std::uint32_t ip, std::uint32_t port,
                                                     std::uint64_t alink, std::uint32_t linkid,
                                                     TModuleFactory Factory)
    : TGlobalThread(maindb, nullptr, HandlerThreadName(ip, port, linkid), std::move(Factory)),
      flink(alink),
      fSyncName(Format("TCorraNetServerMsgHandler@%.16X-arrConnReactSync", alink)),
      fFilter(KrnNow()) {
  fLongDelay.store(kIdleDelayMs);
  fShortDelay.store(0);
  LMHR = {};
  LRHR = {};
}

TCorraNetServerMsgHandler::~TCorraNetServerMsgHandler() {
  try {
    tms.Bytes.clear();
    tms2.Bytes.clear();
    StrList.clear();
    LocalMS.Bytes.clear();
    longDataBuffer.Bytes.clear();
    KrnLogInfo("Необработанных сообщений в (" + NameThr() + ")= " + std::to_string(GetGTMsgBufferCount()));
    void* item = nullptr;
    while (GetGTMsgFromBuffer(item)) FreeRequestItem(static_cast<TRequestItem*>(item));
    EvCount.store(0);
    LastEvCount = 0;
  } catch (const std::exception& E) {
    KrnLogError("TCorraNetServerMsgHandler.Destroy", E.what());
  }
}

void TCorraNetServerMsgHandler::TerminatedSet() {
  TGlobalThread::TerminatedSet();
  std::lock_guard lock(fWakeLock);
  fWake.notify_all();
}

bool TCorraNetServerMsgHandler::PutItem(TRequestItem* Item) {
  void* slot = Item;
  if (!PutGTMsgOntoBuffer(slot)) return false;
  std::lock_guard lock(fWakeLock);
  fWake.notify_one();
  return true;
}

void TCorraNetServerMsgHandler::AddMsg2(std::vector<std::uint8_t>& Received, std::uint64_t ALink) {
  const std::size_t length = Received.size();
  try {
    if (IsOffline()) {
      Received.clear();
      return;
    }
    {
      std::shared_lock lock(ObserverSlot().Lock);
      if (ObserverSlot().Observer) ObserverSlot().Observer(*this, Received, ALink);
    }
    TRequestItem* item = NewRequestItem(Received, ALink);
    if (item == nullptr) return;
    if (!PutItem(item)) {
      KrnLogError(NameThr() + "->AddMsg2: ", "Буфер заполнен!!!");
      FreeRequestItem(item);
    }
  } catch (const std::exception& E) {
    KrnLogError(Format("TCorraNetServerMsgHandler.AddMsg2(len=%d): ", static_cast<std::int32_t>(length)), E.what());
  }
}

void TCorraNetServerMsgHandler::AddMsg2(const std::uint8_t* Buffer, std::int32_t Length, std::uint64_t ALink) {
  if (Buffer == nullptr || Length <= 0) return;
  std::vector<std::uint8_t> received(Buffer, Buffer + Length);
  AddMsg2(received, ALink);
}

void TCorraNetServerMsgHandler::AddMsgByBufferEvUpdate(std::uint64_t ALink, std::uint8_t newCode) {
  try {
    if ((newCode == 1 && isAddInQueueSendEventsRarm.load()) || IsOffline() || serverhandle.load() == 0) return;
    bool rarm = false;
    if ((newCode & 1) != 0) rarm = !isAddInQueueSendEventsRarm.exchange(true);
    TRequestItem* item = NewRequestItem(rarm ? kSendAnotherEventsRarm : kSendAnotherEvents, kFeedBody, ALink);
    {
      std::lock_guard lock(fOwnLock);
      fOwnItems.insert(item);
    }
    if (!PutItem(item)) {
      {
        std::lock_guard lock(fOwnLock);
        fOwnItems.erase(item);
      }
      KrnLogError(NameThr() + "->AddMsgByBuffer: ", "Буфер заполнен!!!");
      if (rarm) isAddInQueueSendEventsRarm.store(false);
      FreeRequestItem(item);
    }
  } catch (const std::exception& E) {
    KrnLogError("TCorraNetServerMsgHandler.AddMsgByBufferEvUpdate", E.what());
  }
}

void TCorraNetServerMsgHandler::ContinueControllerLoad(std::int32_t Id_Server, std::int32_t Id_Dev,
                                                       std::uint64_t ALink) {
  try {
    std::uint8_t body[8];
    std::memcpy(body, &Id_Server, 4);
    std::memcpy(body + 4, &Id_Dev, 4);
    TRequestItem* item = NewRequestItem(kContinueContrLoad, body, ALink);
    if (!PutItem(item)) {
      KrnLogError("TCorraNetServerMsgHandler.ContinueControllerLoad: ", "Переполнение буфера!");
      FreeRequestItem(item);
    }
  } catch (const std::exception& E) {
    KrnLogError("TCorraNetServerMsgHandler.ContinueControllerLoad", E.what());
  }
}

bool TCorraNetServerMsgHandler::ClearInputQueues() {
  try {
    std::int32_t taken = 0;
    void* item = nullptr;
    while (taken < kClearLimit && GetGTMsgFromBuffer(item)) {
      {
        std::lock_guard lock(fOwnLock);
        fOwnItems.erase(item);
      }
      FreeRequestItem(static_cast<TRequestItem*>(item));
      ++taken;
    }
    return taken < kClearLimit;
  } catch (const std::exception& E) {
    KrnLogError("TCorraNetServerMsgHandler.ClearInputQueues", E.what());
    return false;
  }
}

std::int32_t TCorraNetServerMsgHandler::getArrConnReact(TExecOnlineArr& arr) {
  try {
    arr.clear();
    TKrnCacheReactexec* execs = KrnCacheReactexec();
    std::shared_lock lock(arrConnReactSync);
    for (const TExecOnline& e : arrConnReact)
      if (execs != nullptr && execs->ContainsExec(e.idExec)) arr.push_back(e);
    return static_cast<std::int32_t>(arr.size());
  } catch (const std::exception& E) {
    KrnLogError("TCorraNetServerMsgHandler.getArrConnReact", E.what());
    return -1;
  }
}

bool TCorraNetServerMsgHandler::hasConnReact(std::int32_t idExec) {
  try {
    std::shared_lock lock(arrConnReactSync);
    return std::any_of(arrConnReact.begin(), arrConnReact.end(),
                       [idExec](const TExecOnline& e) { return e.idExec == idExec; });
  } catch (const std::exception& E) {
    KrnLogError("TCorraNetServerMsgHandler.hasConnReact", E.what());
    return false;
  }
}

bool TCorraNetServerMsgHandler::SetConnReact(const TExecOnlineArr& newExecOnlineArr) {
  {
    std::unique_lock lock(arrConnReactSync);
    TExecOnlineArrHelper::Copy(newExecOnlineArr, arrConnReact);
  }
  auto module = LockModule();
  RefreshActiveOrgReactList(Module());
  return true;
}

void TCorraNetServerMsgHandler::OnConnect() { processor = nullptr; }

void TCorraNetServerMsgHandler::OnDisconnect(std::int16_t appType, const std::string& HostName,
                                             const std::string& AuthKey) {
  try {
    ForgetDbWriterKernelLink(link());
    if (appType == 7) {
      ReplStatesLinkDown(link());
    } else if (appType == 27) {
      auto module = LockModule();
      i_Wardex_LinkDown(HostName, AuthKey, Module());
    }
  } catch (const std::exception& E) {
    KrnLogError("TCorraNetServerMsgHandler.OnDisconnect", E.what());
  }
}

void TCorraNetServerMsgHandler::SetModuleOffline() noexcept {
  fModuleOffline.store(true);
  std::lock_guard lock(fWakeLock);
  fWake.notify_all();
}

std::int32_t TCorraNetServerMsgHandler::SendReply(const TCorraNetMessage& Msg, std::int32_t Len) {
  const std::int32_t result = KrnServerSendMsg(Msg.link, &Msg, Len, true);
  ++fReplys;
  return result;
}

std::int32_t TCorraNetServerMsgHandler::ServerMessageHandlerForEventsSend(const TCorraNetMessage& msg,
                                                                          TLinkInfo* li) {
  try {
    SetExecPosition(msg.kod + (1 << 20));
    if (msg.kod == kSendAnotherEventsRarm) isAddInQueueSendEventsRarm.store(false);
    if (li == nullptr && (GetLinkInfoByHandle2(msg.link, li) < 0 || li == nullptr)) return -1;
    const std::int16_t appType = li->appType;
    if (msg.kod == kSendAnotherEventsRarm && (DutyWorkstation(appType) || appType == 99)) LastSendEv = 0;
    auto module = LockModule();
    TDM_44* dm = Module();
    if (dm == nullptr || !dm->fEventsEnable) return -1;
    if (DutyWorkstation(appType) && li->LoadConnState() != lcsConEstablished) return -1;
    const TDateTime now = KrnNow();
    if ((now - LastSendEv) * kHandlerMsPerDay < 3000) return -1;
    LastSendEv = now;
    LastEvCount = EvCount.load();
    std::uint32_t count = 0;
    if (dm->fLastEventId != 0)
      dm->fLastEventId = FeedLastEventId(MaxEventId.load(), EventsCount.load(), dm->fLastEventId);
    else
      count = EventsCount.load();
    if (serverhandle.load() == 0) return -1;
    SetExecPosition(msg.kod + (1 << 21));
    xSendAllAnotherEvent32(*dm, LRHR.link, appType, count, msg.kod != kSendAnotherEventsRarm);
    SetExecPosition(msg.kod + (1 << 22));
  } catch (const std::exception& E) {
    KrnLogError(std::string("Exception --> ServerMessageHandler.ServerMessageHandlerForEventsSend"), E.what());
  }
  return -1;
}

void TCorraNetServerMsgHandler::Serve(TRequestItem* Item) {
  bool own = false;
  {
    std::lock_guard lock(fOwnLock);
    own = fOwnItems.erase(Item) > 0;
  }
  std::unique_ptr<TRequestItem, void (*)(TRequestItem*)> item(Item, [](TRequestItem* I) { FreeRequestItem(I); });
  LMHR.kod = item->kod;
  LMHR.len = item->len;
  LMHR.link = item->link;
  // Bytes beyond the body read as zero, never an earlier request's.
  std::memset(LMHR.buffer, 0, sizeof LMHR.buffer);
  const bool huge = item->len > static_cast<std::int32_t>(kCorraMsgBufferSize);
  if (huge) {
    fHugeBody = TakeRequestItemBody(*item);
    pHugeBuf = fHugeBody.data();
    pHugeBufSize = static_cast<std::int32_t>(fHugeBody.size());
    LMHR.len = pHugeBufSize;
  } else {
    const std::span<const std::uint8_t> body = RequestItemBody(*item);
    if (!body.empty()) std::memcpy(LMHR.buffer, body.data(), body.size());
    LMHR.len = static_cast<std::int32_t>(body.size());
  }
  SetExecPosition(LMHR.kod);
  struct TClearHuge {
    TCorraNetServerMsgHandler& H;
    ~TClearHuge() {
      H.pHugeBuf = nullptr;
      H.pHugeBufSize = 0;
      H.fHugeBody = {};
    }
  } clearHuge{*this};
  if (IsOffline()) return;
  const std::span<const std::uint8_t> body =
      huge ? std::span<const std::uint8_t>(pHugeBuf, static_cast<std::size_t>(pHugeBufSize))
           : std::span<const std::uint8_t>(LMHR.buffer, static_cast<std::size_t>(LMHR.len));
  if (!fFilter.Pass(LMHR.kod, body, LMHR.link, huge, KrnNow(), NameThr())) return;
  if (LMHR.kod == kSendAnotherEvents || LMHR.kod == kSendAnotherEventsRarm) {
    if (!own && !ApplyAccessRule(LMHR)) return;
    ServerMessageHandlerForEventsSend(LMHR, nullptr);
    return;
  }
  ServerMessageHandler(LMHR);
}

void TCorraNetServerMsgHandler::WaitForItem() {
  std::unique_lock lock(fWakeLock);
  fWake.wait_for(lock, std::chrono::milliseconds(std::max(1, fLongDelay.load())),
                 [this] { return Terminated() || IsOffline() || GetGTMsgBufferCount() > 0; });
}

void TCorraNetServerMsgHandler::Execute() {
  // The re-arm mark starts false with the handler: a feed queued before this thread first ran
  // must keep it, or a second one would be queued beside it.
  pHugeBuf = nullptr;
  pHugeBufSize = 0;
  SetPrevRegAppCheck(KrnNow() + 1.0 / 1440);
  SetRegAppCheckCount(0);
  while (!Terminated()) {
    try {
      if (ExitFromOurThread()) break;
      SetExecPosition(5);
      void* item = nullptr;
      bool leave = false;
      while (GetGTMsgFromBuffer(item)) {
        SetExecPosition(6);
        Serve(static_cast<TRequestItem*>(item));
        item = nullptr;
        fTotal.fetch_add(1);
        if (Terminated()) {
          leave = true;
          break;
        }
      }
      if (leave) break;
      SetExecPosition(1);
      if (IsOffline() || CheckRegistration(*this)) {
        SetExecPosition(0);
        WaitForItem();
        DoSleep(true, 0);
        UpdateConnection();
        continue;
      }
      KrnLogInfo(Format("%s: Приложение не зарегистрировано. Отсоединяемся....", NameThr()));
      std::uint64_t handle = link();
      corra_lib::ServerKillConnection(handle);
      DropLinkByHandle2(handle, true, true);
      break;
    } catch (const std::exception& E) {
      KrnLogError("TCorraNetServerMsgHandler.Execute(ExecPosition=" + std::to_string(ExecPosition()) + ")",
                  E.what());
    }
  }
  KrnLogInfo("Остановили CorraNetServerMsgHandler \"" + NameThr() + "\"");
}

void SetServerMsgHandlerDatabase(std::shared_ptr<const TDM_44> maindb, TGlobalThread::TModuleFactory Factory) {
  std::lock_guard lock(HandlerDatabase().Lock);
  HandlerDatabase().Main = std::move(maindb);
  HandlerDatabase().Factory = std::move(Factory);
}

TCorraNetServerMsgHandler* InitCorraNetServerMsgHandler3(const TLinkInfo& li) {
  try {
    std::shared_ptr<const TDM_44> main;
    TGlobalThread::TModuleFactory factory;
    {
      std::lock_guard lock(HandlerDatabase().Lock);
      main = HandlerDatabase().Main;
      factory = HandlerDatabase().Factory;
    }
    if (!main) {
      // No kernel database: a module that is never connected.
      static const TDM_44 unconnected("", "", "", "TCorraNetServerMsgHandler");
      main = std::shared_ptr<const TDM_44>(&unconnected, [](const TDM_44*) {});
      factory = [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
                   const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); };
    }
    TThreadPtr<TCorraNetServerMsgHandler> handler = TThread::Create<TCorraNetServerMsgHandler>(
        *main, static_cast<std::uint32_t>(li.ip), static_cast<std::uint32_t>(li.port), std::uint64_t{li.link},
        static_cast<std::uint32_t>(li.id), std::move(factory));
    TCorraNetServerMsgHandler* result = handler.get();
    const bool running = result->Started();
    KrnLogInfo(std::string("Создали новый поток для нового клиента (res=") + (running ? "1" : "0") + ") \"" +
               result->NameThr() + "\"");
    FreeFinishedServerMsgHandlers(std::chrono::seconds(10));
    std::lock_guard lock(HandlerStore().Lock);
    HandlerStore().Handlers.push_back({std::move(handler), {}});
    return result;
  } catch (const std::exception& E) {
    KrnLogError("InitCorraNetServerMsgHandler3", E.what());
    return nullptr;
  }
}

void FreeFinishedServerMsgHandlers(std::chrono::milliseconds Grace) {
  std::vector<TThreadPtr<TCorraNetServerMsgHandler>> freed;
  {
    std::lock_guard lock(HandlerStore().Lock);
    const auto now = std::chrono::steady_clock::now();
    auto& handlers = HandlerStore().Handlers;
    for (auto& entry : handlers) {
      if (!entry.Handler->Finished()) continue;
      if (entry.SeenFinished == std::chrono::steady_clock::time_point{}) entry.SeenFinished = now;
      if (now - entry.SeenFinished >= Grace) freed.push_back(std::move(entry.Handler));
    }
    std::erase_if(handlers, [](const THandlerStore::TEntry& E) { return !E.Handler; });
  }
}

void ClearCorraNetServerMsgHandlers() {
  std::vector<THandlerStore::TEntry> handlers;
  {
    std::lock_guard lock(HandlerStore().Lock);
    handlers.swap(HandlerStore().Handlers);
  }
  for (auto& entry : handlers) entry.Handler->Terminate();
}

}  // namespace qardoa::krn
