// The request handler of one client link: created when the link connects, handed every
// message the link receives, told when the link goes.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/types/link_info.h"

namespace qardoa::krn {

// pending: client request server
// Records what it is handed; no thread and no database module yet.
class TCorraNetServerMsgHandler {
 public:
  struct TReceived {
    std::vector<std::uint8_t> Bytes;
    std::uint64_t Link = 0;
  };
  struct TDisconnect {
    std::int16_t appType = 0;
    std::string HostName;
    std::string operatorName;
  };

  explicit TCorraNetServerMsgHandler(std::uint64_t ALink) : fLink(ALink) {}

  // Copies the message; the caller's buffer is free again on return.
  void AddMsg2(const std::uint8_t* Buffer, std::int32_t Length, std::uint64_t ALink);
  void OnConnect();
  void OnDisconnect(std::int16_t appType, const std::string& HostName,
                    const std::string& operatorName);
  // The database module's off-line flag, and the request to end the thread.
  void SetModuleOffline();
  void Terminate();
  void SetEnableExecWoDBConnect(bool Value);

  std::uint64_t link() const;
  void SetLink(std::uint64_t Value);

  std::vector<TReceived> Received() const;
  std::int32_t ConnectCount() const;
  std::vector<TDisconnect> Disconnects() const;
  bool ModuleOffline() const;
  bool Terminated() const;
  bool ExecWoDBConnect() const;

 private:
  mutable std::mutex fLock;
  std::uint64_t fLink;
  std::vector<TReceived> fReceived;
  std::int32_t fConnects = 0;
  std::vector<TDisconnect> fDisconnects;
  bool fModuleOffline = false;
  bool fTerminated = false;
  bool fExecWoDBConnect = false;
};

// pending: client request server
// A new handler for the link of Rec; the handlers live until ClearCorraNetServerMsgHandlers.
TCorraNetServerMsgHandler* InitCorraNetServerMsgHandler3(const TLinkInfo& Rec);
void ClearCorraNetServerMsgHandlers();

// pending: client request server
// Where AddMsg2 hands a message instead of keeping it (a load driver answers there); none
// by default.
using TServerMsgSink = std::function<void(TCorraNetServerMsgHandler& Handler,
                                          const std::uint8_t* Buffer, std::int32_t Length,
                                          std::uint64_t Link)>;
void SetServerMsgSink(TServerMsgSink Sink);

// The handler stored in a registry record's Handler field.
inline TCorraNetServerMsgHandler* HandlerOf(std::uint64_t Field) noexcept {
  return reinterpret_cast<TCorraNetServerMsgHandler*>(static_cast<std::uintptr_t>(Field));
}
inline std::uint64_t HandlerField(TCorraNetServerMsgHandler* Handler) noexcept {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Handler));
}

}  // namespace qardoa::krn
