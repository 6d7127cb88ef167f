// The kernel's calls into corra.so, the messaging library: one table of entries, each
// reached through a one-line wrapper of the entry's own name in namespace corra_lib. A
// test swaps one entry (TCorraCallSwap) to make the library answer what it needs, and
// every other call still reaches the real library.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/corra/corra.h"

namespace qardoa::krn {

struct TCorraCalls {
  std::atomic<decltype(&::GetDLLVersion)> GetDLLVersion{&::GetDLLVersion};
  std::atomic<decltype(&::InitDLL)> InitDLL{&::InitDLL};
  std::atomic<decltype(&::SetNotificationFunction)> SetNotificationFunction{
      &::SetNotificationFunction};
  std::atomic<decltype(&::StartServer)> StartServer{&::StartServer};
  std::atomic<decltype(&::StopServer)> StopServer{&::StopServer};
  std::atomic<decltype(&::ServerPickMsg)> ServerPickMsg{&::ServerPickMsg};
  std::atomic<decltype(&::ServerSendMsg)> ServerSendMsg{&::ServerSendMsg};
  std::atomic<decltype(&::ServerKillConnection)> ServerKillConnection{&::ServerKillConnection};
  std::atomic<decltype(&::GetLinkInfo)> GetLinkInfo{&::GetLinkInfo};
  std::atomic<decltype(&::StartClient)> StartClient{&::StartClient};
  std::atomic<decltype(&::StopClient)> StopClient{&::StopClient};
  std::atomic<decltype(&::ClientPickMsg)> ClientPickMsg{&::ClientPickMsg};
  std::atomic<decltype(&::ClientSendMsg)> ClientSendMsg{&::ClientSendMsg};
  std::atomic<decltype(&::EnableLog)> EnableLog{&::EnableLog};
};

// The process's table.
TCorraCalls& KrnCorraCalls() noexcept;

// Puts Replacement into one entry for the object's life and puts the old entry back.
template <class F>
class TCorraCallSwap {
 public:
  TCorraCallSwap(std::atomic<F>& Entry, F Replacement) : fEntry(Entry), fOld(Entry.exchange(Replacement)) {}
  ~TCorraCallSwap() { fEntry.store(fOld); }
  TCorraCallSwap(const TCorraCallSwap&) = delete;
  TCorraCallSwap& operator=(const TCorraCallSwap&) = delete;

 private:
  std::atomic<F>& fEntry;
  F fOld;
};

// Library link-information record as the kernel reads it: a 32-bit size preset to 14, the
// IPv4 address (first octet in the lowest byte) and the port in network byte order.
#pragma pack(push, 1)
struct TCorraLibLinkInfo {
  std::int32_t Size = CORRA_LINK_INFO_SIZE;
  std::uint32_t Address = 0;
  std::uint16_t Port = 0;
  std::uint8_t Reserved[4] = {};
};
#pragma pack(pop)

namespace corra_lib {

inline std::int32_t GetDLLVersion() { return KrnCorraCalls().GetDLLVersion.load()(); }
inline std::int32_t InitDLL() { return KrnCorraCalls().InitDLL.load()(); }
inline std::int32_t SetNotificationFunction(::CorraNotifyFunction Fn) {
  return KrnCorraCalls().SetNotificationFunction.load()(Fn);
}
inline std::uint64_t StartServer(std::int32_t Port, std::int32_t MaxLen) {
  return KrnCorraCalls().StartServer.load()(Port, MaxLen);
}
inline std::int32_t StopServer(std::uint64_t Server) { return KrnCorraCalls().StopServer.load()(Server); }
inline std::int32_t ServerPickMsg(std::uint64_t Link, void* Buffer, std::uint32_t* Length) {
  return KrnCorraCalls().ServerPickMsg.load()(Link, Buffer, Length);
}
inline std::int32_t ServerSendMsg(std::uint64_t Link, const void* Data, std::uint32_t Length) {
  return KrnCorraCalls().ServerSendMsg.load()(Link, Data, Length);
}
inline std::int32_t ServerKillConnection(std::uint64_t Link) {
  return KrnCorraCalls().ServerKillConnection.load()(Link);
}
// The record's size field is preset by the caller.
std::int32_t GetLinkInfo(std::uint64_t Link, TCorraLibLinkInfo& Info);
inline std::uint64_t StartClient(const char* Host, std::int32_t Port, std::int32_t MaxLen) {
  return KrnCorraCalls().StartClient.load()(Host, Port, MaxLen);
}
inline std::int32_t StopClient(std::uint64_t Link) { return KrnCorraCalls().StopClient.load()(Link); }
inline std::int32_t ClientPickMsg(std::uint64_t Link, void* Buffer, std::uint32_t* Length) {
  return KrnCorraCalls().ClientPickMsg.load()(Link, Buffer, Length);
}
inline std::int32_t ClientSendMsg(std::uint64_t Link, const void* Data, std::uint32_t Length) {
  return KrnCorraCalls().ClientSendMsg.load()(Link, Data, Length);
}
inline std::int32_t EnableLog(const char* Name) { return KrnCorraCalls().EnableLog.load()(Name); }

}  // namespace corra_lib
}  // namespace qardoa::krn
