// The SMS notification queue: one entry per event and subscribed phone, held twice — in
// arrival order (by id) and by key (device, phone, event code, id) — so that the thread
// finds all entries of one device and phone with one bisection. Both lists grow together
// in steps of 4096 entries once an insertion would leave fewer than two free places. The
// two lists share each entry's additional text; it goes when the entry leaves. Not
// synchronised: the notification thread guards it with its list lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/sender_backwards.h"

namespace qardoa::krn {

// Flags of working copies of entries (never set in the lists themselves).
inline constexpr std::uint16_t kNotifyAbsorbed = 2;
inline constexpr std::uint16_t kNotifyTakenForDelete = 4;
// No measured value.
inline constexpr std::int32_t kNotifyNoValue = -65000;
// Longest phone kept in an entry.
inline constexpr std::size_t kNotifyPhoneMax = 50;

struct TRecNotifyByCust {
  std::uint32_t id = 0;
  std::int32_t id_device = -1;
  std::int32_t pmCode = 0;
  std::string fphone;
  std::int32_t id_cust = -1;
  std::shared_ptr<const std::string> AddInfo_;  // null when empty
  std::int32_t Id_XO = -1;
  std::int32_t XO_Num = -1;
  TDateTime addDT = 0;
  std::uint16_t firstNotify = 0;
  std::int32_t value_ = kNotifyNoValue;
  TSenderBackwards backwards;

  std::string AddInfo() const { return AddInfo_ ? *AddInfo_ : std::string(); }
  bool HasAddInfo() const { return AddInfo_ && !AddInfo_->empty(); }
};

using TNotifyArray = std::vector<TRecNotifyByCust>;

// Digits, and a '+' only as the first character; 11 digits starting with '8' become "+7"
// and the last 10.
std::string NormalizePhone(std::string_view Phone);

// -1, 0 or 1 by the first differing component.
std::int32_t CompareNotifyById(const TRecNotifyByCust& A, const TRecNotifyByCust& B);
std::int32_t CompareNotifyByKey(const TRecNotifyByCust& A, const TRecNotifyByCust& B);
std::int32_t CompareNotifyByDevPhoneCode(const TRecNotifyByCust& A, const TRecNotifyByCust& B);
std::int32_t CompareNotifyByDevPhone(const TRecNotifyByCust& A, const TRecNotifyByCust& B);

class TNotifyQueue {
 public:
  static constexpr std::int32_t kFirstCapacity = 16384;
  static constexpr std::int32_t kGrowStep = 4096;

  TNotifyQueue();

  // Inserts the entry into both lists, growing them first when needed.
  void Insert(const TRecNotifyByCust& Entry);
  // Removes the entry of that id from the id list and then, found by its full key, from the
  // key list; true when both removals succeeded. Removed receives the entry.
  bool Delete(std::uint32_t Id, TRecNotifyByCust* Removed = nullptr);

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fById.size()); }
  std::int32_t Capacity() const noexcept { return fCapacity; }
  std::int32_t KeyCount() const noexcept { return static_cast<std::int32_t>(fByKey.size()); }
  std::int32_t KeyCapacity() const noexcept { return fKeyCapacity; }
  std::optional<TRecNotifyByCust> ByIndex(std::int32_t Index) const;
  std::optional<TRecNotifyByCust> ById(std::uint32_t Id) const;
  // Copies of every entry of the device and phone, in key order.
  TNotifyArray ByDevPhone(std::int32_t Device, const std::string& Phone) const;
  const TNotifyArray& IdList() const noexcept { return fById; }
  const TNotifyArray& KeyList() const noexcept { return fByKey; }
  // Both lists hold the same entries, each in its order.
  bool Consistent() const;
  void Clear();

 private:
  void Grow();

  TNotifyArray fById;
  TNotifyArray fByKey;
  std::int32_t fCapacity = kFirstCapacity;
  std::int32_t fKeyCapacity = kFirstCapacity;
};

}  // namespace qardoa::krn
