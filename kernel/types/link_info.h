// Records of the kernel's client links: one record per connection the kernel serves as a
// Corra server, the state of that connection, and the authorisation and application
// records exchanged on it. All packed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

// Registration state of a link; one byte in memory, four in TLinkInfo.ConnState.
enum TCorraConState : std::uint8_t {
  lcsInitial,
  lcsAppRegistered,
  lcsUserRegistered,
  lcsConEstablished,
  lcsConLost,
};

// "Initial" … "ConLost"; "Unknown code=<value>" for any other value.
std::string CorraConStateToStr(std::int32_t State);

#pragma pack(push, 1)

// One client link, 650 bytes. The registry keeps its copy in a slot that stays put while
// the link is listed; holders of that copy change the counters and flags below only
// through the Load/Store/Add members, which are atomic on a registry slot.
struct TLinkInfo {
  TShortStr<255> faddress{};  // address text
  std::uint32_t id = 0;  // link number given at connect
  std::int64_t ip = 0;  // peer IPv4 address, first octet in the low byte
  std::int32_t port = 0;  // peer port, network byte order
  std::int16_t appType = 0;  // application code of the client
  std::int16_t LockStatus = 0;
  std::int32_t Op_Id = 0;  // operator logged in on this link
  std::int32_t Querys = 0;  // requests received
  std::int32_t Replys = 0;  // replies sent
  std::int32_t Mode = 0;  // mode bits
  bool EvEnabled = false;  // the client receives events
  bool DebugInfoEnabled = false;  // the client receives debug messages
  bool IsDisconnected = false;  // a send failed; the link is being closed
  TDateTime ConnectTime = 0;
  TShortStr<100> fHostName{};  // peer computer name
  TShortStr<100> foperatorName{};  // operator name
  TShortStr<100> fVersion{};  // client program version
  std::int32_t AppId = 0;  // application instance id
  std::int32_t ConnState = lcsInitial;  // TCorraConState; the high bytes stay zero
  std::int32_t Protocol = 0;  // protocol version in use
  std::array<std::uint8_t, 16> Guid{};
  std::uint64_t link = 0;  // link handle, the registry's sort key
  std::uint64_t Handler = 0;  // the request-handler thread serving the link

  std::string GetHostName() const { return fHostName.Get(); }
  void SetHostName(std::string_view Value) { fHostName.Set(Value); }
  std::string GetoperatorName() const { return foperatorName.Get(); }
  void SetoperatorName(std::string_view Value) { foperatorName.Set(Value); }
  std::string GetVersion() const { return fVersion.Get(); }
  void SetVersion(std::string_view Value) { fVersion.Set(Value); }

  // The same 8 bytes read as signed numbers.
  std::int64_t dummy_link() const noexcept { return static_cast<std::int64_t>(link); }
  std::int64_t dummy_Handler() const noexcept { return static_cast<std::int64_t>(Handler); }

  std::int32_t LoadQuerys() const noexcept;
  void AddQuerys(std::int32_t Delta) noexcept;
  std::int32_t LoadReplys() const noexcept;
  void AddReplys(std::int32_t Delta) noexcept;
  std::int32_t LoadOp_Id() const noexcept;
  void StoreOp_Id(std::int32_t Value) noexcept;
  std::int32_t LoadMode() const noexcept;
  void StoreMode(std::int32_t Value) noexcept;
  std::int16_t LoadLockStatus() const noexcept;
  void StoreLockStatus(std::int16_t Value) noexcept;
  bool LoadEvEnabled() const noexcept;
  void StoreEvEnabled(bool Value) noexcept;
  bool LoadDebugInfoEnabled() const noexcept;
  void StoreDebugInfoEnabled(bool Value) noexcept;
  bool LoadIsDisconnected() const noexcept;
  void StoreIsDisconnected(bool Value) noexcept;
  TCorraConState LoadConnState() const noexcept;
  void StoreConnState(TCorraConState Value) noexcept;
};
static_assert(sizeof(TLinkInfo) == 650);
static_assert(offsetof(TLinkInfo, id) == 256);
static_assert(offsetof(TLinkInfo, ip) == 260);
static_assert(offsetof(TLinkInfo, port) == 268);
static_assert(offsetof(TLinkInfo, appType) == 272);
static_assert(offsetof(TLinkInfo, LockStatus) == 274);
static_assert(offsetof(TLinkInfo, Op_Id) == 276);
static_assert(offsetof(TLinkInfo, Querys) == 280);
static_assert(offsetof(TLinkInfo, Replys) == 284);
static_assert(offsetof(TLinkInfo, Mode) == 288);
static_assert(offsetof(TLinkInfo, EvEnabled) == 292);
static_assert(offsetof(TLinkInfo, DebugInfoEnabled) == 293);
static_assert(offsetof(TLinkInfo, IsDisconnected) == 294);
static_assert(offsetof(TLinkInfo, ConnectTime) == 295);
static_assert(offsetof(TLinkInfo, fHostName) == 303);
static_assert(offsetof(TLinkInfo, foperatorName) == 404);
static_assert(offsetof(TLinkInfo, fVersion) == 505);
static_assert(offsetof(TLinkInfo, AppId) == 606);
static_assert(offsetof(TLinkInfo, ConnState) == 610);
static_assert(offsetof(TLinkInfo, Protocol) == 614);
static_assert(offsetof(TLinkInfo, Guid) == 618);
static_assert(offsetof(TLinkInfo, link) == 634);
static_assert(offsetof(TLinkInfo, Handler) == 642);

// The body of crrSendAutorization and crrSendAutorizationByChange, which the kernel sends
// when it connects to another kernel as a client.
struct TAutorizationInfo {
  std::int32_t ProgId = 0;  // application code of the sender; the kernel sends 11
  TShortStr<64> fUserName{};
  TShortStr<64> fUserPass{};

  std::string GetUserName() const { return fUserName.Get(); }
  void SetUserName(std::string_view Value) { fUserName.Set(Value); }
  std::string GetUserPass() const { return fUserPass.Get(); }
  void SetUserPass(std::string_view Value) { fUserPass.Set(Value); }
};
static_assert(sizeof(TAutorizationInfo) == 134);
static_assert(offsetof(TAutorizationInfo, fUserName) == 4);
static_assert(offsetof(TAutorizationInfo, fUserPass) == 69);

// Further data of a client application.
struct TAddInfoApplication {
  std::uint64_t link = 0;
  TShortStr<100> fVersion{};
  TShortStr<200> fDBPath{};

  std::string GetVersion() const { return fVersion.Get(); }
  void SetVersion(std::string_view Value) { fVersion.Set(Value); }
  std::string GetDBPath() const { return fDBPath.Get(); }
  void SetDBPath(std::string_view Value) { fDBPath.Set(Value); }
};
static_assert(sizeof(TAddInfoApplication) == 310);
static_assert(offsetof(TAddInfoApplication, fVersion) == 8);
static_assert(offsetof(TAddInfoApplication, fDBPath) == 109);

#pragma pack(pop)

template <>
inline constexpr bool kPlainBytesRecord<TAutorizationInfo> = true;
template <>
inline constexpr bool kPlainBytesRecord<TAddInfoApplication> = true;

}  // namespace qardoa::krn
