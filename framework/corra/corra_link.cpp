#include "framework/corra/corra_link.h"

#include "framework/base/format.h"
#include "framework/corra/corra_link_text.h"
#include "framework/system/qardoa_app.h"

namespace qardoa {

template <class TTransport>
void TCorraLink<TTransport>::Log(TLogLevel Level, std::string_view Text) const {
  CorraLinkLog(fTag, this->Handle(), Level, Text);
}

template <class TTransport>
ICorraAssbuffer& TCorraLink<TTransport>::Assbuffer() {
  return *fAssbuffer;
}

template <class TTransport>
TCorraMsgHandler TCorraLink<TTransport>::GetMsgHandler() {
  std::lock_guard guard(fHandlerSync);
  return fMsgHandler;
}

template <class TTransport>
void TCorraLink<TTransport>::SetMsgHandler(TCorraMsgHandler Handler) {
  std::lock_guard guard(fHandlerSync);
  fMsgHandler = std::move(Handler);
}

template <class TTransport>
bool TCorraLink<TTransport>::Send(TCorraMsg& AMsg) {
  const bool sent = AMsg.Send(static_cast<ILink&>(*this));
  if (sent) Log(CorraServiceLevel(AMsg), Format("send: %s %s", AMsg.ToString(), AMsg.Descr()));
  return sent;
}

template <class TTransport>
std::string TCorraLink<TTransport>::Info() {
  const TDateTime connected = this->ConnectTimestamp();
  return Format("%s (%s/%s)", this->RemoteAddr(), CorraConnectTimeText(connected),
                CorraConnectedForText(connected));
}

template <class TTransport>
std::string TCorraLink<TTransport>::ToPrettyString() {
  const HQardoAId app(GetAppId());
  std::string title = app.Title();
  if (title.empty() && app.fValue > 0) title = app.ToString();
  if (!title.empty()) return Format("[%x] %s - %s", this->Handle(), this->RemoteAddr(), title);
  return Format("[%x] %s", this->Handle(), this->RemoteAddr());
}

template <class TTransport>
void TCorraLink<TTransport>::OnError(const std::exception& E, const std::string& Where) {
  try {
    if (TLog* log = TLog::Current()) log->Err(&E, Format("%s[%x]", fTag, this->Handle()), Where);
  } catch (...) {  // OnError must not raise
  }
}

template <class TTransport>
void TCorraLink<TTransport>::CreateQueue() {
  if (fAsync) fAsyncMsgHandler = TThread::Create<TAsyncCorraMsgHandler>(*this, *this);
  const std::uint64_t handle = this->Handle();
  const std::string_view tag = fTag;
  fAssbuffer =
      std::make_unique<TCorraAssbuffer>([tag, handle](const std::string& Text, TLogLevel Level) {
        CorraLinkLog(tag, handle, Level, "assbuffer | " + Text);
      });
}

template <class TTransport>
void TCorraLink<TTransport>::ReleaseQueue() {
  Unregister();
  // After the registry lock: the queue thread may be waiting for it.
  CorraReleaseQueue(fAsyncMsgHandler);
  fAssbuffer.reset();
}

template <class TTransport>
void TCorraLink<TTransport>::OnDisconnect() {
  Log(llRelease, "disconnected");
  Unregister();
  SetMsgHandler(nullptr);
  ForgetPeer();
  fAssbuffer->Clear();
  NotifyDisconnect();
}

template <class TTransport>
bool TCorraLink<TTransport>::OnReceive(std::uint8_t* Data, std::uint32_t Len, bool Owned) {
  TCorraMsg msg;
  if (!msg.Load(Data, Len, Owned)) return false;
  Log(CorraServiceLevel(msg), "recd: " + msg.ToString());
  try {
    Dispatch(msg);
  } catch (const std::exception& e) {
    OnError(e, Format("OnReceive: 0x%.4x", msg.Code()));
  }
  // Whatever no queue or handler took is released here.
  return true;
}

template <class TTransport>
void TCorraLink<TTransport>::Dispatch(TCorraMsg& Msg) {
  if (DispatchOwn(Msg)) return;
  if (Msg.Code() == crrWhoisQuery) {
    CorraBuildWhoisReply(Msg);
    Send(Msg);
    return;
  }
  if (fAsyncMsgHandler && fAsyncMsgHandler->Put(std::move(Msg))) return;
  if (const TCorraMsgHandler handler = GetMsgHandler()) (void)handler(Msg, *this);
}

template <class TTransport>
bool TCorraLink<TTransport>::InstallMsgHandler(std::int16_t AppId,
                                               std::string_view RefusedSuffix) {
  TCorraMsgHandler handler;
  if (fMsgHandlerFactory) handler = fMsgHandlerFactory(*this, AppId);
  const bool found = static_cast<bool>(handler);
  SetMsgHandler(std::move(handler));
  const std::string name = HQardoAId(AppId).ToString();
  Log(llRelease, found ? "msghandler=" + name : name + std::string(RefusedSuffix));
  return found;
}

template class TCorraLink<ACorraClient>;
template class TCorraLink<ACorraServer>;

}  // namespace qardoa
