#include "kernel/alarms/sms_notify_queue.h"

#include <algorithm>

namespace qardoa::krn {
namespace {

template <class T>
std::int32_t Cmp3(const T& A, const T& B) {
  if (A < B) return -1;
  return B < A ? 1 : 0;
}

bool KeyLess(const TRecNotifyByCust& A, const TRecNotifyByCust& B) { return CompareNotifyByKey(A, B) < 0; }
bool IdLess(const TRecNotifyByCust& A, const TRecNotifyByCust& B) { return CompareNotifyById(A, B) < 0; }

}  // namespace

std::string NormalizePhone(std::string_view Phone) {
  std::string out;
  for (std::size_t i = 0; i < Phone.size(); ++i) {
    const char c = Phone[i];
    if (c >= '0' && c <= '9') out.push_back(c);
    else if (c == '+' && i == 0) out.push_back(c);
  }
  if (out.size() == 11 && out[0] == '8') out = "+7" + out.substr(1);
  return out;
}

std::int32_t CompareNotifyById(const TRecNotifyByCust& A, const TRecNotifyByCust& B) { return Cmp3(A.id, B.id); }

std::int32_t CompareNotifyByDevPhone(const TRecNotifyByCust& A, const TRecNotifyByCust& B) {
  if (const std::int32_t c = Cmp3(A.id_device, B.id_device); c != 0) return c;
  return Cmp3(A.fphone, B.fphone);
}

std::int32_t CompareNotifyByDevPhoneCode(const TRecNotifyByCust& A, const TRecNotifyByCust& B) {
  if (const std::int32_t c = CompareNotifyByDevPhone(A, B); c != 0) return c;
  return Cmp3(A.pmCode, B.pmCode);
}

std::int32_t CompareNotifyByKey(const TRecNotifyByCust& A, const TRecNotifyByCust& B) {
  if (const std::int32_t c = CompareNotifyByDevPhoneCode(A, B); c != 0) return c;
  return Cmp3(A.id, B.id);
}

TNotifyQueue::TNotifyQueue() {
  fById.reserve(static_cast<std::size_t>(fCapacity));
  fByKey.reserve(static_cast<std::size_t>(fKeyCapacity));
}

void TNotifyQueue::Grow() {
  if (Count() + 2 >= fCapacity) {
    fCapacity += kGrowStep;
    fById.reserve(static_cast<std::size_t>(fCapacity));
  }
  if (KeyCount() + 2 >= fKeyCapacity) {
    fKeyCapacity += kGrowStep;
    fByKey.reserve(static_cast<std::size_t>(fKeyCapacity));
  }
}

void TNotifyQueue::Insert(const TRecNotifyByCust& Entry) {
  Grow();
  TRecNotifyByCust stored = Entry;
  stored.firstNotify = 0;
  fById.insert(std::upper_bound(fById.begin(), fById.end(), stored, IdLess), stored);
  fByKey.insert(std::upper_bound(fByKey.begin(), fByKey.end(), stored, KeyLess), std::move(stored));
}

bool TNotifyQueue::Delete(std::uint32_t Id, TRecNotifyByCust* Removed) {
  TRecNotifyByCust probe;
  probe.id = Id;
  const auto at = std::lower_bound(fById.begin(), fById.end(), probe, IdLess);
  if (at == fById.end() || at->id != Id) return false;
  TRecNotifyByCust entry = std::move(*at);
  fById.erase(at);
  const auto key = std::lower_bound(fByKey.begin(), fByKey.end(), entry, KeyLess);
  const bool found = key != fByKey.end() && CompareNotifyByKey(*key, entry) == 0;
  if (found) fByKey.erase(key);
  if (Removed != nullptr) *Removed = std::move(entry);
  return found;
}

std::optional<TRecNotifyByCust> TNotifyQueue::ByIndex(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return std::nullopt;
  return fById[static_cast<std::size_t>(Index)];
}

std::optional<TRecNotifyByCust> TNotifyQueue::ById(std::uint32_t Id) const {
  TRecNotifyByCust probe;
  probe.id = Id;
  const auto at = std::lower_bound(fById.begin(), fById.end(), probe, IdLess);
  if (at == fById.end() || at->id != Id) return std::nullopt;
  return *at;
}

TNotifyArray TNotifyQueue::ByDevPhone(std::int32_t Device, const std::string& Phone) const {
  TRecNotifyByCust probe;
  probe.id_device = Device;
  probe.fphone = Phone;
  const auto range = std::equal_range(fByKey.begin(), fByKey.end(), probe,
                                      [](const TRecNotifyByCust& A, const TRecNotifyByCust& B) {
                                        return CompareNotifyByDevPhone(A, B) < 0;
                                      });
  return TNotifyArray(range.first, range.second);
}

bool TNotifyQueue::Consistent() const {
  if (fById.size() != fByKey.size()) return false;
  if (!std::is_sorted(fById.begin(), fById.end(), IdLess)) return false;
  if (!std::is_sorted(fByKey.begin(), fByKey.end(), KeyLess)) return false;
  std::vector<std::uint32_t> a;
  std::vector<std::uint32_t> b;
  for (const TRecNotifyByCust& e : fById) a.push_back(e.id);
  for (const TRecNotifyByCust& e : fByKey) b.push_back(e.id);
  std::sort(b.begin(), b.end());
  return a == b;
}

void TNotifyQueue::Clear() {
  fById.clear();
  fByKey.clear();
}

}  // namespace qardoa::krn
