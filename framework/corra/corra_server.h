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
#include "framework/corra/corra_link.h"

namespace qardoa {

class TCorraServer final : public TCorraLink<ACorraServer> {
 public:
  // Made by the server factory with ACorra::Create<TCorraServer>(…); owned by the binding.
  TCorraServer(std::uint64_t Handle, TCorraMsgHandlerFactory MsgHandlerFactory, bool Async);

  // ICorraMsgSender
  // Server links have no name: always empty.
  std::string GetName() override { return fRemoteHost; }
  std::string ToString() override;

 protected:
  void OnConnect() override;
  void OnCreate() override;
  void OnDestroy() override;
  bool DispatchOwn(TCorraMsg& Msg) override;
  void Unregister() override;
  void ForgetPeer() override;
  void NotifyDisconnect() override;

 private:
  void ReceiveRegisterQuery(TCorraMsg& Msg);
  bool SelectMsgHandler(std::int16_t AppId);

  const std::string fRemoteHost;
};

// Opens the program's server port: every accepted link becomes an asynchronous
// TCorraServer with the program's server factory. False when the transport refuses.
bool CorraServer_Start(std::int32_t Port);
// Calls Callback for every connected server link of AppId (-1: every link) until it
// answers false, holding the registry lock. A callback may Send, not destroy a link.
void CorraServersForEach(const TCorraSenderCallback& Callback, std::int32_t AppId);

}  // namespace qardoa
