#include "kernel/custcache/person_cache.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "framework/base/format.h"
#include "framework/text/utf8_chars.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/types/krn_ulog.h"

namespace qardoa::krn {

std::atomic<TkrnPersonsCache*> kpersons{nullptr};

namespace {

constexpr std::int32_t kPersonRecSize = sizeof(TKrnPersonInfo);
constexpr std::size_t kSurnameTrimChars = 64;

std::unique_ptr<TkrnPersonsCache>& OwnedPersonsCache() {
  static std::unique_ptr<TkrnPersonsCache> owned;
  return owned;
}

void PersLog(const std::string& Text) { ULog::TLog::saveToFile("logXoKey", Text, ULog::wmLog, true); }

const char* PersBoolText(bool Value) { return Value ? "True" : "False"; }

std::int32_t PersCmpId(const void* Element, const void* Key) {
  const std::int32_t a = static_cast<const TKrnPersonInfo*>(Element)->Id_Person;
  const std::int32_t b = static_cast<const TKrnPersonInfo*>(Key)->Id_Person;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Runs Fn; an exception is logged under Place and Empty answered.
template <class T, class F>
T PersGuarded(const char* Place, T Empty, F&& Fn) noexcept {
  try {
    return Fn();
  } catch (const std::exception& e) {
    KrnLogError(Place, e.what());
  } catch (...) {
    KrnLogError(Place, "unknown exception");
  }
  return Empty;
}

std::string PersFirstChars(const std::string& Text, std::size_t Count) {
  const std::u32string chars = Utf8ToChars(Text);
  return chars.size() <= Count ? Text : CharsToUtf8(std::u32string_view(chars).substr(0, Count));
}

}  // namespace

TkrnPersonsCache::TkrnPersonsCache(std::int32_t InitialCapacity)
    : fTable(static_cast<std::size_t>(InitialCapacity > 0 ? InitialCapacity : 0)) {}

TkrnPersonsCache::~TkrnPersonsCache() {
  const std::lock_guard guard(fCs);
  fTable.clear();
}

std::int32_t TkrnPersonsCache::Count() {
  const std::lock_guard guard(fCs);
  return fCount;
}

std::int32_t TkrnPersonsCache::Capacity() {
  const std::lock_guard guard(fCs);
  return static_cast<std::int32_t>(fTable.size());
}

std::int32_t TkrnPersonsCache::FindIdx(std::int64_t id) const noexcept {
  std::int32_t lo = 0;
  std::int32_t hi = fCount - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const std::int64_t at = fTable[static_cast<std::size_t>(mid)].Id_Person;
    if (at == id) return mid;
    if (id < at) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

void TkrnPersonsCache::GrowTo(std::int32_t Needed) {
  while (static_cast<std::int32_t>(fTable.size()) < Needed) {
    fTable.resize(fTable.size() + kPersonsGrowStep, TKrnPersonInfo{});
  }
}

void TkrnPersonsCache::StoreOrdered(const TKrnPersonInfo& Person) {
  GrowTo(fCount + 1);
  if (fCount == 0 || Person.Id_Person > fTable[static_cast<std::size_t>(fCount - 1)].Id_Person) {
    fTable[static_cast<std::size_t>(fCount)] = Person;
    ++fCount;
    return;
  }
  SortedArrayInsert(kPersonRecSize, fCount, static_cast<std::int32_t>(fTable.size()), PersCmpId,
                    fTable.data(), &Person);
}

bool TkrnPersonsCache::AddPerson(const TKrnPersonInfo& Person) {
  const std::lock_guard guard(fCs);
  const bool stored = PersGuarded("TkrnPersonsCache.AddPerson", false, [&] {
    const std::int32_t idx = FindIdx(Person.Id_Person);
    if (idx >= 0) {
      PersLog(Format("Нашли ХО, обновляем id(нашли)=%d, id(передали)=%d",
                     fTable[static_cast<std::size_t>(idx)].Id_Person, Person.Id_Person));
      fTable[static_cast<std::size_t>(idx)] = Person;
      return true;
    }
    PersLog(Format("Не нашли ХО, добавляем id=%d, кол-во: %d", Person.Id_Person, fCount));
    StoreOrdered(Person);
    return true;
  });
  ++fTableVersion;
  return stored;
}

bool TkrnPersonsCache::AddPerson2(const TKrnPersonInfo& Person, bool SearchPerson) {
  const std::lock_guard guard(fCs);
  const bool stored = PersGuarded("TkrnPersonsCache.AddPerson2", false, [&] {
    PersLog(Format("Добавление ХО c id=%d, SearchPerson = %s", Person.Id_Person, PersBoolText(SearchPerson)));
    const std::int32_t idx = SearchPerson ? FindIdx(Person.Id_Person) : -1;
    if (idx >= 0) {
      PersLog(Format("Нашли ХО, обновляем id(нашли)=%d id(передали)", fTable[static_cast<std::size_t>(idx)].Id_Person));
      fTable[static_cast<std::size_t>(idx)] = Person;
      return true;
    }
    PersLog(Format("Добавляем id=%d, кол-во: %d", Person.Id_Person, fCount));
    StoreOrdered(Person);
    return true;
  });
  ++fTableVersion;
  return stored;
}

bool TkrnPersonsCache::AddPerson3(const TKrnPersonInfo& Person) {
  const std::lock_guard guard(fCs);
  const bool stored = PersGuarded("TkrnPersonsCache.AddPerson3", false, [&] {
    if (fCount + 2 >= static_cast<std::int32_t>(fTable.size())) {
      fTable.resize(fTable.size() + kPersonsGrowStep, TKrnPersonInfo{});
    }
    return SortedArrayInsert(kPersonRecSize, fCount, static_cast<std::int32_t>(fTable.size()), PersCmpId,
                             fTable.data(), &Person) >= 0;
  });
  ++fTableVersion;
  return stored;
}

bool TkrnPersonsCache::DelPerson(std::int32_t PersonId, bool sweepon) {
  bool found = false;
  {
    const std::lock_guard guard(fCs);
    found = PersGuarded("TkrnPersonsCache.DelPerson", false, [&] {
      const std::int32_t idx = FindIdx(PersonId);
      const char* sweepText = sweepon ? "-1" : "0";
      if (idx < 0) {
        PersLog(Format("Не нашли ХО для удаления Id=%d, sweepon = %s", PersonId, sweepText));
        return false;
      }
      PersLog(Format("Нашли ХО для удаления Id=%d, sweepon = %s", PersonId, sweepText));
      fTable[static_cast<std::size_t>(idx)].IsDeleted = true;
      ++fTableVersion;
      return true;
    });
  }
  if (found && sweepon) Sweep();
  return found;
}

void TkrnPersonsCache::SweepMarked(bool WriteLog) {
  std::int32_t kept = 0;
  const std::int32_t count = fCount;
  for (std::int32_t i = 0; i < count; ++i) {
    const TKrnPersonInfo& rec = fTable[static_cast<std::size_t>(i)];
    if (rec.IsDeleted) {
      // The slot it had and the count before it goes, as a removal one by one would see them.
      if (WriteLog) {
        PersLog(Format("Чистим кэш i=%d, idXo=%d, count=%d ", kept, rec.Id_Person, fCount));
      }
      --fCount;
      continue;
    }
    if (kept != i) fTable[static_cast<std::size_t>(kept)] = rec;
    ++kept;
  }
}

void TkrnPersonsCache::Sweep() {
  const std::lock_guard guard(fCs);
  PersGuarded("TkrnPersonsCache.Sweep", false, [&] {
    SweepMarked(true);
    return true;
  });
}

void TkrnPersonsCache::SweepALL() {
  const std::lock_guard guard(fCs);
  PersGuarded("TkrnPersonsCache.SweepALL", false, [&] {
    SweepMarked(false);
    return true;
  });
}

void TkrnPersonsCache::SortById() {
  const std::lock_guard guard(fCs);
  PersGuarded("TkrnPersonsCache.SortById", false, [&] {
    std::sort(fTable.begin(), fTable.begin() + fCount,
              [](const TKrnPersonInfo& A, const TKrnPersonInfo& B) { return A.Id_Person < B.Id_Person; });
    KrnLogInfo("Сортировка Persons завершена");
    return true;
  });
}

bool TkrnPersonsCache::ClearAll() {
  const std::lock_guard guard(fCs);
  fCount = 0;
  fTableVersion = 0;
  return true;
}

bool TkrnPersonsCache::AddKeyToPerson(std::int32_t PersonId, const TKrnPersonKey& key) {
  const std::lock_guard guard(fCs);
  const bool stored = PersGuarded("TkrnPersonsCache.AddKeyToPerson", false, [&] {
    const std::int32_t idx = FindIdx(PersonId);
    if (idx < 0) return false;
    TKrnPersonInfo& person = fTable[static_cast<std::size_t>(idx)];
    PersLog(Format("Нашли ХО, обновляем у него ключ id(нашли)=%d, id(передали)=%d, idKey=%d",
                   person.Id_Person, PersonId, key.Id_Key));
    const std::int32_t used = std::clamp(person.keyscount, 0, static_cast<std::int32_t>(kPersonKeySlots));
    for (std::int32_t k = 0; k < used; ++k) {
      if (person.keys[static_cast<std::size_t>(k)].Id_Key == key.Id_Key) {
        person.keys[static_cast<std::size_t>(k)] = key;
        return true;
      }
    }
    if (used >= static_cast<std::int32_t>(kPersonKeySlots)) return false;
    person.keys[static_cast<std::size_t>(used)] = key;
    person.keyscount = used + 1;
    return true;
  });
  ++fTableVersion;
  return stored;
}

bool TkrnPersonsCache::DelKeyFromPerson(std::int32_t PersonId, std::int32_t Id_Key) {
  const std::lock_guard guard(fCs);
  const bool removed = PersGuarded("TkrnPersonsCache.DelKeyFromPerson", false, [&] {
    const std::int32_t idx = FindIdx(PersonId);
    if (idx < 0) {
      PersLog(Format("Не нашли ХО для удаления ключа, idKey=%d, idXo=%d", Id_Key, PersonId));
      return false;
    }
    PersLog(Format("Удаление ключа у ХО, idKey=%d, idXo=%d", Id_Key, PersonId));
    TKrnPersonInfo& person = fTable[static_cast<std::size_t>(idx)];
    const std::int32_t used = std::clamp(person.keyscount, 0, static_cast<std::int32_t>(kPersonKeySlots));
    for (std::int32_t k = 0; k < used; ++k) {
      if (person.keys[static_cast<std::size_t>(k)].Id_Key != Id_Key) continue;
      for (std::size_t m = static_cast<std::size_t>(k); m + 1 < kPersonKeySlots; ++m) person.keys[m] = person.keys[m + 1];
      person.keyscount = used - 1;
      return true;
    }
    return false;
  });
  ++fTableVersion;
  return removed;
}

void TkrnPersonsCache::ProcessPerson(const std::function<void(TKrnPersonInfo*)>& proc, std::int32_t idPerson) {
  const std::lock_guard guard(fCs);
  PersGuarded("TkrnPersonsCache.ProcessPerson", false, [&] {
    if (!proc) return false;
    if (idPerson > 0) {
      const std::int32_t idx = FindIdx(idPerson);
      if (idx >= 0) proc(&fTable[static_cast<std::size_t>(idx)]);
      return true;
    }
    for (std::int32_t i = 0; i < fCount; ++i) proc(&fTable[static_cast<std::size_t>(i)]);
    return true;
  });
}

TKrnPersonInfo* TkrnPersonsCache::Get_PersonByPin(std::int64_t pin, std::int32_t& Key_idx) {
  Key_idx = -1;
  const std::lock_guard guard(fCs);
  return PersGuarded("TkrnPersonsCache.Get_PersonByPin", static_cast<TKrnPersonInfo*>(nullptr),
                     [&]() -> TKrnPersonInfo* {
    for (std::int32_t i = 0; i < fCount; ++i) {
      TKrnPersonInfo& person = fTable[static_cast<std::size_t>(i)];
      const std::int32_t used = std::clamp(person.keyscount, 0, static_cast<std::int32_t>(kPersonKeySlots));
      for (std::int32_t k = 0; k < used; ++k) {
        if (person.keys[static_cast<std::size_t>(k)].PIN != pin) continue;
        Key_idx = k;
        return &person;
      }
    }
    return nullptr;
  });
}

TKrnPersonInfo* TkrnPersonsCache::Get_PersonById(std::int64_t id) {
  const std::int32_t idx = FindIdx(id);
  return idx < 0 ? nullptr : &fTable[static_cast<std::size_t>(idx)];
}

TKrnPersonInfo* TkrnPersonsCache::Get_PersonByIdSafe(std::int64_t id) {
  const std::lock_guard guard(fCs);
  return Get_PersonById(id);
}

Tabc TkrnPersonsCache::Get_PersonsIds() {
  const std::lock_guard guard(fCs);
  return PersGuarded("TkrnPersonsCache.Get_PersonsIds", Tabc(), [&] {
    Tabc ids;
    ids.reserve(static_cast<std::size_t>(fCount));
    for (std::int32_t i = 0; i < fCount; ++i) ids.push_back(fTable[static_cast<std::size_t>(i)].Id_Person);
    return ids;
  });
}

Tabc TkrnPersonsCache::Get_PersonsIdsJobID(std::int32_t JobID) {
  const std::lock_guard guard(fCs);
  return PersGuarded("TkrnPersonsCache.Get_PersonsIdsJobID", Tabc(), [&] {
    Tabc ids;
    for (std::int32_t i = 0; i < fCount; ++i) {
      if (fTable[static_cast<std::size_t>(i)].JOB == JobID) ids.push_back(fTable[static_cast<std::size_t>(i)].Id_Person);
    }
    return ids;
  });
}

std::string TkrnPersonsCache::Get_PersonFIO(std::int64_t id) {
  const std::lock_guard guard(fCs);
  return PersGuarded("TkrnPersonsCache.Get_PeronFIO", std::string(), [&] {
    const TKrnPersonInfo* person = Get_PersonById(id);
    if (person == nullptr) return std::string();
    std::string text = person->Name3();
    const std::string first = person->Name1();
    const std::string patronymic = person->Name2();
    if (!first.empty()) text += " " + first;
    if (!patronymic.empty()) text += " " + patronymic;
    return text;
  });
}

std::string TkrnPersonsCache::Get_PersonFIO_Thrsafe(std::int64_t id) {
  const std::lock_guard guard(fCs);
  return Get_PersonFIO(id);
}

std::string TkrnPersonsCache::Get_PersonFIO_Short(std::int64_t id) {
  const std::lock_guard guard(fCs);
  return PersGuarded("TkrnPersonsCache.Get_PersonFIO_Short", std::string(), [&] {
    const TKrnPersonInfo* person = Get_PersonById(id);
    if (person == nullptr) return std::string();
    std::string text = person->Name3();
    const std::string first = person->Name1();
    const std::string patronymic = person->Name2();
    if (!first.empty()) text += " " + PersFirstChars(first, 1) + ".";
    if (!patronymic.empty()) text += " " + PersFirstChars(patronymic, 1) + ".";
    return text;
  });
}

std::string TkrnPersonsCache::Get_PersonFIO_Short_Thrsafe(std::int64_t id) {
  const std::lock_guard guard(fCs);
  return Get_PersonFIO_Short(id);
}

std::string TkrnPersonsCache::Get_PersonFamily_Trim(std::int64_t id) {
  const std::lock_guard guard(fCs);
  return PersGuarded("TkrnPersonsCache.Get_PersonFamily_Trim", std::string(), [&] {
    const TKrnPersonInfo* person = Get_PersonById(id);
    return person == nullptr ? std::string() : PersFirstChars(person->Name3(), kSurnameTrimChars);
  });
}

bool TkrnPersonsCache::SaveAllPersons2MS(TKrnMemoryStream& ms) {
  const std::lock_guard guard(fCs);
  return PersGuarded("TkrnPersonsCache.SaveAllPersons2MS", false, [&] {
    ms.Bytes.clear();
    ms.Position = 0;
    if (fCount <= 0) return false;
    const auto size = static_cast<std::size_t>(fCount) * kPersonRecSize;
    ms.Bytes.resize(size);
    std::memcpy(ms.Bytes.data(), fTable.data(), size);
    ms.Position = size;
    return true;
  });
}

bool TkrnPersonsCache::SaveAllPersons2Buf(std::uint8_t*& pbuf, std::int32_t& DataSize) {
  const std::lock_guard guard(fCs);
  return PersGuarded("TkrnPersonsCache.SaveAllPersons2Buf", false, [&] {
    if (pbuf == nullptr) return false;
    DataSize = fCount * kPersonRecSize;
    if (BigBufSize() < DataSize) {
      if (!InitBigBuf(DataSize) || BigBufSize() < DataSize) throw std::runtime_error("Not enough memory!");
      pbuf = BigBuf();
    }
    if (DataSize > 0) std::memcpy(pbuf, fTable.data(), static_cast<std::size_t>(DataSize));
    return true;
  });
}

std::string TkrnPersonsCache::GetMemInfo(std::int64_t& TotalInUse) {
  std::int32_t count = 0;
  {
    const std::lock_guard guard(fCs);
    count = fCount;
    TotalInUse = static_cast<std::int64_t>(fTable.size()) * kPersonRecSize;
  }
  return Format("ХО: %d из %d, всего памяти %d", count, kPersonsAddressable, TotalInUse);
}

void InitKrnPersonsCache(std::int32_t InitialCapacity) {
  try {
    auto& owned = OwnedPersonsCache();
    if (owned) return;
    owned = std::make_unique<TkrnPersonsCache>(InitialCapacity);
    kpersons.store(owned.get());
  } catch (const std::exception& e) {
    KrnLogError("InitKrnPersonsCache", e.what());
  }
}

void DisposeKrnPersonsCache() {
  kpersons.store(nullptr);
  OwnedPersonsCache().reset();
}

}  // namespace qardoa::krn
