// Client links of a framework program: the standing links to the kernel ("!kernel!") and
// to the database manager ("!dbmgr!"), and peer links opened on demand. After every
// connect a link registers with the program's application code and chooses its handler
// by the code the server answers with; it answers WHOIS itself, and the keep-alive task
// sends NOP_QUERY on links that have been silent (7.5 s idle, checked every 5 s).
// Reconnecting is the transport's business: the link object stays through a disconnect.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "framework/base/thread_base.h"
#include "framework/corra/corra_assbuffer.h"
#include "framework/corra/corra_async_handler.h"
#include "framework/corra/corra_binding.h"
#include "framework/corra/corra_handler.h"
#include "framework/corra/corra_link.h"
#include "framework/workers/task_processor.h"

namespace qardoa {

class TConfig;

// A kernel or database-manager link reached a server of another application.
class ECorraClientUnexpectedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ECorraClientUnexpectedException)
  using Exception::Exception;
};

class TCorraClient final : public TCorraLink<ACorraClient> {
 public:
  // Make it with ACorra::Create<TCorraClient>(…): the transport opens the link; a refused
  // link raises ECorraCreateException "Handle=0".
  TCorraClient(std::string Name, std::string Alias, std::string Host, std::int32_t Port,
               TCorraMsgHandlerFactory MsgHandlerFactory, bool Async);

  // ICorraMsgSender
  using ACorra::Send;
  // Sends AMsg (it stays the caller's); a success stamps the link's last send time.
  bool Send(TCorraMsg& AMsg) override;
  std::string GetName() override { return fName; }
  std::string ToString() override;

  const std::string& Alias() const noexcept { return fAlias; }
  const std::string& Host() const noexcept { return fHost; }
  std::int32_t Port() const noexcept { return fPort; }
  // Time of the last successful send; 0 when nothing was sent since the last
  // connect or disconnect.
  TDateTime LastSendDt() const noexcept { return fLastSendDt.load(); }

 protected:
  void OnConnect() override;
  void OnCreate() override;
  void OnDestroy() override;
  bool DispatchOwn(TCorraMsg& Msg) override;
  void Unregister() override;
  void ForgetPeer() override;
  void NotifyDisconnect() override;

 private:
  void ReceiveRegisterReply(TCorraMsg& Msg);

  const std::string fAlias;
  const std::string fName;
  const std::string fHost;
  const std::int32_t fPort;
  std::atomic<TDateTime> fLastSendDt{0};
};

// The keep-alive task: every cycle sends NOP_QUERY on each registered link whose last
// send lies more than the idle time back. Sleeps without limit while no link is
// registered.
class TCorraClientLivener : public ATaskProcessor {
 public:
  TCorraClientLivener();

  // True when a link that last sent at LastSend needs a NOP at Now (never sent: true).
  static bool Idle(TDateTime LastSend, TDateTime Now, std::uint32_t IdleMs);

 protected:
  void OnError(const std::exception& E, const std::string& Method) override;
  bool Task(bool Forced) override;
  std::uint32_t Timeout() override;

 private:
  TCorraMsg msg;
};

// Keep-alive timing: idle time before a NOP and the cycle of the check (7500 and 5000
// ms). Tests shorten them.
void CorraClient_SetLivenerTiming(std::uint32_t IdleMs, std::uint32_t CycleMs);

// Rebuilds the kernel and database-manager links from the configuration (a host that is
// empty, or a port of 0 or less, opens no link). Creation errors propagate.
void CorraClient_Reinit(const TConfig& Config);
// The same from explicit settings.
void CorraClient_Reinit(const std::string& KernelHost, std::int32_t KernelPort,
                        const std::string& DbmgrHost, std::int32_t DbmgrPort);
// Closes the kernel and database-manager links (program stop).
void CorraClient_Close();
// Sends on the kernel link; false without one.
bool CorraClient_KernelSend(TCorraMsg& Msg);
// Opens a peer link with the program's peer factory; none when Name or Host is empty, Port
// is not above 0, or the transport refuses (logged). The caller frees it with Disconnect.
ICorraMsgSender* CorraClient_Connect(const std::string& Name, const std::string& Host,
                                     std::int32_t Port);
// Calls Callback for every registered link of AppId (-1: every link) until it answers
// false, holding the registry lock. A callback may Send, not wait for the registry.
void CorraClientsForEach(const TCorraSenderCallback& Callback, std::int32_t AppId);
// The same for the links whose application is one of AppIds.
void CorraClientsForEachData(const TCorraSenderCallback& Callback,
                             std::span<const std::int16_t> AppIds);

// Factories of the standard links: the kernel's (11) and the database manager's (20);
// any other code raises ECorraClientUnexpectedException "Try to get "<got>", but
// expected: "<wanted>"".
TCorraMsgHandler CorraClient_KernelMsgHandlerFactory(ICorraMsgSender& Sender, std::int16_t AppId);
TCorraMsgHandler CorraClient_DbmgrMsgHandlerFactory(ICorraMsgSender& Sender, std::int16_t AppId);

inline constexpr std::int16_t kCorraDbmgrAppId = 20;

}  // namespace qardoa
