// The binding to corra.so, the messaging transport: link objects found by library
// handle, the library's notices turned into virtual events on them, the version gate
// and the program's server port. The only code of the framework that calls corra.so.
//
// Link objects are made with ACorra::Create<T>(…): the object is complete before it
// enters the registry (OnCreate runs first) and a handle already registered passes to
// the new object, the old one being destroyed. TCorraPtr destroys through Destroy, so
// OnDestroy runs after the object has left the registry and before its destructors.
//
// Every notice is handled under one process-wide re-entrant registry lock on the
// library's notice thread: OnConnect, OnReceive and OnDisconnect run there, one at a
// time across all links; long work belongs in a queue thread. No exception leaves the
// notification callback: a link's own errors go to its OnError ("Send", "EventConnect",
// "EventReceive", "EventDisconnect"), errors without a link (the server factory,
// OnCreate) and errors of OnError itself go to the application log. Objects destroyed
// while a notice runs (a closed server link, a replaced object) are destroyed once the
// registry lock is released, because their destruction may wait for threads that wait
// for that lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/corra/ilink.h"

namespace qardoa {

// A link object was given no library handle: "Handle=0".
class ECorraCreateException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ECorraCreateException)
  using Exception::Exception;
};

// The link information record of corra.so (14 bytes, packed): i32 Size (little-endian,
// set by the caller), the peer's IPv4 address in network byte order at offset 4, its
// port in network byte order at offset 8, the i32 link status at offset 10 (the library
// leaves it as the caller set it).
class TCorraLinkInfo {
 public:
  static constexpr std::size_t kSize = 14;
  static constexpr std::size_t kAddrOffset = 4;
  static constexpr std::size_t kPortOffset = 8;
  static constexpr std::size_t kStatusOffset = 10;

  // Zero-filled with Size set.
  TCorraLinkInfo();
  void* Data() noexcept { return Bytes.data(); }
  // The address with the first octet in the lowest byte (as IPv4ToStr reads it).
  std::uint32_t Address() const noexcept;
  std::uint16_t Port() const noexcept;
  std::int32_t Status() const noexcept;

  std::array<std::uint8_t, kSize> Bytes{};
};

// The remote address text after GetLinkInfo answered Result: "a.b.c.d:port", or
// "<linkinfoerr=%d>" when Result is below 0.
std::string CorraRemoteAddr(std::int32_t Result, const TCorraLinkInfo& Info);

class ACorra;

// Destroys a link object through ACorra::Destroy; on a thread that holds the registry
// lock (inside a notice), once that lock is released.
struct TCorraDeleter {
  void operator()(ACorra* Link) const noexcept;
};

template <class T>
using TCorraPtr = std::unique_ptr<T, TCorraDeleter>;

// A received message handed over with Owned true: the receiver that answers true keeps
// the block and frees it with std::free (adopt it as a TCorraBlock).
struct TCorraBlockFree {
  void operator()(std::uint8_t* Block) const noexcept { std::free(Block); }
};
using TCorraBlock = std::unique_ptr<std::uint8_t, TCorraBlockFree>;

class ACorra : public ILink {
 public:
  // Messages up to this size are picked into a buffer of the drain, without allocation.
  static constexpr std::uint32_t kInlineSize = 64000;

  ACorra(const ACorra&) = delete;
  ACorra& operator=(const ACorra&) = delete;

  // Constructs T, runs OnCreate and registers it under its handle, all under the
  // registry lock; the library's notices for the handle wait until it is registered.
  template <class T, class... A>
  static TCorraPtr<T> Create(A&&... Args);

  // SendMsg on the link: true when the library accepted the bytes.
  bool Send(const void* AData, std::uint32_t ALen) override;

  std::uint64_t Handle() const noexcept { return fHandle; }
  // "a.b.c.d:port" or "<linkinfoerr=%d>" after a connect notice; empty before the first
  // and after a disconnect notice.
  std::string RemoteAddr() const;
  // Local time of the last connect notice; 0 while not connected.
  TDateTime ConnectTimestamp() const;
  bool Online() const noexcept { return fOnline.load(); }

 protected:
  // AHandle 0 raises ECorraCreateException "Handle=0".
  explicit ACorra(std::uint64_t AHandle);
  virtual ~ACorra() = default;

  // Where: "Send", "EventConnect", "EventReceive" or "EventDisconnect". Must not raise.
  virtual void OnError(const std::exception& E, const std::string& Where) = 0;
  // One picked message. Owned: Data is a heap block of exactly Len bytes, which the
  // receiver keeps by answering true. Otherwise the buffer is reused or freed as soon
  // as OnReceive returns.
  virtual bool OnReceive(std::uint8_t* Data, std::uint32_t Len, bool Owned) = 0;
  // After a disconnect notice, once the fields were reset.
  virtual void OnDisconnect() = 0;
  // After a connect notice, once the fields were set.
  virtual void OnConnect() = 0;
  // Before the object enters the registry; no notice reaches it yet.
  virtual void OnCreate() = 0;
  // After the object left the registry; no notice reaches it any more.
  virtual void OnDestroy() = 0;

  // Leaves the registry (waiting for a notice that is using the object), runs OnDestroy
  // (an error of it goes to OnError with "Destroy") and destroys the object; the pointer
  // is dead afterwards.
  void Destroy() noexcept;

 private:
  friend class TCorraRegistry;
  friend struct TCorraDeleter;

  static void CreateRegistered(const std::function<ACorra*()>& Make);
  void Register();
  void HandleConnect();
  void HandleDisconnect();
  void Drain();
  // Hands the exception being handled to OnError.
  void ReportError(const char* Where);

  const std::uint64_t fHandle;
  mutable std::mutex fFieldsLock;  // guards fRemoteAddr and fConnectTimestamp
  std::string fRemoteAddr;
  TDateTime fConnectTimestamp = 0;
  std::atomic<bool> fInmap{false};
  std::atomic<bool> fOnline{false};
};

// A link that this program opens to a server. The library connects in the background
// and reconnects by itself; the object stays registered between its connects.
class ACorraClient : public ACorra {
 public:
  bool Alive() const noexcept { return Handle() != 0; }
  // Destroys the object (release it from its TCorraPtr first); the pointer is dead after.
  void Disconnect() noexcept { Destroy(); }

 protected:
  // Starts the library's client link to Host (ASCII, or text of the process's code
  // page) and Port; a refused link raises ECorraCreateException "Handle=0".
  ACorraClient(const std::string& Host, std::int32_t Port);
  // Stops the library's link.
  ~ACorraClient() override;

 private:
  static std::uint64_t StartLink(const std::string& Host, std::int32_t Port);
};

// A link that the library accepted on this program's server port. Created by the server
// factory and owned by the binding: it is destroyed after its disconnect notice, or by
// Disconnect (nothing is sent to the library then).
class ACorraServer : public ACorra {
 public:
  void Disconnect() noexcept { Destroy(); }

 protected:
  explicit ACorraServer(std::uint64_t Handle) : ACorra(Handle) {}
};

// Makes the server link object for a new link handle (ACorra::Create<T>(Handle)), or
// none to leave the link without an object.
using TCorraServerFactory = std::function<TCorraPtr<ACorraServer>(std::uint64_t Handle)>;

// Opens the program's server port with Factory for its links; false when the library
// refuses. A previous server is forgotten, not stopped.
bool CorraStartServer(std::int32_t Port, TCorraServerFactory Factory);
// The handle of the server opened last (0 when none or refused); its listening address
// comes from the library's GetLinkInfo.
std::uint64_t CorraServerHandle();

// The notification callback installed into corra.so. Always answers 0; never raises.
std::int32_t CorraNotification(std::int32_t Event, std::uint64_t Handle) noexcept;

// The version gate: Version below 0x03000001 raises "corra.so Version: 0x%x. Required:
// 0x%x", unless Args hold the switch "-corraskipver" (any letter case). The module
// registers it as deferred initialisation "Orvex.IO.Corra" with GetDLLVersion and the
// process's arguments.
inline constexpr std::int32_t kCorraRequiredVersion = 0x03000001;
void CorraCheckVersion(std::int32_t Version, const std::vector<std::string>& Args);

template <class T, class... A>
TCorraPtr<T> ACorra::Create(A&&... Args) {
  static_assert(std::is_base_of_v<ACorra, T>);
  TCorraPtr<T> link;
  CreateRegistered([&]() -> ACorra* {
    link.reset(new T(std::forward<A>(Args)...));
    return link.get();
  });
  return link;
}

}  // namespace qardoa
