#include "kernel/objcache/device_phones.h"

#include <algorithm>
#include <exception>

#include "framework/base/format.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/phone_key_texts.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kPhoneFirstCapacity = 32768;
constexpr std::int32_t kPhoneCapacityStep = 8192;

std::string PhoneNumberOf(const TKrnPhoneNumIdxRec& R) { return R.phNumber.GetValue(); }

bool PhoneLessByDevIdAndType(const TKrnPhoneNumIdxRec& A, const TKrnPhoneNumIdxRec& B) {
  if (A.phDevId != B.phDevId) return A.phDevId < B.phDevId;
  if (A.phType != B.phType) return A.phType < B.phType;
  return PhoneNumberOf(A) < PhoneNumberOf(B);
}

}  // namespace

bool TDevPhoneIndex::GrowIfNeeded() {
  const auto count = static_cast<std::int32_t>(fKrnDevPhoneByDevId.size());
  if (fKrnDevPhoneCapacity > 0 && fArraysMade && fKrnDevPhoneCapacity >= count + 2) return true;
  const std::int32_t capacity =
      fKrnDevPhoneCapacity <= 0 ? kPhoneFirstCapacity : fKrnDevPhoneCapacity + kPhoneCapacityStep;
  fKrnDevPhoneByDevId.reserve(static_cast<std::size_t>(capacity));
  fKrnDevPhoneByPhoneNumber.reserve(static_cast<std::size_t>(capacity));
  fKrnDevPhoneCapacity = capacity;
  fArraysMade = true;
  return true;
}

std::size_t TDevPhoneIndex::FirstOfDevice(std::int32_t aDevId) const {
  return static_cast<std::size_t>(
      std::lower_bound(fKrnDevPhoneByDevId.begin(), fKrnDevPhoneByDevId.end(), aDevId,
                       [](const TRecPtr& R, std::int32_t Id) { return R->phDevId < Id; }) -
      fKrnDevPhoneByDevId.begin());
}

std::int32_t TDevPhoneIndex::FindNumber(const std::string& aNormalised) const {
  const auto it = std::lower_bound(
      fKrnDevPhoneByPhoneNumber.begin(), fKrnDevPhoneByPhoneNumber.end(), aNormalised,
      [](const TKrnPhoneNumIdxRec* R, const std::string& N) { return PhoneNumberOf(*R) < N; });
  if (it == fKrnDevPhoneByPhoneNumber.end() || PhoneNumberOf(**it) != aNormalised) return -1;
  return static_cast<std::int32_t>(it - fKrnDevPhoneByPhoneNumber.begin());
}

void TDevPhoneIndex::EraseFromNumberIndex(const TKrnPhoneNumIdxRec* Rec) {
  const std::int32_t pos = FindNumber(PhoneNumberOf(*Rec));
  if (pos >= 0) fKrnDevPhoneByPhoneNumber.erase(fKrnDevPhoneByPhoneNumber.begin() + pos);
}

bool TDevPhoneIndex::_krnDevPhone_AddRec(std::int32_t aDevId, const std::string& aNumber,
                                         TKrnPhoneNumType aType) {
  try {
    GrowIfNeeded();
    const std::string number = PhoneDigitsTail(aNumber);
    // A text without digits would stand for every such text.
    if (number.empty() || FindNumber(number) >= 0) return false;
    auto rec = std::make_unique<TKrnPhoneNumIdxRec>();
    rec->phDevId = aDevId;
    rec->phNumber.SetValue(number);
    rec->phType = aType;
    TKrnPhoneNumIdxRec* raw = rec.get();
    const auto byNumber = std::lower_bound(
        fKrnDevPhoneByPhoneNumber.begin(), fKrnDevPhoneByPhoneNumber.end(), number,
        [](const TKrnPhoneNumIdxRec* R, const std::string& N) { return PhoneNumberOf(*R) < N; });
    const auto byDev = std::lower_bound(
        fKrnDevPhoneByDevId.begin(), fKrnDevPhoneByDevId.end(), *raw,
        [](const TRecPtr& R, const TKrnPhoneNumIdxRec& K) { return PhoneLessByDevIdAndType(*R, K); });
    fKrnDevPhoneByDevId.insert(byDev, std::move(rec));
    fKrnDevPhoneByPhoneNumber.insert(byNumber, raw);
    return true;
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh._krnDevPhone_AddRec(aDevId=%d, aNumber=%s, aType=%d)", aDevId, aNumber,
                       static_cast<std::int32_t>(aType)),
                e.what());
    return false;
  }
}

std::int32_t TDevPhoneIndex::_krnDevPhone_GetDevIdbyNumber(const std::string& aNumber, std::int32_t& aDevId) {
  aDevId = -1;
  try {
    const std::int32_t pos = FindNumber(PhoneDigitsTail(aNumber));
    if (pos >= 0) aDevId = fKrnDevPhoneByPhoneNumber[static_cast<std::size_t>(pos)]->phDevId;
    return pos;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh._krnDevPhone_GetDevIdbyNumber", e.what());
    return -1;
  }
}

bool TDevPhoneIndex::_krnDevPhone_DelRecByNumber(const std::string& aNumber) {
  try {
    const std::int32_t pos = FindNumber(PhoneDigitsTail(aNumber));
    if (pos < 0) return false;
    TKrnPhoneNumIdxRec* rec = fKrnDevPhoneByPhoneNumber[static_cast<std::size_t>(pos)];
    fKrnDevPhoneByPhoneNumber.erase(fKrnDevPhoneByPhoneNumber.begin() + pos);
    for (std::size_t i = FirstOfDevice(rec->phDevId);
         i < fKrnDevPhoneByDevId.size() && fKrnDevPhoneByDevId[i]->phDevId == rec->phDevId; ++i) {
      if (fKrnDevPhoneByDevId[i].get() != rec) continue;
      fKrnDevPhoneByDevId.erase(fKrnDevPhoneByDevId.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    return true;
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh._krnDevPhone_DelRecByNumber(aNumber=%s)", aNumber), e.what());
    return false;
  }
}

bool TDevPhoneIndex::_krnDevPhone_DelRecsByDevIdAndType(std::int32_t aDevId, bool aUseType,
                                                        TKrnPhoneNumType aType) {
  try {
    bool removed = false;
    std::size_t i = FirstOfDevice(aDevId);
    while (i < fKrnDevPhoneByDevId.size() && fKrnDevPhoneByDevId[i]->phDevId == aDevId) {
      if (aUseType && fKrnDevPhoneByDevId[i]->phType != aType) {
        ++i;
        continue;
      }
      EraseFromNumberIndex(fKrnDevPhoneByDevId[i].get());
      fKrnDevPhoneByDevId.erase(fKrnDevPhoneByDevId.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
    }
    return removed;
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh._krnDevPhone_DelRecsByDevIdAndType(aDevId=%d, aUseType=%d, aType=%d)", aDevId,
                       aUseType ? 1 : 0, static_cast<std::int32_t>(aType)),
                e.what());
    return false;
  }
}

bool TDevPhoneIndex::krnDevPhone_AddRec(std::int32_t aDevId, const std::string& aNumber, TKrnPhoneNumType aType) {
  const SyncWriteGuard guard(fKrnDevPhoneSyncro);
  return _krnDevPhone_AddRec(aDevId, aNumber, aType);
}

bool TDevPhoneIndex::krnDevPhone_AddRecs(std::int32_t aDevId, const std::string& aNumbers, TKrnPhoneNumType aType) {
  const SyncWriteGuard guard(fKrnDevPhoneSyncro);
  bool given = false;
  bool all = true;
  std::size_t from = 0;
  while (from < aNumbers.size()) {
    std::size_t comma = aNumbers.find(',', from);
    if (comma == std::string::npos) comma = aNumbers.size();
    const std::string piece = aNumbers.substr(from, comma - from);
    from = comma + 1;
    if (piece.size() < 6) continue;
    given = true;
    all = _krnDevPhone_AddRec(aDevId, piece, aType) && all;
  }
  return given && all;
}

std::int32_t TDevPhoneIndex::krnDevPhone_GetDevIdbyNumber(const std::string& aNumber) {
  const SyncReadGuard guard(fKrnDevPhoneSyncro);
  std::int32_t devId = -1;
  _krnDevPhone_GetDevIdbyNumber(aNumber, devId);
  return devId;
}

bool TDevPhoneIndex::krnDevPhone_DelRecByNumber(const std::string& aNumber) {
  const SyncWriteGuard guard(fKrnDevPhoneSyncro);
  return _krnDevPhone_DelRecByNumber(aNumber);
}

bool TDevPhoneIndex::krnDevPhone_DelRecsByDevId(std::int32_t aDevId) {
  const SyncWriteGuard guard(fKrnDevPhoneSyncro);
  return _krnDevPhone_DelRecsByDevIdAndType(aDevId, false, pntUnknown);
}

bool TDevPhoneIndex::krnDevPhone_DelRecsByDevIdAndType(std::int32_t aDevId, TKrnPhoneNumType aType) {
  const SyncWriteGuard guard(fKrnDevPhoneSyncro);
  return _krnDevPhone_DelRecsByDevIdAndType(aDevId, true, aType);
}

bool TDevPhoneIndex::krnDevPhone_Clear() {
  try {
    const SyncWriteGuard guard(fKrnDevPhoneSyncro);
    if (!fArraysMade) return false;
    std::vector<TKrnPhoneNumIdxRec*>().swap(fKrnDevPhoneByPhoneNumber);
    std::vector<TRecPtr>().swap(fKrnDevPhoneByDevId);
    fKrnDevPhoneCapacity = 0;
    fArraysMade = false;
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.krnDevPhone_Clear", e.what());
    return false;
  }
}

}  // namespace qardoa::krn
