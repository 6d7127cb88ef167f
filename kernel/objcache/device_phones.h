// The device phone index of the object cache: the phone numbers of each device.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDevPhoneIndex {
 public:
  virtual ~TDevPhoneIndex() = default;

  // Removes the device's numbers; true when at least one was removed.
  virtual bool krnDevPhone_DelRecsByDevId(std::int32_t aDevId);
  // Releases the index; false when there was nothing to release.
  virtual bool krnDevPhone_Clear();
};

}  // namespace qardoa::krn
