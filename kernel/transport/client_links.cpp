#include "kernel/transport/client_links.h"

#include <time.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "kernel/core/link_notices.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/globals/this_computer.h"
#include "kernel/links/gate.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/object_node.h"
#include "kernel/requests/client_msg_handler.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_frames.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

std::atomic<std::uint64_t> serverhandle{0};

namespace {

// The kernel's own application code, sent when it registers at another kernel.
constexpr std::int16_t kKernelAppCode = 11;
constexpr std::int16_t kRegisterAppQuery = 5;
// The exit code of a failed library gate.
constexpr int kLibraryGateExitCode = 12;

std::atomic<bool> LibraryInitialised{false};
std::atomic<std::int32_t> ServerPort{0};
std::mutex TickLock;

void HaltForOldLibrary() { std::exit(kLibraryGateExitCode); }
std::atomic<TCorraHaltProc> HaltProc{&HaltForOldLibrary};
std::atomic<TLinkNameLookup> NameLookup{&NameToIPAddress};

std::string LinkText(std::uint64_t Link) { return std::to_string(Link); }

// The ring of links the kernel timer closes later.
struct TLinkCloseQueue {
  std::mutex Lock;
  bool Created = false;
  std::array<std::uint64_t, kLinkCloseQueueSlots> Slots{};
  std::int32_t WriteIndex = 0;
  std::int32_t ReadIndex = 0;
};

TLinkCloseQueue& CloseQueue() {
  static TLinkCloseQueue queue;
  return queue;
}

// Runs ConnectFact and DisconnectFact in the order of their events on its own thread.
class TLinkFactRunner {
 public:
  void Start() {
    std::lock_guard lock(fLock);
    if (fThread.joinable()) return;
    fStop = false;
    fThread = std::thread([this] { Run(); });
  }

  void Stop() {
    {
      std::lock_guard lock(fLock);
      if (!fThread.joinable()) return;
      fStop = true;
    }
    fWake.notify_all();
    fThread.join();
  }

  void Queue(std::uint64_t Link, bool Connect) {
    {
      std::lock_guard lock(fLock);
      if (!fThread.joinable()) return;
      fFacts.push_back({Link, Connect});
      ++fPending;
    }
    fWake.notify_all();
  }

  bool WaitDone(std::chrono::milliseconds Timeout) {
    std::unique_lock lock(fLock);
    return fDone.wait_for(lock, Timeout, [this] { return fPending == 0; });
  }

  ~TLinkFactRunner() { Stop(); }

 private:
  void Run() {
    std::unique_lock lock(fLock);
    for (;;) {
      fWake.wait(lock, [this] { return fStop || !fFacts.empty(); });
      if (fFacts.empty()) return;  // stopping with nothing left
      const TLinkFact fact = fFacts.front();
      fFacts.pop_front();
      lock.unlock();
      RunFact(fact);
      lock.lock();
      --fPending;
      fDone.notify_all();
    }
  }

  static void RunFact(const TLinkFact& Fact) {
    try {
      if (Fact.Connect)
        ConnectFact(Fact.Link);
      else
        DisconnectFact(Fact.Link);
    } catch (const std::exception& E) {
      KrnLogError(Fact.Connect ? "ConnectFact" : "DisconnectFact", E.what());
    } catch (...) {
      KrnLogError(Fact.Connect ? "ConnectFact" : "DisconnectFact", "unknown exception");
    }
  }

  std::mutex fLock;
  std::condition_variable fWake;
  std::condition_variable fDone;
  std::deque<TLinkFact> fFacts;
  std::int32_t fPending = 0;
  bool fStop = false;
  std::thread fThread;
};

TLinkFactRunner& FactRunner() {
  static TLinkFactRunner runner;
  return runner;
}

// The name of Address, or empty when the lookup takes longer than the limit; a slow name
// service then holds only its own helper thread.
std::string BoundedLinkName(const std::string& Address) {
  struct TLookupState {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    std::string Name;
  };
  auto state = std::make_shared<TLookupState>();
  const TLinkNameLookup lookup = NameLookup.load();
  try {
    std::thread([state, lookup, Address] {
      std::string name;
      try {
        name = lookup(Address);
      } catch (...) {  // an unnamed address keeps its dotted text
      }
      std::lock_guard lock(state->Lock);
      state->Name = std::move(name);
      state->Finished = true;
      state->Done.notify_all();
    }).detach();
  } catch (const std::exception&) {
    return {};
  }
  std::unique_lock lock(state->Lock);
  if (!state->Done.wait_for(lock, kLinkNameLookupLimit, [&] { return state->Finished; })) return {};
  return state->Name;
}

std::string EventName(std::int32_t Event) {
  switch (Event) {
    case CLIENT_EVENT_CONNECT: return "CLIENT_EVENT_CONNECT";
    case CLIENT_EVENT_DISCONNECT: return "CLIENT_EVENT_DISCONNECT";
    case CLIENT_EVENT_RECEIVE: return "CLIENT_EVENT_RECEIVE";
    case SERVER_EVENT_CONNECT: return "SERVER_EVENT_CONNECT";
    case SERVER_EVENT_DISCONNECT: return "SERVER_EVENT_DISCONNECT";
    case SERVER_EVENT_RECEIVE: return "SERVER_EVENT_RECEIVE";
    default: return "[Code=" + std::to_string(Event) + "]";
  }
}

std::string LinkInfoLine(std::string_view What, std::uint64_t Link, std::uint32_t Address,
                         std::uint32_t Port, const std::string& HostName) {
  return Format("%s(link=%s) info: %s:%d", What, LinkText(Link), IPaddress2Str(Address),
                SwapWordBytes(Port)) +
         "{" + HostName + "}";
}

void OnServerConnect(std::uint64_t Link) {
  try {
    if (serverhandle.load() == 0) {
      KrnLogInfo("SERVER_EVENT_CONNECT(link=" + LinkText(Link) + ")");
      return;
    }
    TLinkInfo R{};
    R.id = GetTickCountLocked();
    TCorraLibLinkInfo info;
    std::int32_t result = 0;
    try {
      result = corra_lib::GetLinkInfo(Link, info);
    } catch (const std::exception& E) {
      KrnLogError("CorraNotifyFunction.SERVER_EVENT_CONNECT.GetLinkInfo(param1=" + LinkText(Link) + ")",
                  E.what());
      return;
    }
    if (result < 0 || info.Address == 0) {
      KrnLogInfo("SERVER_EVENT_CONNECT(link=" + LinkText(Link) + ")(GetLinkInfo result=" +
                 std::to_string(result) + ") Closing connection...");
      corra_lib::ServerKillConnection(Link);
      return;
    }
    const std::string address = IPaddress2Str(info.Address);
    std::string hostName = BoundedLinkName(address);
    if (hostName.empty()) hostName = address;
    R.port = info.Port;
    R.ip = info.Address;
    R.SetHostName(hostName);
    KrnLogInfo(LinkInfoLine("SERVER_EVENT_CONNECT", Link, info.Address, info.Port, R.GetHostName()));
    R.link = Link;
    R.ConnState = lcsInitial;
    R.EvEnabled = false;
    R.ConnectTime = Now();
    TLinkInfo* P = AddLink2(R);
    if (P == nullptr) {
      KrnLogInfo(LinkInfoLine("Не удалось добавить подключение в список - > SERVER_EVENT_CONNECT",
                              Link, info.Address, info.Port, R.GetHostName()));
      corra_lib::ServerKillConnection(Link);
      return;
    }
    TCorraNetServerMsgHandler* handler = InitCorraNetServerMsgHandler3(R);
    if (handler == nullptr) {
      std::uint64_t link = Link;
      DropLinkByHandle2(link, false, true);
      corra_lib::ServerKillConnection(Link);
      return;
    }
    if (KrnExecWoDBConnect.load()) {
      P->StoreMode(P->LoadMode() | 1);
      handler->SetEnableExecWoDBConnect(true);
    } else if ((P->LoadMode() & 1) != 0) {
      P->StoreMode(P->LoadMode() & ~1);
      handler->SetEnableExecWoDBConnect(false);
    }
    handler->OnConnect();
    // Published only when set up, so the receive path never meets a half-prepared handler.
    SetLinkHandler(Link, HandlerField(handler));
    FactRunner().Queue(Link, true);
  } catch (const std::exception& E) {
    KrnLogError("CorraNotifyFunction.SERVER_EVENT_CONNECT", E.what());
  }
}

void OnServerDisconnect(std::uint64_t Link) {
  try {
    TLinkInfo* P = nullptr;
    try {
      if (GetLinkInfoByHandle2(Link, P) < 0) P = nullptr;
    } catch (const std::exception& E) {
      KrnLogError("CorraNotifyFunction2.SERVER_EVENT_DISCONNECT.GetLinkInfo(param1=" + LinkText(Link) + ")",
                  E.what());
      P = nullptr;
    }
    if (P != nullptr) {
      P->StoreIsDisconnected(true);
      P->StoreConnState(lcsConLost);
      KrnLogInfo(LinkInfoLine("SERVER_EVENT_DISCONNECT", Link, static_cast<std::uint32_t>(P->ip),
                              static_cast<std::uint32_t>(P->port), P->GetHostName()));
    } else {
      KrnLogInfo("SERVER_EVENT_DISCONNECT(link=" + LinkText(Link) + ")");
    }
    if (serverhandle.load() == 0) return;
    FactRunner().Queue(Link, false);
    if (P != nullptr) {
      TGate::Close(P->id);
      if (TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(Link))) {
        handler->OnDisconnect(P->appType, P->GetHostName(), P->GetoperatorName());
        handler->SetModuleOffline();
        handler->Terminate();
        SetLinkHandler(Link, 0);
      }
    }
    std::uint64_t link = Link;
    if (DropLinkByHandle2(link, false, true)) KrnLogInfo("Закрыли соединение (link=" + LinkText(Link) + ")");
  } catch (const std::exception& E) {
    KrnLogError("CorraNotifyFunction.SERVER_EVENT_DISCONNECT", E.what());
  }
}

void OnServerReceive(std::uint64_t Link) {
  try {
    if (serverhandle.load() == 0) return;
    while (GetServerDataFromConection2(Link) > 0) {
    }
  } catch (const std::exception& E) {
    KrnLogError("CorraNotifyFunction2.SERVER_EVENT_RECEIVE", E.what());
  }
}

void OnClientConnect(std::uint64_t Link) {
  KrnLogInfo("CLIENT_EVENT_CONNECT(link=" + LinkText(Link) + ")");
  try {
    TCorraLibLinkInfo info;
    const std::int32_t result = corra_lib::GetLinkInfo(Link, info);
    if (result < 1) {
      KrnLogInfo("Ошибка (code=" + std::to_string(result) + ") чтения параметров соединения(link=" +
                 LinkText(Link) + ")");
    } else {
      const std::string address = IPaddress2Str(info.Address);
      KrnLogInfo(Format("CLIENT_EVENT_CONNECT info: Port=%d, ip=%s, HostName=%s",
                        SwapWordBytes(info.Port), address, BoundedLinkName(address)));
    }
  } catch (const std::exception& E) {
    KrnLogError("CorraNotifyFunction.CLIENT_EVENT_CONNECT.GetLinkInfo(param1=" + LinkText(Link) + ")",
                E.what());
  }
  try {
    TkrnObjCh* cache = kc.load();
    if (const PKrnConfigTreeNodeRec2 proxy = cache ? cache->Get_ProxyByLink(Link) : nullptr) {
      const std::uint32_t tick = GetTickCountLocked();
      NodeStore(proxy->DevChnPriority, static_cast<std::int32_t>(tick));
      // ObjInfo is packed: its fields are copied, not referenced.
      const std::uint32_t address = proxy->ObjInfo.IPaddress;
      const std::int32_t port = proxy->ObjInfo.port;
      const std::int32_t workMode = proxy->ObjInfo.GPSSettings.WorkMode;
      i_TransferClient(Link,
                       "ПОДКЛЮЧЕНИЕ УСТАНОВЛЕНО --- \"" + proxy->GetLABEL_() + "\" #" +
                           std::to_string(proxy->id) + " " +
                           proxy->ObjInfo.GPSSettings.GPRSConnParams.GetAPN_UserLogin() + "@" +
                           IPaddress2Str(address) + ":" + std::to_string(port) + " $" +
                           std::to_string(tick) + " p" + std::to_string(workMode),
                       0);
    }
  } catch (const std::exception& E) {
    KrnLogError("CorraNotifyFunction.CLIENT_EVENT_CONNECT", E.what());
  }
  RegisterApp(Link);
}

void OnClientDisconnect(std::uint64_t Link) {
  std::string description;
  if (GetClientLinkDescription(Link, description))
    KrnLogInfo("CLIENT_EVENT_DISCONNECT(link=" + LinkText(Link) + "{" + description + "})");
  else
    KrnLogInfo("CLIENT_EVENT_DISCONNECT(link=" + LinkText(Link) + ")");
}

void OnClientReceive(std::uint64_t Link) {
  while (GetClientDataFromConnection(Link) > 0) {
  }
}

}  // namespace

std::string DllVersionToStr(std::uint32_t Version) {
  return std::to_string(Version >> 24) + "." + std::to_string((Version >> 16) & 0xFF) + "." +
         std::to_string((Version >> 8) & 0xFF) + "." + std::to_string(Version & 0xFF);
}

bool CheckCorraLibVersion(std::string& Text) {
  Text = "Запрос версии...";
  std::int32_t version = 0;
  try {
    version = corra_lib::GetDLLVersion();
  } catch (...) {  // a library that cannot answer is too old
    version = 0;
  }
  if (version > kCorraRefusedVersion) {
    Text = "Corra v." + DllVersionToStr(static_cast<std::uint32_t>(version));
    return true;
  }
  Text = "Текущая версия corra.so v." + DllVersionToStr(static_cast<std::uint32_t>(version)) +
         ". Требуется версия не ниже v." + DllVersionToStr(kCorraRefusedVersion + 1) + "!";
  return false;
}

std::int32_t InitCorraServer(std::int32_t Port, std::int32_t MaxLen) {
  ServerPort.store(Port);
  std::int32_t result = -1;
  try {
    if (!LibraryInitialised.load()) {
      const auto version = static_cast<std::uint32_t>(corra_lib::GetDLLVersion());
      if (static_cast<std::int32_t>(version) <= kCorraRefusedVersion) {
        KrnLogError("", "Текущая версия corra.dll v" + std::to_string(version >> 24) + "." +
                            std::to_string(version & 0xFF) + ". Требуется версия не ниже v3.8!");
        HaltProc.load()();
        return result;
      }
      corra_lib::InitDLL();
      std::this_thread::sleep_for(std::chrono::seconds(1));
      corra_lib::SetNotificationFunction(&CorraNotifyFunction);
    }
    LibraryInitialised.store(true);
  } catch (const std::exception& E) {
    KrnLogError("krn_netstuff.InitCorraServer - Ошибка инициализации сервера ", E.what());
    return result;
  }
  result = 0;
  try {
    const std::uint64_t handle = corra_lib::StartServer(Port, MaxLen);
    serverhandle.store(handle);
    if (handle == 0 || handle == 0xFFFFFFFFu)
      KrnLogError(Format("InitCorraServer(port=%d, maxlen=%d)", Port, MaxLen), "Ошибка запуска сервера!");
  } catch (const std::exception& E) {
    KrnLogError("krn_netstuff.InitCorraServer - Ошибка СТАРТА сервера ", E.what());
  }
  return result;
}

void StopCorraServer() {
  const std::uint64_t handle = serverhandle.exchange(0);
  if (handle != 0) corra_lib::StopServer(handle);
}

bool EnableLog2() {
  try {
    return corra_lib::EnableLog(nullptr) > 0;
  } catch (const std::exception& E) {
    KrnLogError("krn_netstuff.EnableLog2", E.what());
    return false;
  }
}

std::int32_t CorraNotifyFunction(std::int32_t Event, std::uint64_t Link) noexcept {
  try {
    if (!KrnRunning.load()) {
      KrnLogInfo("{QUIT}" + EventName(Event) + "(link=" + LinkText(Link) + ")");
      return 0;
    }
    switch (Event) {
      case SERVER_EVENT_CONNECT: OnServerConnect(Link); break;
      case SERVER_EVENT_DISCONNECT: OnServerDisconnect(Link); break;
      case SERVER_EVENT_RECEIVE: OnServerReceive(Link); break;
      case CLIENT_EVENT_CONNECT: OnClientConnect(Link); break;
      case CLIENT_EVENT_DISCONNECT: OnClientDisconnect(Link); break;
      case CLIENT_EVENT_RECEIVE: OnClientReceive(Link); break;
      default: break;
    }
  } catch (const std::exception& E) {
    KrnLogError("CorraNotifyFunction", E.what());
  } catch (...) {
    KrnLogError("CorraNotifyFunction", "unknown exception");
  }
  return 0;
}

std::int32_t GetServerDataFromConection2(std::uint64_t Link) {
  const char* where = "GetServerDataFromConection2(1)";
  try {
    // One pick buffer per library thread; the handler copies what it keeps.
    thread_local std::vector<std::uint8_t> inlineBuffer(kServerPickBufferSize);
    std::vector<std::uint8_t> large;
    std::uint8_t* buffer = inlineBuffer.data();
    std::uint32_t length = kServerPickBufferSize;
    std::int32_t r = corra_lib::ServerPickMsg(Link, buffer, &length);
    if (r == 0 && length > kServerPickBufferSize) {
      where = "ServerPickMsg(2)";
      large.assign(length, 0);
      buffer = large.data();
      r = corra_lib::ServerPickMsg(Link, buffer, &length);
    }
    where = "GetServerDataFromConection2";
    const bool activity = KrnLogCrrActivity.load();
    const std::string linkText = LinkText(Link);
    if (r <= 0) {
      if (activity)
        WriteToNamedLog("CrrActivity", "Link=" + linkText + " MsgLen=" + std::to_string(length) +
                                           " \"?\" {ErrCode=" + std::to_string(r) + "}", true, 0);
      return r;
    }
    const std::span<const std::uint8_t> frame(buffer, length);
    TLinkInfo* P = nullptr;
    if (GetLinkInfoByHandle2(Link, P) < 0 || P == nullptr) {
      if (activity)
        WriteToNamedLog("CrrActivity", "Link=" + linkText + " MsgLen=" + std::to_string(length) +
                                           " \"?!!\" {" + ActivityHex(frame, true, 0) + "}", true, 0);
      return r;
    }
    if (activity)
      WriteToNamedLog("CrrActivity", "Link=" + linkText + " MsgLen=" + std::to_string(length) + " \"" +
                                         P->GetHostName() + "\" {" + ActivityHex(frame, true, 0) + "}",
                      true, 0);
    if (length < kFrameHeaderSize) {
      KrnLogError("GetServerDataFromConection2",
                  "Сообщение короче заголовка отброшено (link=" + linkText + " MsgLen=" +
                      std::to_string(length) + ")");
      return r;
    }
    const std::uint64_t handlerField = GetLinkHandler(Link);
    TCorraNetServerMsgHandler* handler = HandlerOf(handlerField);
    if (handler == nullptr) {
      if (activity)
        WriteToNamedLog("CrrActivity",
                        "Link=" + linkText + " MsgLen=" + std::to_string(length) + " \"" + P->GetHostName() +
                            "\"  !!?? {" + Format("%x", static_cast<std::uint32_t>(handlerField)) + "}",
                        true, 0);
      return r;
    }
    if (handler->link() != Link) {
      KrnLogError("GetServerDataFromConection2", "(H_link=" + LinkText(handler->link()) + ")<>(M_Link=" +
                                                     linkText + ")?! Исправляем!");
      handler->SetLink(Link);
    }
    handler->AddMsg2(buffer, static_cast<std::int32_t>(length), Link);
    return r;
  } catch (const std::exception& E) {
    KrnLogError(where, E.what());
    return -1;
  }
}

std::int32_t GetClientDataFromConnection(std::uint64_t Link) {
  try {
    thread_local std::vector<std::uint8_t> buffer(kClientPickBufferSize);
    std::uint32_t length = kClientPickBufferSize;
    const std::int32_t r = corra_lib::ClientPickMsg(Link, buffer.data(), &length);
    if (r > 0 && length > 0) {
      if (TCorraNetClientMsgHandler* handler = CorraClientHandler.load())
        handler->AddMsgByBuffer(buffer.data(), static_cast<std::int32_t>(length), Link);
    }
    return r;
  } catch (const std::exception& E) {
    KrnLogError("GetClientDataFromConnection", E.what());
    return -1;
  }
}

bool GetClientLinkDescription(std::uint64_t Link, std::string& Text) {
  Text.clear();
  try {
    // pending: client request server — the kernel's list of its own client links; until it
    // exists every link is asked of the library.
    TCorraLibLinkInfo info;
    if (corra_lib::GetLinkInfo(Link, info) < 0) return false;
    Text = Sock2Str(info.Address, info.Port, true, false);
    return true;
  } catch (...) {
    Text.clear();
    return false;
  }
}

bool DropLinkByHandle2(std::uint64_t& Link, bool ClearHandler, bool Lock) {
  try {
    TLinkInfo* P = nullptr;
    if (GetLinkInfoByHandle2(Link, P) < 0) return false;
    if (ClearHandler) SetLinkHandler(Link, 0);
    return DeleteLinkInfoByHandle2(Link, Lock);
  } catch (const std::exception& E) {
    KrnLogError("DropLinkByHandle2", E.what());
    return false;
  }
}

std::int32_t RegisterApp(std::uint64_t Link) {
  try {
    if (Link == 0 || Link == 0xFFFFFFFFu) return -1;
    std::array<std::uint8_t, kFrameHeaderSize + 2> message{};
    WriteFrameHeader(message.data(), kRegisterAppQuery, 2);
    message[6] = static_cast<std::uint8_t>(kKernelAppCode);
    message[7] = 0;
    return corra_lib::ClientSendMsg(Link, message.data(), message.size());
  } catch (const std::exception& E) {
    KrnLogError("RegisterApp", E.what());
    return -1;
  }
}

std::uint32_t GetTickCountLocked() {
  std::lock_guard lock(TickLock);
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

void InitLinkCloseQueue(bool Create) {
  TLinkCloseQueue& queue = CloseQueue();
  std::lock_guard lock(queue.Lock);
  queue.Created = Create;
  queue.Slots.fill(0);
  queue.WriteIndex = 0;
  queue.ReadIndex = 0;
}

bool QueueLinkToClose(std::uint64_t Link) {
  TLinkCloseQueue& queue = CloseQueue();
  std::lock_guard lock(queue.Lock);
  if (!queue.Created) return false;
  const std::int32_t next = (queue.WriteIndex + 1) % kLinkCloseQueueSlots;
  if (next == queue.ReadIndex) return false;
  queue.Slots[static_cast<std::size_t>(queue.WriteIndex)] = Link;
  queue.WriteIndex = next;
  return true;
}

bool PopLinkToClose(std::uint64_t& Link) {
  TLinkCloseQueue& queue = CloseQueue();
  std::lock_guard lock(queue.Lock);
  if (!queue.Created || queue.ReadIndex == queue.WriteIndex) return false;
  auto& slot = queue.Slots[static_cast<std::size_t>(queue.ReadIndex)];
  Link = slot;
  slot = 0;
  queue.ReadIndex = (queue.ReadIndex + 1) % kLinkCloseQueueSlots;
  return true;
}

TCorraHaltProc SetCorraHaltProc(TCorraHaltProc Proc) {
  return HaltProc.exchange(Proc != nullptr ? Proc : &HaltForOldLibrary);
}

TLinkNameLookup SetLinkNameLookup(TLinkNameLookup Lookup) {
  return NameLookup.exchange(Lookup != nullptr ? Lookup : &NameToIPAddress);
}

void InitKrnNetStuff() {
  serverhandle.store(0);
  InitLinkRegistry();
  InitLinkCloseQueue(true);
  FactRunner().Start();
}

void DoneKrnNetStuff() {
  FactRunner().Stop();
  InitLinkCloseQueue(false);
}

bool WaitLinkFactsDone(std::chrono::milliseconds Timeout) { return FactRunner().WaitDone(Timeout); }

}  // namespace qardoa::krn
