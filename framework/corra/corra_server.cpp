#include "framework/corra/corra_server.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/app/qardoa_app.h"
#include "framework/base/format.h"
#include "framework/corra/corra_hooks.h"
#include "framework/corra/corra_link_text.h"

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
    : ACorraServer(Handle), fMsgHandlerFactory(std::move(MsgHandlerFactory)), fAsync(Async) {}

void TCorraServer::Log(TLogLevel Level, std::string_view Text) const {
  CorraLinkLog(kTag, Handle(), Level, Text);
}

ICorraAssbuffer& TCorraServer::Assbuffer() { return *fAssbuffer; }

TCorraMsgHandler TCorraServer::GetMsgHandler() {
  std::lock_guard guard(fHandlerSync);
  return fMsgHandler;
}

void TCorraServer::SetMsgHandler(TCorraMsgHandler Handler) {
  std::lock_guard guard(fHandlerSync);
  fMsgHandler = std::move(Handler);
}

bool TCorraServer::Send(TCorraMsg& AMsg) {
  const bool sent = AMsg.Send(static_cast<ILink&>(*this));
  if (sent) Log(CorraServiceLevel(AMsg), Format("send: %s %s", AMsg.ToString(), AMsg.Descr()));
  return sent;
}

std::string TCorraServer::Info() {
  const TDateTime connected = ConnectTimestamp();
  return Format("%s (%s/%s)", RemoteAddr(), CorraConnectTimeText(connected),
                CorraConnectedForText(connected));
}

std::string TCorraServer::ToString() {
  const TDateTime connected = ConnectTimestamp();
  return Format("[%x] %s (%s/%s) %s", Handle(), RemoteAddr(), CorraConnectTimeText(connected),
                CorraConnectedForText(connected), HQardoAId(GetAppId()).ToString());
}

std::string TCorraServer::ToPrettyString() {
  const HQardoAId app(GetAppId());
  std::string title = app.Title();
  if (title.empty() && app.fValue > 0) title = app.ToString();
  if (!title.empty()) return Format("[%x] %s - %s", Handle(), RemoteAddr(), title);
  return Format("[%x] %s", Handle(), RemoteAddr());
}

void TCorraServer::OnError(const std::exception& E, const std::string& Where) {
  try {
    if (TLog* log = TLog::Current()) log->Err(&E, Format("%s[%x]", kTag, Handle()), Where);
  } catch (...) {  // OnError must not raise
  }
}

void TCorraServer::OnCreate() {
  if (fAsync) fAsyncMsgHandler = TThread::Create<TAsyncCorraMsgHandler>(*this, *this);
  const std::uint64_t handle = Handle();
  fAssbuffer = std::make_unique<TCorraAssbuffer>([handle](const std::string& Text, TLogLevel Level) {
    CorraLinkLog(kTag, handle, Level, "assbuffer | " + Text);
  });
  Log(llDebug, "create");
}

void TCorraServer::OnDestroy() {
  Log(llRelease, "closed");
  {
    TServerModule& module = Module();
    std::lock_guard guard(module.lock);
    std::erase(module.registry, this);
  }
  // After the registry lock: the queue thread may be waiting for it.
  CorraReleaseQueue(fAsyncMsgHandler);
  fAssbuffer.reset();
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

void TCorraServer::OnDisconnect() {
  Log(llRelease, "disconnected");
  {
    TServerModule& module = Module();
    std::lock_guard guard(module.lock);
    std::erase(module.registry, this);
  }
  SetMsgHandler(nullptr);
  fRemoteAppId.store(0);
  fAssbuffer->Clear();
  if (const TCorraHooks hooks = CorraHooks(); hooks.OnServerDisconnect)
    hooks.OnServerDisconnect(*this);
}

bool TCorraServer::OnReceive(std::uint8_t* Data, std::uint32_t Len, bool Owned) {
  TCorraMsg msg;
  if (!msg.Load(Data, Len, Owned)) return false;
  Log(CorraServiceLevel(msg), "recd: " + msg.ToString());
  try {
    Dispatch(msg);
  } catch (const std::exception& e) {
    OnError(e, Format("OnReceive: 0x%.4x", msg.Code()));
  }
  return true;
}

void TCorraServer::Dispatch(TCorraMsg& Msg) {
  switch (Msg.Code()) {
    case crrNopQuery:
      Msg.Create(crrNopReply);
      Send(Msg);
      return;
    case crrRegisterQuery:
      ReceiveRegisterQuery(Msg);
      return;
    case crrWhoisQuery:
      CorraBuildWhoisReply(Msg);
      Send(Msg);
      return;
    default:
      break;
  }
  if (fAsyncMsgHandler && fAsyncMsgHandler->Put(std::move(Msg))) return;
  if (const TCorraMsgHandler handler = GetMsgHandler()) (void)handler(Msg, *this);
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
  TCorraMsgHandler handler;
  if (fMsgHandlerFactory) handler = fMsgHandlerFactory(*this, AppId);
  const bool found = static_cast<bool>(handler);
  SetMsgHandler(std::move(handler));
  const std::string name = HQardoAId(AppId).ToString();
  Log(llRelease, found ? "msghandler=" + name : name + " unsupported");
  return found;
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
  for (TCorraServer* link : module.registry) {
    if (AppId != -1 && link->GetAppId() != AppId) continue;
    if (!Callback(*link)) return;
  }
}

}  // namespace qardoa
