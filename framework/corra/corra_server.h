// Server links of a framework program: one TCorraServer for every link that the
// transport accepts on the program's port. A link answers NOP, REGISTER and WHOIS itself,
// chooses its handler by the application code the peer registers with, and hands other
// messages to its queue thread. Connected links are kept for broadcasts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "framework/base/thread_base.h"
#include "framework/corra/corra_assbuffer.h"
#include "framework/corra/corra_async_handler.h"
#include "framework/corra/corra_binding.h"
#include "framework/corra/corra_client.h"
#include "framework/corra/corra_handler.h"

namespace qardoa {

class TCorraServer final : public ACorraServer,
                           public ICorraMsgHandlerProvider,
                           public ICorraMsgSender {
 public:
  // Made by the server factory with ACorra::Create<TCorraServer>(…); owned by the binding.
  TCorraServer(std::uint64_t Handle, TCorraMsgHandlerFactory MsgHandlerFactory, bool Async);

  // ICorraMsgSender
  ICorraAssbuffer& Assbuffer() override;
  using ACorra::Send;
  bool Send(TCorraMsg& AMsg) override;
  std::uint64_t GetHandle() override { return Handle(); }
  // Server links have no name: always empty.
  std::string GetName() override { return fRemoteHost; }
  std::int16_t GetAppId() override { return fRemoteAppId.load(); }
  std::string GetRemoteAddr() override { return RemoteAddr(); }
  std::string Info() override;
  std::string ToString() override;
  std::string ToPrettyString() override;
  // Frees the link (nothing is sent to the transport); the object is dead afterwards
  // (inside a notice, once the notice is over).
  void Disconnect() override { TCorraDeleter{}(this); }

  // ICorraMsgHandlerProvider
  TCorraMsgHandler GetMsgHandler() override;

 protected:
  void OnError(const std::exception& E, const std::string& Where) override;
  bool OnReceive(std::uint8_t* Data, std::uint32_t Len, bool Owned) override;
  void OnDisconnect() override;
  void OnConnect() override;
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void Log(TLogLevel Level, std::string_view Text) const;
  void Dispatch(TCorraMsg& Msg);
  void ReceiveRegisterQuery(TCorraMsg& Msg);
  void SetMsgHandler(TCorraMsgHandler Handler);
  bool SelectMsgHandler(std::int16_t AppId);

  TThreadPtr<TAsyncCorraMsgHandler> fAsyncMsgHandler;
  const TCorraMsgHandlerFactory fMsgHandlerFactory;
  std::mutex fHandlerSync;  // guards fMsgHandler
  TCorraMsgHandler fMsgHandler;
  std::unique_ptr<TCorraAssbuffer> fAssbuffer;
  std::atomic<std::int16_t> fRemoteAppId{0};
  const std::string fRemoteHost;
  const bool fAsync;
};

// Opens the program's server port: every accepted link becomes an asynchronous
// TCorraServer with the program's server factory. False when the transport refuses.
bool CorraServer_Start(std::int32_t Port);
// Calls Callback for every connected server link of AppId (-1: every link) until it
// answers false, holding the registry lock. A callback may Send, not destroy a link.
void CorraServersForEach(const TCorraSenderCallback& Callback, std::int32_t AppId);

}  // namespace qardoa
