#include "kernel/types/link_info.h"

#include <cstring>

#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

// A field of a link record at Offset, as T. The registry's slots are 8-byte aligned, so
// every field below lies on its own alignment there and is read and written atomically;
// a record elsewhere (a caller's own copy) is not shared and takes plain access.
template <class T, std::size_t Offset>
T LoadField(const TLinkInfo& Record) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&Record) + Offset;
  if (reinterpret_cast<std::uintptr_t>(bytes) % alignof(T) == 0)
    return __atomic_load_n(reinterpret_cast<const T*>(bytes), __ATOMIC_RELAXED);
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T, std::size_t Offset>
void StoreField(TLinkInfo& Record, T Value) noexcept {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&Record) + Offset;
  if (reinterpret_cast<std::uintptr_t>(bytes) % alignof(T) == 0)
    return __atomic_store_n(reinterpret_cast<T*>(bytes), Value, __ATOMIC_RELAXED);
  std::memcpy(bytes, &Value, sizeof Value);
}

template <class T, std::size_t Offset>
void AddField(TLinkInfo& Record, T Delta) noexcept {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&Record) + Offset;
  if (reinterpret_cast<std::uintptr_t>(bytes) % alignof(T) == 0) {
    __atomic_fetch_add(reinterpret_cast<T*>(bytes), Delta, __ATOMIC_RELAXED);
    return;
  }
  T value;
  std::memcpy(&value, bytes, sizeof value);
  value = static_cast<T>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(Delta));
  std::memcpy(bytes, &value, sizeof value);
}

// The state lives in the low byte of ConnState (little-endian), so it is one byte wide
// wherever the record lies.
constexpr std::size_t kConnStateByte = offsetof(TLinkInfo, ConnState);

constexpr TCodeText kConStateList[] = {
    {lcsInitial, "Initial"},
    {lcsAppRegistered, "AppRegistered"},
    {lcsUserRegistered, "UserRegistered"},
    {lcsConEstablished, "ConEstablished"},
    {lcsConLost, "ConLost"},
};
constexpr TDenseCodeTable<0, 5> kConStateTexts{kConStateList};

}  // namespace

std::string CorraConStateToStr(std::int32_t State) {
  const std::string_view text = kConStateTexts.Find(static_cast<std::uint32_t>(State));
  if (!text.empty()) return std::string(text);
  return TextWithNumber("Unknown code=", State);
}

std::int32_t TLinkInfo::LoadQuerys() const noexcept {
  return LoadField<std::int32_t, offsetof(TLinkInfo, Querys)>(*this);
}
void TLinkInfo::AddQuerys(std::int32_t Delta) noexcept {
  AddField<std::int32_t, offsetof(TLinkInfo, Querys)>(*this, Delta);
}
std::int32_t TLinkInfo::LoadReplys() const noexcept {
  return LoadField<std::int32_t, offsetof(TLinkInfo, Replys)>(*this);
}
void TLinkInfo::AddReplys(std::int32_t Delta) noexcept {
  AddField<std::int32_t, offsetof(TLinkInfo, Replys)>(*this, Delta);
}
std::int32_t TLinkInfo::LoadOp_Id() const noexcept {
  return LoadField<std::int32_t, offsetof(TLinkInfo, Op_Id)>(*this);
}
void TLinkInfo::StoreOp_Id(std::int32_t Value) noexcept {
  StoreField<std::int32_t, offsetof(TLinkInfo, Op_Id)>(*this, Value);
}
std::int32_t TLinkInfo::LoadMode() const noexcept {
  return LoadField<std::int32_t, offsetof(TLinkInfo, Mode)>(*this);
}
void TLinkInfo::StoreMode(std::int32_t Value) noexcept {
  StoreField<std::int32_t, offsetof(TLinkInfo, Mode)>(*this, Value);
}
std::int16_t TLinkInfo::LoadLockStatus() const noexcept {
  return LoadField<std::int16_t, offsetof(TLinkInfo, LockStatus)>(*this);
}
void TLinkInfo::StoreLockStatus(std::int16_t Value) noexcept {
  StoreField<std::int16_t, offsetof(TLinkInfo, LockStatus)>(*this, Value);
}
bool TLinkInfo::LoadEvEnabled() const noexcept {
  return LoadField<bool, offsetof(TLinkInfo, EvEnabled)>(*this);
}
void TLinkInfo::StoreEvEnabled(bool Value) noexcept {
  StoreField<bool, offsetof(TLinkInfo, EvEnabled)>(*this, Value);
}
bool TLinkInfo::LoadDebugInfoEnabled() const noexcept {
  return LoadField<bool, offsetof(TLinkInfo, DebugInfoEnabled)>(*this);
}
void TLinkInfo::StoreDebugInfoEnabled(bool Value) noexcept {
  StoreField<bool, offsetof(TLinkInfo, DebugInfoEnabled)>(*this, Value);
}
bool TLinkInfo::LoadIsDisconnected() const noexcept {
  return LoadField<bool, offsetof(TLinkInfo, IsDisconnected)>(*this);
}
void TLinkInfo::StoreIsDisconnected(bool Value) noexcept {
  StoreField<bool, offsetof(TLinkInfo, IsDisconnected)>(*this, Value);
}
TCorraConState TLinkInfo::LoadConnState() const noexcept {
  return static_cast<TCorraConState>(LoadField<std::uint8_t, kConnStateByte>(*this));
}
void TLinkInfo::StoreConnState(TCorraConState Value) noexcept {
  StoreField<std::uint8_t, kConnStateByte>(*this, Value);
}

}  // namespace qardoa::krn
