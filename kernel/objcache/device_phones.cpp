#include "kernel/objcache/device_phones.h"

#include <algorithm>

namespace qardoa::krn {

// pending: device phone index
bool TDevPhoneIndex::krnDevPhone_DelRecsByDevId(std::int32_t aDevId) {
  const std::lock_guard lock(fKrnDevPhoneSyncro);
  return DeleteLocked(aDevId, false, pntPhoneSIM);
}

bool TDevPhoneIndex::krnDevPhone_Clear() {
  const std::lock_guard lock(fKrnDevPhoneSyncro);
  const bool had = !fRecs.empty();
  fRecs.clear();
  return had;
}

bool TDevPhoneIndex::krnDevPhone_AddRec(std::int32_t aDevId, const std::string& aNumber, TKrnPhoneNumType aType) {
  const std::lock_guard lock(fKrnDevPhoneSyncro);
  return AddLocked(aDevId, aNumber, aType);
}

bool TDevPhoneIndex::krnDevPhone_AddRecs(std::int32_t aDevId, const std::string& aNumbers, TKrnPhoneNumType aType) {
  const std::lock_guard lock(fKrnDevPhoneSyncro);
  bool given = false;
  bool all = true;
  std::size_t from = 0;
  for (std::size_t comma = aNumbers.find(','); comma != std::string::npos; comma = aNumbers.find(',', from)) {
    const std::string piece = aNumbers.substr(from, comma - from);
    from = comma + 1;
    if (piece.size() < 6) continue;
    given = true;
    all = AddLocked(aDevId, piece, aType) && all;
  }
  return given && all;
}

bool TDevPhoneIndex::krnDevPhone_DelRecsByDevIdAndType(std::int32_t aDevId, TKrnPhoneNumType aType) {
  const std::lock_guard lock(fKrnDevPhoneSyncro);
  return DeleteLocked(aDevId, true, aType);
}

std::int32_t TDevPhoneIndex::krnDevPhone_GetDevIdbyNumber(const std::string& aNumber) {
  const std::lock_guard lock(fKrnDevPhoneSyncro);
  const auto found = std::find_if(fRecs.begin(), fRecs.end(),
                                  [&](const TDevPhoneRec& R) { return R.Number == aNumber; });
  return found == fRecs.end() ? -1 : found->DevId;
}

bool TDevPhoneIndex::AddLocked(std::int32_t aDevId, const std::string& aNumber, TKrnPhoneNumType aType) {
  // A number belongs to one device: a new owner replaces the old one.
  std::erase_if(fRecs, [&](const TDevPhoneRec& R) { return R.Number == aNumber; });
  fRecs.push_back({aDevId, aNumber, aType});
  return true;
}

bool TDevPhoneIndex::DeleteLocked(std::int32_t aDevId, bool aUseType, TKrnPhoneNumType aType) {
  return std::erase_if(fRecs, [&](const TDevPhoneRec& R) {
           return R.DevId == aDevId && (!aUseType || R.Type == aType);
         }) > 0;
}

}  // namespace qardoa::krn
