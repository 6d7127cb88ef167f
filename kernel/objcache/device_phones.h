// The device phone index of the object cache: the phone numbers of each device.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qardoa::krn {

// The kind of a device's phone number.
enum TKrnPhoneNumType : std::int32_t {
  pntPhoneSIM = 1,    // the main phone
  pntPhoneSIM1 = 2,   // the phone of the first SIM card
  pntPhoneSIM2 = 3,   // the phone of the second SIM card
  pntPhoneAddit = 4,  // an additional phone
};

class TDevPhoneIndex {
 public:
  virtual ~TDevPhoneIndex() = default;

  // Removes the device's numbers; true when at least one was removed.
  virtual bool krnDevPhone_DelRecsByDevId(std::int32_t aDevId);
  // Releases the index; false when there was nothing to release.
  virtual bool krnDevPhone_Clear();
  // pending: device phone index
  // Adds one number of the device; true when added.
  virtual bool krnDevPhone_AddRec(std::int32_t aDevId, const std::string& aNumber, TKrnPhoneNumType aType);
  // Adds each comma-terminated number of at least 6 characters; true when at least one
  // was given and all given were added.
  virtual bool krnDevPhone_AddRecs(std::int32_t aDevId, const std::string& aNumbers, TKrnPhoneNumType aType);
  // Removes the device's numbers of one kind; true when at least one was removed.
  virtual bool krnDevPhone_DelRecsByDevIdAndType(std::int32_t aDevId, TKrnPhoneNumType aType);
  // The device of the number; -1 when the number is not stored.
  virtual std::int32_t krnDevPhone_GetDevIdbyNumber(const std::string& aNumber);

 private:
  struct TDevPhoneRec {
    std::int32_t DevId;
    std::string Number;
    TKrnPhoneNumType Type;
  };
  bool AddLocked(std::int32_t aDevId, const std::string& aNumber, TKrnPhoneNumType aType);
  bool DeleteLocked(std::int32_t aDevId, bool aUseType, TKrnPhoneNumType aType);

  std::mutex fKrnDevPhoneSyncro;
  std::vector<TDevPhoneRec> fRecs;
};

}  // namespace qardoa::krn
