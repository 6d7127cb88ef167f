#include "framework/corra/corra_client.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/base/format.h"
#include "framework/config/config.h"
#include "framework/corra/corra_hooks.h"
#include "framework/corra/corra_link_text.h"
#include "framework/system/qardoa_app.h"
#include "framework/system/system_utils.h"

namespace qardoa {

namespace {

constexpr std::string_view kTag = "corra-client";

// The registry of connected client links, the keep-alive task and the standard links.
// Made after the transport binding's own state, so it ends before it.
struct TClientModule {
  std::recursive_mutex lock;  // the registry lock
  std::vector<TCorraClient*> registry;
  TThreadPtr<TCorraClientLivener> livener;
  std::atomic<std::uint32_t> idleMs{7500};
  std::atomic<std::uint32_t> cycleMs{5000};

  std::mutex linksLock;  // guards the two standard links
  TCorraClient* kernel = nullptr;
  TCorraClient* dbmgr = nullptr;

  ~TClientModule() {
    livener.reset();
    CloseLinks();
  }

  void CloseLinks() {
    TCorraClient* oldKernel = nullptr;
    TCorraClient* oldDbmgr = nullptr;
    {
      std::lock_guard guard(linksLock);
      oldKernel = std::exchange(kernel, nullptr);
      oldDbmgr = std::exchange(dbmgr, nullptr);
    }
    // Outside the lock: a link's queue thread may be sending on the kernel link.
    if (oldKernel) oldKernel->Disconnect();
    if (oldDbmgr) oldDbmgr->Disconnect();
  }
};

TClientModule& ClientModule() {
  static TClientModule& module = [&]() -> TClientModule& {
    (void)CorraServerHandle();  // the binding's state first: it must outlive ours
    static TClientModule instance;
    return instance;
  }();
  return module;
}

TCorraMsgHandlerFactory KernelFactory() { return &CorraClient_KernelMsgHandlerFactory; }
TCorraMsgHandlerFactory DbmgrFactory() { return &CorraClient_DbmgrMsgHandlerFactory; }

TCorraClient* OpenStandardLink(const char* Name, const char* Alias, const std::string& Host,
                               std::int32_t Port, TCorraMsgHandlerFactory Factory) {
  if (Host.empty() || Port <= 0) return nullptr;
  return ACorra::Create<TCorraClient>(Name, Alias, Host, Port, std::move(Factory), true).release();
}

}  // namespace

// --- the link ---

TCorraClient::TCorraClient(std::string Name, std::string Alias, std::string Host,
                           std::int32_t Port, TCorraMsgHandlerFactory MsgHandlerFactory,
                           bool Async)
    : TCorraLink(kTag, std::move(MsgHandlerFactory), Async, Host, Port),
      fAlias(std::move(Alias)),
      fName(std::move(Name)),
      fHost(std::move(Host)),
      fPort(Port) {}

bool TCorraClient::Send(TCorraMsg& AMsg) {
  const bool sent = TCorraLink::Send(AMsg);
  if (sent) fLastSendDt.store(Now());
  return sent;
}

std::string TCorraClient::ToString() {
  const TDateTime connected = ConnectTimestamp();
  return Format("[%x] %s (%s/%s) %s - %s", Handle(), RemoteAddr(), CorraConnectTimeText(connected),
                CorraConnectedForText(connected), HQardoAId(GetAppId()).ToString(), fName);
}

void TCorraClient::OnCreate() {
  Log(llRelease, Format("open: %s (%s:%u)", fName, fHost, fPort));
  CreateQueue();
}

void TCorraClient::OnDestroy() {
  Log(llRelease, Format("close: %s (%s:%u)", fName, fHost, fPort));
  ReleaseQueue();
}

void TCorraClient::Unregister() {
  TClientModule& module = ClientModule();
  std::lock_guard guard(module.lock);
  std::erase(module.registry, this);
}

void TCorraClient::OnConnect() {
  Log(llRelease, "connected");
  TClientModule& module = ClientModule();
  {
    std::lock_guard guard(module.lock);
    if (!module.livener) module.livener = TThread::Create<TCorraClientLivener>();
    module.registry.push_back(this);
  }
  fLastSendDt.store(0);
  const TCorraHooks hooks = CorraHooks();
  std::string text;
  if (!hooks.RegistrationText || !hooks.RegistrationText(text)) text = QardoApp::Version();
  TCorraMsg query;
  query.Create(crrRegisterQuery);
  query.PutSmallInt(QardoApp::Code().fValue);
  query.PutString(text, true);
  Send(query);
  SetMsgHandler(hooks.UnknownClientMsgHandler);
  fRemoteAppId.store(0);
  std::lock_guard guard(module.lock);
  if (module.livener) module.livener->Force();
}

void TCorraClient::ForgetPeer() { fLastSendDt.store(0); }

void TCorraClient::NotifyDisconnect() {
  if (const TCorraHooks hooks = CorraHooks(); hooks.OnClientDisconnect)
    hooks.OnClientDisconnect(*this);
}

bool TCorraClient::DispatchOwn(TCorraMsg& Msg) {
  if (Msg.Code() != crrRegisterReply) return false;
  ReceiveRegisterReply(Msg);
  return true;
}

void TCorraClient::ReceiveRegisterReply(TCorraMsg& Msg) {
  fRemoteAppId.store(Msg.GetSmallInt(0));
  if (!InstallMsgHandler(fRemoteAppId.load(), "")) return;
  // The handler sees the reply; it may move it out, else it is released after it.
  if (const TCorraMsgHandler handler = GetMsgHandler()) (void)handler(Msg, *this);
}

// --- keep-alive ---

TCorraClientLivener::TCorraClientLivener() { msg.Create(crrNopQuery); }

bool TCorraClientLivener::Idle(TDateTime LastSend, TDateTime Now, std::uint32_t IdleMs) {
  const std::int64_t since = MilliSecondsBetween(Now, LastSend);
  return (since < 0 ? -since : since) > static_cast<std::int64_t>(IdleMs);
}

bool TCorraClientLivener::Task(bool Forced) {
  (void)Forced;
  const TDateTime now = Now();
  TClientModule& module = ClientModule();
  const std::uint32_t idle = module.idleMs.load();
  std::lock_guard guard(module.lock);
  for (TCorraClient* link : module.registry)
    if (Idle(link->LastSendDt(), now, idle)) link->Send(msg);
  return true;
}

std::uint32_t TCorraClientLivener::Timeout() {
  TClientModule& module = ClientModule();
  std::lock_guard guard(module.lock);
  return module.registry.empty() ? INFINITE : module.cycleMs.load();
}

void TCorraClientLivener::OnError(const std::exception& E, const std::string& Method) {
  try {
    if (TLog* log = TLog::Current()) log->Err(&E, Method);
  } catch (...) {  // OnError must not raise
  }
}

void CorraClient_SetLivenerTiming(std::uint32_t IdleMs, std::uint32_t CycleMs) {
  TClientModule& module = ClientModule();
  module.idleMs.store(IdleMs);
  module.cycleMs.store(CycleMs);
  std::lock_guard guard(module.lock);
  if (module.livener) module.livener->Force();
}

// --- module operations ---

void CorraClient_Reinit(const TConfig& Config) {
  CorraClient_Reinit(Config.KernelHost(), Config.KernelPort(), Config.DbmgrHost(),
                     Config.DbmgrPort());
}

void CorraClient_Reinit(const std::string& KernelHost, std::int32_t KernelPort,
                        const std::string& DbmgrHost, std::int32_t DbmgrPort) {
  TClientModule& module = ClientModule();
  module.CloseLinks();
  TCorraClient* kernel = OpenStandardLink("!kernel!", "kernel", KernelHost, KernelPort, KernelFactory());
  {
    std::lock_guard guard(module.linksLock);
    module.kernel = kernel;
  }
  TCorraClient* dbmgr = OpenStandardLink("!dbmgr!", "dbmgr", DbmgrHost, DbmgrPort, DbmgrFactory());
  std::lock_guard guard(module.linksLock);
  module.dbmgr = dbmgr;
}

void CorraClient_Close() { ClientModule().CloseLinks(); }

bool CorraClient_KernelSend(TCorraMsg& Msg) {
  TClientModule& module = ClientModule();
  std::lock_guard guard(module.linksLock);
  return module.kernel != nullptr && module.kernel->Send(Msg);
}

ICorraMsgSender* CorraClient_Connect(const std::string& Name, const std::string& Host,
                                     std::int32_t Port) {
  if (Name.empty() || Host.empty() || Port <= 0) return nullptr;
  try {
    return ACorra::Create<TCorraClient>(Name, GetHostName(), Host, Port,
                                        CorraHooks().PeerMsgHandlerFactory, true)
        .release();
  } catch (const ECorraCreateException& e) {
    if (TLog* log = TLog::Current())
      log->Err(&e, Format("CorraClient_Connect %s (%s:%u)", Name, Host, Port));
    return nullptr;
  }
}

void CorraClientsForEach(const TCorraSenderCallback& Callback, std::int32_t AppId) {
  TClientModule& module = ClientModule();
  std::lock_guard guard(module.lock);
  CorraLinksForEach(module.registry, Callback, AppId);
}

void CorraClientsForEachData(const TCorraSenderCallback& Callback,
                             std::span<const std::int16_t> AppIds) {
  TClientModule& module = ClientModule();
  std::lock_guard guard(module.lock);
  for (TCorraClient* link : module.registry) {
    if (std::find(AppIds.begin(), AppIds.end(), link->GetAppId()) == AppIds.end()) continue;
    if (!Callback(*link)) return;
  }
}

namespace {

TCorraMsgHandler StandardFactory(ICorraMsgSender& Sender, std::int16_t AppId,
                                 std::int16_t Expected) {
  if (AppId != Expected)
    throw ECorraClientUnexpectedException("Try to get \"" + HQardoAId(AppId).ToString() +
                                          "\", but expected: \"" +
                                          HQardoAId(Expected).ToString() + "\"");
  const TCorraHooks hooks = CorraHooks();
  if (Expected == QardoAIdKernel.fValue) {
    if (hooks.OnKernelRegistered) hooks.OnKernelRegistered(Sender);
    return hooks.KernelMsgHandler;
  }
  return hooks.DbmgrMsgHandler;
}

}  // namespace

TCorraMsgHandler CorraClient_KernelMsgHandlerFactory(ICorraMsgSender& Sender, std::int16_t AppId) {
  return StandardFactory(Sender, AppId, QardoAIdKernel.fValue);
}

TCorraMsgHandler CorraClient_DbmgrMsgHandlerFactory(ICorraMsgSender& Sender, std::int16_t AppId) {
  return StandardFactory(Sender, AppId, kCorraDbmgrAppId);
}

}  // namespace qardoa
