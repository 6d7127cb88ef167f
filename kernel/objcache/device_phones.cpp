#include "kernel/objcache/device_phones.h"

namespace qardoa::krn {

// pending: device phone index
bool TDevPhoneIndex::krnDevPhone_DelRecsByDevId(std::int32_t) { return false; }

// pending: device phone index
bool TDevPhoneIndex::krnDevPhone_Clear() { return false; }

}  // namespace qardoa::krn
