// The device phone index of the object cache: a two-way index between the phone numbers
// of devices (their SIM numbers and additional phones) and the device ids. A number is
// kept as its last ten digits, so "8-495-123-45-67" and "+7 (495) 1234567" are one
// number; each number belongs to at most one device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/types/tracker_records.h"

namespace qardoa::krn {

// The kind of a device's phone number.
enum TKrnPhoneNumType : std::uint8_t {
  pntUnknown = 0,
  pntPhoneSIM = 1,    // the main phone
  pntPhoneSIM1 = 2,   // the phone of the first SIM card
  pntPhoneSIM2 = 3,   // the phone of the second SIM card
  pntPhoneAddit = 4,  // an additional phone
};

#pragma pack(push, 1)
struct TKrnPhoneNumIdxRec {
  std::int32_t phDevId = 0;
  phonenum_t phNumber{};  // the normalised number
  TKrnPhoneNumType phType = pntUnknown;
};
#pragma pack(pop)
static_assert(sizeof(TKrnPhoneNumIdxRec) == 21);

class TDevPhoneIndex {
 public:
  TDevPhoneIndex() = default;
  virtual ~TDevPhoneIndex() = default;
  TDevPhoneIndex(const TDevPhoneIndex&) = delete;
  TDevPhoneIndex& operator=(const TDevPhoneIndex&) = delete;

  // Removes the device's numbers; true when at least one was removed.
  virtual bool krnDevPhone_DelRecsByDevId(std::int32_t aDevId);
  // Frees the index; false when it held no arrays.
  virtual bool krnDevPhone_Clear();
  // Adds one number of the device; false when the number is stored already (for any
  // device and kind).
  bool krnDevPhone_AddRec(std::int32_t aDevId, const std::string& aNumber, TKrnPhoneNumType aType);
  // Adds each comma-terminated number of at least 6 characters; true when at least one
  // was given and all given were added. A last number without its comma is added too.
  bool krnDevPhone_AddRecs(std::int32_t aDevId, const std::string& aNumbers, TKrnPhoneNumType aType);
  // The device of the number; -1 when the number is not stored.
  std::int32_t krnDevPhone_GetDevIdbyNumber(const std::string& aNumber);
  bool krnDevPhone_DelRecByNumber(const std::string& aNumber);
  // Removes the device's numbers of one kind; true when at least one was removed.
  bool krnDevPhone_DelRecsByDevIdAndType(std::int32_t aDevId, TKrnPhoneNumType aType);

  // Slots of each index array and the entries of the two indices, read without the lock.
  std::int32_t krnDevPhone_Capacity() const noexcept { return fKrnDevPhoneCapacity; }
  std::int32_t krnDevPhone_CountByDevId() const noexcept {
    return static_cast<std::int32_t>(fKrnDevPhoneByDevId.size());
  }
  std::int32_t krnDevPhone_CountByNumber() const noexcept {
    return static_cast<std::int32_t>(fKrnDevPhoneByPhoneNumber.size());
  }

  // The unlocked steps, for a caller that holds the lock.
  bool _krnDevPhone_AddRec(std::int32_t aDevId, const std::string& aNumber, TKrnPhoneNumType aType);
  // The position in the number index (-1 when absent); aDevId the device or -1.
  std::int32_t _krnDevPhone_GetDevIdbyNumber(const std::string& aNumber, std::int32_t& aDevId);
  bool _krnDevPhone_DelRecByNumber(const std::string& aNumber);
  bool _krnDevPhone_DelRecsByDevIdAndType(std::int32_t aDevId, bool aUseType, TKrnPhoneNumType aType);

 private:
  using TRecPtr = std::unique_ptr<TKrnPhoneNumIdxRec>;

  bool GrowIfNeeded();
  std::size_t FirstOfDevice(std::int32_t aDevId) const;
  std::int32_t FindNumber(const std::string& aNormalised) const;
  void EraseFromNumberIndex(const TKrnPhoneNumIdxRec* Rec);

  TSyncMREW fKrnDevPhoneSyncro{"fKrnDevPhoneSyncro"};
  // Ordered by device, kind and number; owns the records.
  std::vector<TRecPtr> fKrnDevPhoneByDevId;
  // Ordered by number; points at the records of the first index.
  std::vector<TKrnPhoneNumIdxRec*> fKrnDevPhoneByPhoneNumber;
  std::int32_t fKrnDevPhoneCapacity = 0;
  bool fArraysMade = false;
};

}  // namespace qardoa::krn
