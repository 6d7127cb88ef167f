#include "kernel/custcache/tz_cache.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "framework/base/format.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/schedule_action_texts.h"
#include "kernel/globals/sorted_arrays.h"

namespace qardoa::krn {

std::atomic<TkrnTzCache*> krnTzCache{nullptr};

namespace {

std::unique_ptr<TkrnTzCache> gTzCacheOwned;

constexpr TDateTime kTzMinDate = -657434;
constexpr TDateTime kTzMaxDate = 2958465.99999999;

template <class T>
std::int32_t TzCmp3(T a1, T b1, T a2, T b2, T a3, T b3) {
  if (a1 != b1) return a1 < b1 ? -1 : 1;
  if (a2 != b2) return a2 < b2 ? -1 : 1;
  if (a3 != b3) return a3 < b3 ? -1 : 1;
  return 0;
}

std::int32_t TzIntervalCmp(const void* E, const void* K) {
  const auto* a = static_cast<const TKrnTzRec*>(E);
  const auto* b = static_cast<const TKrnTzRec*>(K);
  return TzCmp3<std::int32_t>(a->ID_TZ, b->ID_TZ, a->NUM, b->NUM, 0, 0);
}

// A key reader below 0 matches any reader.
std::int32_t TzZoneCmp(const void* E, const void* K) {
  const auto* a = static_cast<const TAZRec*>(E);
  const auto* b = static_cast<const TAZRec*>(K);
  if (a->Id != b->Id) return a->Id < b->Id ? -1 : 1;
  if (b->ReaderId < 0 || a->ReaderId == b->ReaderId) return 0;
  return a->ReaderId < b->ReaderId ? -1 : 1;
}

// A key zone below 0 matches any zone.
std::int32_t TzReaderCmp(const void* E, const void* K) {
  const auto* a = static_cast<const TAZRec*>(E);
  const auto* b = static_cast<const TAZRec*>(K);
  if (a->ReaderId != b->ReaderId) return a->ReaderId < b->ReaderId ? -1 : 1;
  if (b->Id < 0 || a->Id == b->Id) return 0;
  return a->Id < b->Id ? -1 : 1;
}

std::int32_t TzLevelCmp(const void* E, const void* K) {
  const auto* a = static_cast<const TKrnALRec*>(E);
  const auto* b = static_cast<const TKrnALRec*>(K);
  return TzCmp3<std::int32_t>(a->ID_AL, b->ID_AL, a->ID_AZ, b->ID_AZ, a->ID_TZ, b->ID_TZ);
}

std::int32_t TzLevelAzCmp(const void* E, const void* K) {
  const auto* a = static_cast<const TKrnALRec*>(E);
  const auto* b = static_cast<const TKrnALRec*>(K);
  return TzCmp3<std::int32_t>(a->ID_AZ, b->ID_AZ, a->ID_AL, b->ID_AL, a->ID_TZ, b->ID_TZ);
}

std::int32_t TzLevelIdCmp(const void* E, const void* K) {
  const std::int32_t a = static_cast<const TKrnALRec*>(E)->ID_AL;
  const std::int32_t b = static_cast<const TKrnALRec*>(K)->ID_AL;
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::int32_t TzLevelAzIdCmp(const void* E, const void* K) {
  const std::int32_t a = static_cast<const TKrnALRec*>(E)->ID_AZ;
  const std::int32_t b = static_cast<const TKrnALRec*>(K)->ID_AZ;
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::int32_t TzHolidayCmp(const void* E, const void* K) {
  const TDateTime a = static_cast<const TKrnHolidayRec*>(E)->DT_H;
  const TDateTime b = static_cast<const TKrnHolidayRec*>(K)->DT_H;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The first element equal to Key under Cmp, or -1.
template <class T>
std::int32_t TzFirstOf(const std::vector<T>& Arr, std::int32_t Count, TSortedArrayCompare Cmp, const T& Key) {
  std::int32_t at = SortedArrayFind(sizeof(T), Count, Cmp, Arr.data(), &Key);
  while (at > 0 && Cmp(&Arr[static_cast<std::size_t>(at - 1)], &Key) == 0) --at;
  return at;
}

template <class T>
void TzGrow(std::vector<T>& Arr, std::size_t To) {
  if (Arr.size() < To) Arr.resize(To);
}

}  // namespace

TkrnTzCache::TkrnTzCache(std::int32_t InitialCapacity) {
  KrnGuarded("TkrnTzCache.InitTzIdx", false, [&] {
    krnTzIdx.resize(static_cast<std::size_t>(InitialCapacity > 0 ? InitialCapacity : 0));
    krnAccZones.resize(kAccZonesCapacity);
    krnAZReaderIdx.resize(kAccZonesCapacity);
    krnAccLevels.resize(kAccLevelsStartCapacity);
    krnAccLevelsAZidx.resize(kAccLevelsStartCapacity);
    krnHolidays.resize(kAccLevelsStartCapacity);
    return true;
  });
}

TkrnTzCache::~TkrnTzCache() {
  KrnGuarded("TkrnTzCache.Destroy", false, [&] {
    const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
    krnTzIdx.clear();
    krnAccZones.clear();
    krnAZReaderIdx.clear();
    krnAccLevels.clear();
    krnAccLevelsAZidx.clear();
    krnHolidays.clear();
    return true;
  });
}

std::int32_t TkrnTzCache::Clear() {
  return KrnGuarded("TkrnTzCache.Clear", 0, [&] {
    // Readers walk the table under the read lock; freeing it without the write lock
    // would pull it from under them.
    const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
    std::vector<TKrnTzRec>().swap(krnTzIdx);
    fTzIdxCount.store(0);
    return 1;
  });
}

std::int32_t TkrnTzCache::TzIdxCapacity() {
  const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
  return static_cast<std::int32_t>(krnTzIdx.size());
}

bool TkrnTzCache::AddTZInterval(TKrnTzRec& Tz_) {
  return KrnGuarded("TkrnTzCache.AddTZInterval", false, [&] {
    {
      const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
      const auto capacity = static_cast<std::int32_t>(krnTzIdx.size());
      if (fTzIdxCount.load() + 1 >= capacity) {
        krnTzIdx.resize(static_cast<std::size_t>(capacity == 0 ? 2 * kTzIdxGrowStep : capacity + kTzIdxGrowStep));
      }
    }
    const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
    std::int32_t count = fTzIdxCount.load();
    const std::int32_t at = SortedArrayInsert(sizeof(TKrnTzRec), count, static_cast<std::int32_t>(krnTzIdx.size()),
                                              TzIntervalCmp, krnTzIdx.data(), &Tz_);
    fTzIdxCount.store(count);
    return at >= 0;
  });
}

std::int32_t TkrnTzCache::iiGetIdx_ByTzIdAndNum(std::int32_t ID_TZ, std::int32_t NUM) {
  TKrnTzRec key;
  key.ID_TZ = ID_TZ;
  key.NUM = NUM;
  return SortedArrayFind(sizeof(TKrnTzRec), fTzIdxCount.load(), TzIntervalCmp, krnTzIdx.data(), &key);
}

Tabc TkrnTzCache::NumsOf(std::int32_t ID_TZ) {
  return KrnGuarded("TkrnTzCache.GetTzNumsByIdTz", Tabc{}, [&] {
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    Tabc nums;
    const std::int32_t count = fTzIdxCount.load();
    for (std::int32_t i = 0; i < count; ++i) {
      const TKrnTzRec& r = krnTzIdx[static_cast<std::size_t>(i)];
      if (r.ID_TZ == ID_TZ) nums.push_back(std::int32_t{r.NUM});
    }
    return nums;
  });
}

bool TkrnTzCache::DelTZ(std::int32_t ID_TZ) {
  return KrnGuarded("TkrnTzCache.DelTZ", false, [&] {
    bool removed = false;
    for (const std::int32_t num : NumsOf(ID_TZ)) {
      const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
      const std::int32_t at = iiGetIdx_ByTzIdAndNum(ID_TZ, num);
      if (at < 0) continue;
      std::int32_t count = fTzIdxCount.load();
      if (ArrayDeleteAt(sizeof(TKrnTzRec), at, count, krnTzIdx.data())) removed = true;
      krnTzIdx[static_cast<std::size_t>(count)] = TKrnTzRec{};
      fTzIdxCount.store(count);
    }
    return removed;
  });
}

Tabc TkrnTzCache::Get_TzIntsNums(std::int32_t ID_TZ) { return NumsOf(ID_TZ); }

TKrnTzRec TkrnTzCache::Get_TzInterval(std::int32_t ID_TZ, std::int32_t NUM) {
  return KrnGuarded("TkrnTzCache.Get_TzInterval", TKrnTzRec{}, [&] {
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    const std::int32_t at = iiGetIdx_ByTzIdAndNum(ID_TZ, NUM);
    return at < 0 ? TKrnTzRec{} : krnTzIdx[static_cast<std::size_t>(at)];
  });
}

bool TkrnTzCache::GetHolidayByDTLocked(TDateTime DT_H, std::int16_t& TYPE_H) {
  TKrnHolidayRec key;
  key.DT_H = DT_H;
  const std::int32_t at = SortedArrayFind(sizeof(TKrnHolidayRec), fHolidaysCount.load(), TzHolidayCmp,
                                          krnHolidays.data(), &key);
  if (at < 0) return false;
  TYPE_H = krnHolidays[static_cast<std::size_t>(at)].TYPE_H;
  return true;
}

bool TkrnTzCache::GetHolidayByDT(TDateTime DT_H, std::int16_t& TYPE_H) {
  return KrnGuarded("TkrnTzCache.GetHolidayByDT", false, [&] {
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    return GetHolidayByDTLocked(DT_H, TYPE_H);
  });
}

std::int32_t TkrnTzCache::Get_TzInervalsListByDate(std::int32_t ID_TZ, TDateTime CurrDate, TTimeIntervalList& List) {
  return KrnGuarded("TkrnTzCache.Get_TzInervalsListByDate", 0, [&] {
    List.clear();
    TDateTime day = std::trunc(CurrDate);
    if (CurrDate < kTzMinDate || CurrDate > kTzMaxDate) day = 0;
    for (const std::int32_t num : NumsOf(ID_TZ)) {
      const TKrnTzRec r = Get_TzInterval(ID_TZ, num);
      if (r.ID_TZ <= 0) continue;
      TTimeInterval t;
      std::int16_t type = 0;
      if (GetHolidayByDT(day, type)) t.i_StatusHoliday = type + 1;
      t.i_StartHour = r.STHOUR;
      t.i_EndHour = r.ENDHOUR;
      t.i_StartMinute = r.STMINUTE;
      t.i_EndMinute = r.ENDMINUTE;
      t.i_IsHoliday1 = r.HOLIDAY1 == 1;
      t.i_IsHoliday2 = r.HOLIDAY2 == 1;
      t.i_IsAlwayArmed = r.ID_TZ == AlwaysTimeId.load();
      t.i_IsAlwayDisArm = r.ID_TZ == NeverTimeId.load();
      const std::int32_t days = r.WEEKDAYS;
      t.i_IsSunday = (days & 0x40) != 0;
      t.i_IsMonday = (days & 0x20) != 0;
      t.i_IsTuesday = (days & 0x10) != 0;
      t.i_IsWednesday = (days & 0x08) != 0;
      t.i_IsThursday = (days & 0x04) != 0;
      t.i_IsFriday = (days & 0x02) != 0;
      t.i_IsSaturday = (days & 0x01) != 0;
      List.push_back(t);
    }
    return static_cast<std::int32_t>(List.size());
  });
}

bool TkrnTzCache::Get_AllTzInMS(TKrnMemoryStream& ms) {
  return KrnGuarded("TkrnTzCache.Get_AllTzInMS", false, [&] {
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    const std::size_t bytes = static_cast<std::size_t>(fTzIdxCount.load()) * sizeof(TKrnTzRec);
    if (bytes == 0) return true;
    if (ms.Bytes.size() < ms.Position + bytes) ms.Bytes.resize(ms.Position + bytes);
    std::memcpy(ms.Bytes.data() + ms.Position, krnTzIdx.data(), bytes);
    ms.Position += bytes;
    return true;
  });
}

bool TkrnTzCache::IsOurInterval(TDateTime YourDate, const TTimeInterval& Interval) {
  // An error answers false: an interval that cannot be checked grants nothing.
  return KrnGuarded("TkrnTzCache.xIsOurInterval", false, [&] {
    if (Interval.i_StatusHoliday == 1 && Interval.i_IsHoliday1) return true;
    if (Interval.i_StatusHoliday == 2 && Interval.i_IsHoliday2) return true;
    return WeekdayFlag(Interval, DecodeDateTime(YourDate).DayOfWeek);
  });
}

bool TkrnTzCache::GetTimeIntervalList(TDateTime YourDate, std::int32_t IdTimeZone, TTimeIntervalList& List) {
  return KrnGuarded("TkrnTzCache.GetTimeIntervalList", false, [&] {
    List.clear();
    TkrnTzCache* cache = krnTzCache.load();
    (cache != nullptr ? cache : this)->Get_TzInervalsListByDate(IdTimeZone, YourDate, List);
    // An interval running to midnight goes before the one continuing it the next day.
    const auto nextDay = [](const TTimeInterval& i, const TTimeInterval& j) {
      return (i.i_IsTuesday && j.i_IsMonday) || (i.i_IsWednesday && j.i_IsTuesday) ||
             (i.i_IsThursday && j.i_IsWednesday) || (i.i_IsFriday && j.i_IsThursday) ||
             (i.i_IsSaturday && j.i_IsFriday) || (i.i_IsSunday && j.i_IsSaturday);
    };
    for (std::size_t i = 0; i + 1 < List.size(); ++i) {
      for (std::size_t j = i + 1; j < List.size(); ++j) {
        if (List[j].i_EndHour == 23 && List[j].i_EndMinute == 59 && nextDay(List[i], List[j])) {
          std::swap(List[i], List[j]);
        }
      }
    }
    return !List.empty();
  });
}

bool TkrnTzCache::IsInTimeZone(TDateTime YourDate, std::int32_t IdTimeZone) {
  return KrnGuarded("TkrnTzCache.IsInTimeZone", false, [&] {
    if (IdTimeZone == NeverTimeId.load()) return false;
    if (IdTimeZone == AlwaysTimeId.load()) return true;
    TTimeIntervalList list;
    if (!GetTimeIntervalList(YourDate, IdTimeZone, list)) return false;
    const TDateTimeParts p = DecodeDateTime(YourDate);
    const TDateTime t = EncodeTime(p.Hour, p.Minute, 0, 0);
    for (const TTimeInterval& i : list) {
      if (!IsOurInterval(YourDate, i)) continue;
      const TDateTime start = EncodeTime(i.i_StartHour, i.i_StartMinute, 0, 0);
      const TDateTime end = getEndPeriodTZ(i.i_EndHour, i.i_EndMinute);
      if (start <= t && t <= end) return true;
    }
    return false;
  });
}

bool TkrnTzCache::UpdateAccZone(std::int32_t ID_AZ, std::int32_t ID_Reader) {
  return KrnGuarded("TkrnTzCache.UpdateAccZone", false, [&] {
    const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
    std::int32_t count = fAZCount.load();
    if (count + 1 >= kAccZonesCapacity) {
      KrnLogError("TkrnTzCache.UpdateAccZone", "Таблица зон доступа заполнена!");
      return false;
    }
    const TAZRec rec{ID_AZ, ID_Reader};
    std::int32_t before = count;
    const bool a = SortedArrayInsert(sizeof(TAZRec), count, kAccZonesCapacity, TzZoneCmp, krnAccZones.data(), &rec) >= 0;
    const bool b = SortedArrayInsert(sizeof(TAZRec), before, kAccZonesCapacity, TzReaderCmp, krnAZReaderIdx.data(), &rec) >= 0;
    fAZCount.store(count);
    return a && b;
  });
}

bool TkrnTzCache::DeleteAccZone(std::int32_t ID_AZ, std::int32_t ID_Reader) {
  return KrnGuarded("TkrnTzCache.DeleteAccZone", false, [&] {
    if (ID_AZ < 0) return false;
    const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
    bool removed = false;
    const TAZRec key{ID_AZ, ID_Reader < 0 ? -1 : ID_Reader};
    for (;;) {
      std::int32_t count = fAZCount.load();
      const std::int32_t at = SortedArrayFind(sizeof(TAZRec), count, TzZoneCmp, krnAccZones.data(), &key);
      if (at < 0) break;
      const TAZRec found = krnAccZones[static_cast<std::size_t>(at)];
      std::int32_t before = count;
      const std::int32_t atReader = SortedArrayFind(sizeof(TAZRec), count, TzReaderCmp, krnAZReaderIdx.data(), &found);
      ArrayDeleteAt(sizeof(TAZRec), at, count, krnAccZones.data());
      if (atReader >= 0) ArrayDeleteAt(sizeof(TAZRec), atReader, before, krnAZReaderIdx.data());
      fAZCount.store(count);
      removed = true;
    }
    return removed;
  });
}

std::int32_t TkrnTzCache::GetAZReaders(std::int32_t ID_AZ, Tabc& ReaderIds) {
  return KrnGuarded("TkrnTzCache.GetAZReaders", 0, [&] {
    ReaderIds.clear();
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    const std::int32_t count = fAZCount.load();
    const TAZRec key{ID_AZ, -1};
    for (std::int32_t i = TzFirstOf(krnAccZones, count, TzZoneCmp, key);
         i >= 0 && i < count && krnAccZones[static_cast<std::size_t>(i)].Id == ID_AZ; ++i) {
      ReaderIds.push_back(std::int32_t{krnAccZones[static_cast<std::size_t>(i)].ReaderId});
    }
    return static_cast<std::int32_t>(ReaderIds.size());
  });
}

Tabc TkrnTzCache::GetAccZones(std::int32_t ID_Reader) {
  return KrnGuarded("TkrnTzCache.GetAccZones", Tabc{}, [&] {
    Tabc zones;
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    const std::int32_t count = fAZCount.load();
    const TAZRec key{-1, ID_Reader};
    for (std::int32_t i = TzFirstOf(krnAZReaderIdx, count, TzReaderCmp, key);
         i >= 0 && i < count && krnAZReaderIdx[static_cast<std::size_t>(i)].ReaderId == ID_Reader; ++i) {
      zones.push_back(std::int32_t{krnAZReaderIdx[static_cast<std::size_t>(i)].Id});
    }
    return zones;
  });
}

std::int32_t TkrnTzCache::GetAccZone(std::int32_t ID_Reader) {
  const Tabc zones = GetAccZones(ID_Reader);
  return zones.empty() ? -1 : zones.front();
}

std::int32_t TkrnTzCache::UpdateAccLevel(std::int32_t ID_AL, std::int32_t ID_AZ, std::int32_t ID_TZ) {
  try {
    const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
    std::int32_t count = fALCount.load();
    if (count + 2 >= static_cast<std::int32_t>(krnAccLevels.size())) {
      const std::size_t grown = krnAccLevels.size() + kAccLevelsGrowStep;
      TzGrow(krnAccLevels, grown);
      TzGrow(krnAccLevelsAZidx, grown);
    }
    const TKrnALRec rec{ID_AL, ID_AZ, ID_TZ};
    const auto capacity = static_cast<std::int32_t>(krnAccLevels.size());
    std::int32_t before = count;
    const std::int32_t at = SortedArrayInsert(sizeof(TKrnALRec), count, capacity, TzLevelCmp, krnAccLevels.data(), &rec);
    SortedArrayInsert(sizeof(TKrnALRec), before, capacity, TzLevelAzCmp, krnAccLevelsAZidx.data(), &rec);
    fALCount.store(count);
    return at;
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnTzCache.iUpdateAccLevel(Id_AL=%d,Id_AZ=%d,Id_TZ=%d) -> ", ID_AL, ID_AZ, ID_TZ), e.what());
  }
  return -1;
}

bool TkrnTzCache::DeleteAccLevel(std::int32_t ID_AL) {
  return KrnGuarded("TkrnTzCache.DeleteAccLevel", false, [&] {
    const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
    bool last = false;
    TKrnALRec key{ID_AL, 0, 0};
    for (;;) {
      std::int32_t count = fALCount.load();
      const std::int32_t at = SortedArrayFind(sizeof(TKrnALRec), count, TzLevelIdCmp, krnAccLevels.data(), &key);
      if (at < 0) break;
      const TKrnALRec found = krnAccLevels[static_cast<std::size_t>(at)];
      std::int32_t before = count;
      const std::int32_t atAz = SortedArrayFind(sizeof(TKrnALRec), count, TzLevelAzCmp, krnAccLevelsAZidx.data(), &found);
      last = ArrayDeleteAt(sizeof(TKrnALRec), at, count, krnAccLevels.data());
      if (atAz >= 0) ArrayDeleteAt(sizeof(TKrnALRec), atAz, before, krnAccLevelsAZidx.data());
      fALCount.store(count);
    }
    return last;
  });
}

bool TkrnTzCache::GetAccLevelByIdAndAzId(std::int32_t ID_AL, std::int32_t ID_AZ, std::vector<TAzTzPair>& arrIdAzIdTz,
                                         bool addAccEveryWhere) {
  return KrnGuarded("TkrnTzCache.GetAccLevelByIdAndAzId", false, [&] {
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    const std::int32_t count = fALCount.load();
    const std::int32_t everywhere = AccEveryWhereId.load();
    bool any = false;
    const TKrnALRec key{ID_AL, 0, 0};
    for (std::int32_t i = TzFirstOf(krnAccLevels, count, TzLevelIdCmp, key);
         i >= 0 && i < count && krnAccLevels[static_cast<std::size_t>(i)].ID_AL == ID_AL; ++i) {
      const TKrnALRec r = krnAccLevels[static_cast<std::size_t>(i)];
      if (r.ID_AZ == ID_AZ || (addAccEveryWhere && r.ID_AZ == everywhere)) {
        arrIdAzIdTz.push_back({r.ID_AZ, r.ID_TZ});
        any = true;
      }
    }
    return any;
  });
}

std::int32_t TkrnTzCache::GetAccZonesByAccLevel(std::int32_t ID_AL, Tabc& AccZoneIds) {
  return KrnGuarded("TkrnTzCache.GetAccZonesByAccLevel", 0, [&] {
    AccZoneIds.clear();
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    const std::int32_t count = fALCount.load();
    const TKrnALRec key{ID_AL, 0, 0};
    for (std::int32_t i = TzFirstOf(krnAccLevels, count, TzLevelIdCmp, key);
         i >= 0 && i < count && krnAccLevels[static_cast<std::size_t>(i)].ID_AL == ID_AL; ++i) {
      AccZoneIds.push_back(std::int32_t{krnAccLevels[static_cast<std::size_t>(i)].ID_AZ});
    }
    return static_cast<std::int32_t>(AccZoneIds.size());
  });
}

std::int32_t TkrnTzCache::GetAccLevelsByAccZone(std::int32_t ID_AZ, Tabc& AccLevelIds) {
  return KrnGuarded("TkrnTzCache.GetAccLevelsByAccZone", 0, [&] {
    AccLevelIds.clear();
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    const std::int32_t count = fALCount.load();
    const TKrnALRec key{0, ID_AZ, 0};
    for (std::int32_t i = TzFirstOf(krnAccLevelsAZidx, count, TzLevelAzIdCmp, key);
         i >= 0 && i < count && krnAccLevelsAZidx[static_cast<std::size_t>(i)].ID_AZ == ID_AZ; ++i) {
      AccLevelIds.push_back(std::int32_t{krnAccLevelsAZidx[static_cast<std::size_t>(i)].ID_AL});
    }
    return static_cast<std::int32_t>(AccLevelIds.size());
  });
}

std::int32_t TkrnTzCache::UpdateHoliday(std::int32_t ID_H, TDateTime DT_H, std::int16_t TYPE_H) {
  try {
    const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
    std::int32_t count = fHolidaysCount.load();
    if (count + 2 >= static_cast<std::int32_t>(krnHolidays.size())) TzGrow(krnHolidays, krnHolidays.size() + kAccLevelsGrowStep);
    TKrnHolidayRec rec;
    rec.ID_H = ID_H;
    rec.DT_H = DT_H;
    rec.TYPE_H = TYPE_H;
    const std::int32_t at = SortedArrayInsert(sizeof(TKrnHolidayRec), count, static_cast<std::int32_t>(krnHolidays.size()),
                                              TzHolidayCmp, krnHolidays.data(), &rec);
    fHolidaysCount.store(count);
    return at;
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnTzCache.iUpdateHoliday(Id_H=%d,DT_H=%s,TYPE_H=%d) -> ", ID_H,
                       FormatDateTimeWith("dd.mm.yyyy", DT_H, KrnFormatSettings), static_cast<int>(TYPE_H)),
                e.what());
  }
  return -1;
}

bool TkrnTzCache::DeleteHoliday(std::int32_t ID_H) {
  return KrnGuarded("TkrnTzCache.DeleteHoliday", false, [&] {
    const SyncWriteGuard guard(krnTzIdxAccessSynchronizer);
    std::int32_t count = fHolidaysCount.load();
    TDateTime date = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      if (krnHolidays[static_cast<std::size_t>(i)].ID_H == ID_H) {
        date = krnHolidays[static_cast<std::size_t>(i)].DT_H;
        break;
      }
    }
    if (date <= 0) return false;
    TKrnHolidayRec key;
    key.DT_H = date;
    const std::int32_t at = SortedArrayFind(sizeof(TKrnHolidayRec), count, TzHolidayCmp, krnHolidays.data(), &key);
    if (at < 0 || !ArrayDeleteAt(sizeof(TKrnHolidayRec), at, count, krnHolidays.data())) return false;
    fHolidaysCount.store(count);
    return true;
  });
}

TKrnHolidayArr TkrnTzCache::GetAllHoliday(TDateTime DT) {
  return KrnGuarded("TkrnTzCache.GetAllHoliday", TKrnHolidayArr{}, [&] {
    const SyncReadGuard guard(krnTzIdxAccessSynchronizer);
    TKrnHolidayArr out;
    const std::int32_t count = fHolidaysCount.load();
    for (std::int32_t i = 0; i < count; ++i) {
      if (krnHolidays[static_cast<std::size_t>(i)].DT_H >= DT) out.push_back(krnHolidays[static_cast<std::size_t>(i)]);
    }
    return out;
  });
}

void InitKrnTzCache(std::int32_t CacheTzStartVol) {
  KrnGuarded("TkrnTzCache.InitTzIdx", false, [&] {
    if (gTzCacheOwned) return true;
    gTzCacheOwned = std::make_unique<TkrnTzCache>(CacheTzStartVol);
    krnTzCache.store(gTzCacheOwned.get());
    return true;
  });
}

void DisposeKrnTzCache() {
  KrnGuarded("TkrnTzCache.DisposeTzIdx", false, [&] {
    krnTzCache.store(nullptr);
    gTzCacheOwned.reset();
    return true;
  });
}

}  // namespace qardoa::krn
