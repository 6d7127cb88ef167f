// What client and server links have in common, between the transport's link base and the
// two link classes: the handler chosen by the peer's application code, the queue thread,
// the assembly buffer, the receive path and the WHOIS answer. Each side adds its own
// registration, registry and log texts through the hooks below.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/thread_base.h"
#include "framework/corra/corra_assbuffer.h"
#include "framework/corra/corra_async_handler.h"
#include "framework/corra/corra_binding.h"
#include "framework/corra/corra_handler.h"
#include "framework/system/app_log.h"

namespace qardoa {

using TCorraSenderCallback = std::function<bool(ICorraMsgSender& Sender)>;

// TTransport is ACorraClient or ACorraServer.
template <class TTransport>
class TCorraLink : public TTransport, public ICorraMsgHandlerProvider, public ICorraMsgSender {
 public:
  // ICorraMsgSender
  ICorraAssbuffer& Assbuffer() override;
  using TTransport::Send;
  // Sends AMsg (it stays the caller's) and logs it when sent.
  bool Send(TCorraMsg& AMsg) override;
  std::uint64_t GetHandle() override { return this->Handle(); }
  std::int16_t GetAppId() override { return fRemoteAppId.load(); }
  std::string GetRemoteAddr() override { return this->RemoteAddr(); }
  std::string Info() override;
  std::string ToPrettyString() override;
  // Frees the link: the object is dead afterwards (inside a notice, once the notice is
  // over). A server link sends nothing to the transport.
  void Disconnect() override { TCorraDeleter{}(this); }

  // ICorraMsgHandlerProvider
  TCorraMsgHandler GetMsgHandler() override;

 protected:
  // Tag names the link in log lines; it must live as long as the program.
  template <class... A>
  TCorraLink(std::string_view Tag, TCorraMsgHandlerFactory MsgHandlerFactory, bool Async,
             A&&... TransportArgs)
      : TTransport(std::forward<A>(TransportArgs)...),
        fTag(Tag),
        fAsync(Async),
        fMsgHandlerFactory(std::move(MsgHandlerFactory)) {}

  void OnError(const std::exception& E, const std::string& Where) override;
  bool OnReceive(std::uint8_t* Data, std::uint32_t Len, bool Owned) override;
  // Logs, leaves the registry, drops the handler, forgets the peer (ForgetPeer), clears
  // the assembly buffer and tells the program (NotifyDisconnect).
  void OnDisconnect() override;

  // Messages the link answers itself before WHOIS and the queue: true when Msg was taken.
  virtual bool DispatchOwn(TCorraMsg& Msg) = 0;
  // Takes the link out of its side's registry, under the registry lock.
  virtual void Unregister() = 0;
  // What the side forgets of its peer on a disconnect, besides the handler.
  virtual void ForgetPeer() = 0;
  // The program's disconnect hook of the side.
  virtual void NotifyDisconnect() = 0;

  void Log(TLogLevel Level, std::string_view Text) const;
  void SetMsgHandler(TCorraMsgHandler Handler);
  // Makes the handler for AppId with the link's factory and installs it (none when the
  // factory has none); logs "msghandler=<app>", else "<app><RefusedSuffix>".
  bool InstallMsgHandler(std::int16_t AppId, std::string_view RefusedSuffix);
  // OnCreate's part: the queue thread (asynchronous links) and the assembly buffer.
  void CreateQueue();
  // OnDestroy's part: leaves the registry, then frees the queue and the assembly buffer.
  void ReleaseQueue();

  std::atomic<std::int16_t> fRemoteAppId{0};

 private:
  void Dispatch(TCorraMsg& Msg);

  const std::string_view fTag;
  const bool fAsync;
  const TCorraMsgHandlerFactory fMsgHandlerFactory;
  TThreadPtr<TAsyncCorraMsgHandler> fAsyncMsgHandler;
  std::unique_ptr<TCorraAssbuffer> fAssbuffer;
  std::mutex fHandlerSync;  // guards fMsgHandler: set on the notice thread, read on the queue's
  TCorraMsgHandler fMsgHandler;
};

extern template class TCorraLink<ACorraClient>;
extern template class TCorraLink<ACorraServer>;

// Calls Callback for every link of Links of AppId (-1: every link) until it answers false.
// The caller holds the registry lock.
template <class TLink>
void CorraLinksForEach(const std::vector<TLink*>& Links, const TCorraSenderCallback& Callback,
                       std::int32_t AppId) {
  for (TLink* link : Links) {
    if (AppId != -1 && link->GetAppId() != AppId) continue;
    if (!Callback(*link)) return;
  }
}

}  // namespace qardoa
