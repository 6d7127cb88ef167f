#include "framework/corra/corra_server.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/base/format.h"
#include "framework/corra/corra_hooks.h"
#include "framework/corra/corra_link_text.h"
#include "framework/system/qardoa_app.h"

namespace qardoa {

namespace {

constexpr std::string_view kTag = "corra-server";

struct TServerModule {
  std::recursive_mutex lock;  // the registry lock
  std::vector<TCorraServer*> registry;
};

TServerModule& Module() {
  static TServerModule module;
  return module;
}

}  // namespace

TCorraServer::TCorraServer(std::uint64_t Handle, TCorraMsgHandlerFactory MsgHandlerFactory,
                           bool Async)
    : TCorraLink(kTag, std::move(MsgHandlerFactory), Async, Handle) {}

std::string TCorraServer::ToString() {
  const TDateTime connected = ConnectTimestamp();
  return Format("[%x] %s (%s/%s) %s", Handle(), RemoteAddr(), CorraConnectTimeText(connected),
                CorraConnectedForText(connected), HQardoAId(GetAppId()).ToString());
}

void TCorraServer::OnCreate() {
  CreateQueue();
  Log(llDebug, "create");
}

void TCorraServer::OnDestroy() {
  Log(llRelease, "closed");
  ReleaseQueue();
}

void TCorraServer::Unregister() {
  TServerModule& module = Module();
  std::lock_guard guard(module.lock);
  std::erase(module.registry, this);
}

void TCorraServer::OnConnect() {
  Log(llRelease, "connected " + RemoteAddr());
  {
    TServerModule& module = Module();
    std::lock_guard guard(module.lock);
    module.registry.push_back(this);
  }
  const TCorraHooks hooks = CorraHooks();
  SetMsgHandler(hooks.UnknownServerMsgHandler);
  fRemoteAppId.store(0);
  if (hooks.OnServerConnect) hooks.OnServerConnect(*this);
}

void TCorraServer::ForgetPeer() { fRemoteAppId.store(0); }

void TCorraServer::NotifyDisconnect() {
  if (const TCorraHooks hooks = CorraHooks(); hooks.OnServerDisconnect)
    hooks.OnServerDisconnect(*this);
}

bool TCorraServer::DispatchOwn(TCorraMsg& Msg) {
  switch (Msg.Code()) {
    case crrNopQuery:
      Msg.Create(crrNopReply);
      Send(Msg);
      return true;
    case crrRegisterQuery:
      ReceiveRegisterQuery(Msg);
      return true;
    default:
      return false;
  }
}

void TCorraServer::ReceiveRegisterQuery(TCorraMsg& Msg) {
  const std::int16_t appId = Msg.GetSmallInt(0);
  const std::string text = Msg.AsString(false);
  if (const TCorraHooks hooks = CorraHooks(); hooks.OnRegistration) hooks.OnRegistration(text);
  Msg.Create(crrRegisterReply);
  Msg.PutSmallInt(SelectMsgHandler(appId) ? QardoApp::Code().fValue : std::int16_t{0});
  Send(Msg);
}

bool TCorraServer::SelectMsgHandler(std::int16_t AppId) {
  // A repeated registration with the same code changes nothing; it is answered as the
  // first one was, so a refused code stays refused.
  if (AppId == fRemoteAppId.load()) return static_cast<bool>(GetMsgHandler());
  fRemoteAppId.store(AppId);
  SetMsgHandler(nullptr);
  return InstallMsgHandler(AppId, " unsupported");
}

bool CorraServer_Start(std::int32_t Port) {
  const bool started = CorraStartServer(Port, [](std::uint64_t Handle) -> TCorraPtr<ACorraServer> {
    return ACorra::Create<TCorraServer>(Handle, CorraHooks().ServerMsgHandlerFactory, true);
  });
  if (started) {
    if (TLog* log = TLog::Current()) log->Info(Format("corra-server: started %u", Port));
  }
  return started;
}

void CorraServersForEach(const TCorraSenderCallback& Callback, std::int32_t AppId) {
  TServerModule& module = Module();
  std::lock_guard guard(module.lock);
  CorraLinksForEach(module.registry, Callback, AppId);
}

}  // namespace qardoa
