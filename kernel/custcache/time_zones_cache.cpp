#include "kernel/custcache/time_zones_cache.h"
#include "kernel/custcache/sorted_table.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {

std::atomic<TkrnTimeZonesCache*> krnTimeZonesCache{nullptr};

namespace {

struct TTimeZonesTable : TKrnSortedTable<TKrnTimeZoneTableRec> {
  TSyncMREW Lock{"krnTimeZonesSynchronizer"};
};

std::mutex gTzListSetupCs;
std::unique_ptr<TTimeZonesTable> gTzList;
std::unique_ptr<TkrnTimeZonesCache> gTzListOwned;

constexpr TDateTime kMinutesPerDay = 1440;

TTimeZonesTable& TzList() {
  if (!gTzList) throw std::runtime_error("the time-zone table does not exist");
  return *gTzList;
}

std::int32_t TzlCmp(const void* E, const void* K) {
  const std::int32_t a = static_cast<const TKrnTimeZoneTableRec*>(E)->ID_TIMEZONE;
  const std::int32_t b = static_cast<const TKrnTimeZoneTableRec*>(K)->ID_TIMEZONE;
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::int32_t TzlFind(const TTimeZonesTable& t, std::int32_t id) {
  TKrnTimeZoneTableRec key;
  key.ID_TIMEZONE = id;
  return t.Find(key, TzlCmp);
}

std::tm TzlToTm(TDateTime Local, int IsDst) {
  const TDateTimeParts p = DecodeDateTime(Local);
  std::tm tm{};
  tm.tm_year = p.Year - 1900;
  tm.tm_mon = p.Month - 1;
  tm.tm_mday = p.Day;
  tm.tm_hour = p.Hour;
  tm.tm_min = p.Minute;
  tm.tm_sec = p.Second;
  tm.tm_isdst = IsDst;
  return tm;
}

// The day of (month, weekday 0 = Sunday, occurrence; 5 = the last) in Year, 00:00.
TDateTime TransitionDay(int Year, int Month, int WeekDay, int Occurrence) {
  const TDateTime monthStart = EncodeDate(Year, Month, 1);
  const TDateTime nextMonth = Month == 12 ? EncodeDate(Year + 1, 1, 1) : EncodeDate(Year, Month + 1, 1);
  TDateTime day = monthStart;
  while (DecodeDateTime(day).DayOfWeek - 1 != WeekDay) day += 1;
  for (int step = 1; step < Occurrence && day + 7 < nextMonth; ++step) day += 7;
  return day;
}

bool RuleIsValid(std::int16_t Month, std::int16_t WeekDay, std::int16_t Occurrence) {
  return Month >= 1 && Month <= 12 && WeekDay >= 0 && WeekDay <= 6 && Occurrence >= 1 && Occurrence <= 5;
}

}  // namespace

std::int32_t KrnServerLocalBias(TDateTime Local) {
  std::tm standard = TzlToTm(Local, 0);
  const std::time_t asStandard = std::mktime(&standard);
  std::tm back{};
  if (asStandard != static_cast<std::time_t>(-1) && localtime_r(&asStandard, &back) != nullptr) {
    const TDateTimeParts p = DecodeDateTime(Local);
    if (back.tm_isdst == 0 && back.tm_hour == p.Hour && back.tm_min == p.Minute && back.tm_mday == p.Day) {
      return static_cast<std::int32_t>(-back.tm_gmtoff / 60);
    }
  }
  std::tm any = TzlToTm(Local, -1);
  const std::time_t moment = std::mktime(&any);
  std::tm now{};
  if (moment == static_cast<std::time_t>(-1) || localtime_r(&moment, &now) == nullptr) {
    throw std::runtime_error("the local time cannot be converted");
  }
  return static_cast<std::int32_t>(-now.tm_gmtoff / 60);
}

TkrnTimeZonesCache::TkrnTimeZonesCache(std::int32_t InitialCapacity) {
  KrnGuarded("TkrnTimeZonesCache.Create", false, [&] {
    const std::lock_guard guard(gTzListSetupCs);
    if (gTzList) return true;
    auto table = std::make_unique<TTimeZonesTable>();
    table->Reserve(InitialCapacity);
    gTzList = std::move(table);
    return true;
  });
}

TkrnTimeZonesCache::~TkrnTimeZonesCache() {
  KrnGuarded("TkrnTimeZonesCache.DisposeTimeZonesCache", false, [&] {
    const std::lock_guard guard(gTzListSetupCs);
    gTzList.reset();
    return true;
  });
}

std::int32_t TkrnTimeZonesCache::Count() const noexcept { return gTzList ? gTzList->Count : 0; }

std::int32_t TkrnTimeZonesCache::Capacity() {
  TTimeZonesTable& t = TzList();
  const SyncReadGuard guard(t.Lock);
  return t.Capacity();
}

bool TkrnTimeZonesCache::AddTimeZone(std::int32_t ID_TIMEZONE, const std::string& TIMEZONE_TEXT, std::int16_t BIAS,
                                     std::int16_t STANDARD_BIAS, std::int16_t DAYLIGHT_BIAS,
                                     std::int16_t STANDARD_START_MONTH, std::int16_t STANDARD_START_DAY_OF_WEEK,
                                     std::int16_t STANDARD_START_DO_WOC_CURRENCE, TDateTime STANDARD_START_TIME,
                                     std::int16_t DAYLIGHT_START_MONTH, std::int16_t DAYLIGHT_START_DAY_OF_WEEK,
                                     std::int16_t DAYLIGHT_START_DO_WOC_CURRENCE, TDateTime DAYLIGHT_START_TIME,
                                     std::int16_t IS_ACTIVE) {
  TKrnTimeZoneTableRec rec;
  rec.ID_TIMEZONE = ID_TIMEZONE;
  rec.SetTIMEZONE_TEXT(TIMEZONE_TEXT);
  rec.BIAS = BIAS;
  rec.STANDARD_BIAS = STANDARD_BIAS;
  rec.DAYLIGHT_BIAS = DAYLIGHT_BIAS;
  rec.STANDARD_START_MONTH = STANDARD_START_MONTH;
  rec.STANDARD_START_DAY_OF_WEEK = STANDARD_START_DAY_OF_WEEK;
  rec.STANDARD_START_DO_WOC_CURRENCE = STANDARD_START_DO_WOC_CURRENCE;
  rec.STANDARD_START_TIME = STANDARD_START_TIME;
  rec.DAYLIGHT_START_MONTH = DAYLIGHT_START_MONTH;
  rec.DAYLIGHT_START_DAY_OF_WEEK = DAYLIGHT_START_DAY_OF_WEEK;
  rec.DAYLIGHT_START_DO_WOC_CURRENCE = DAYLIGHT_START_DO_WOC_CURRENCE;
  rec.DAYLIGHT_START_TIME = DAYLIGHT_START_TIME;
  rec.IS_ACTIVE = IS_ACTIVE;
  rec.CUR_BIAS = BIAS;
  return KrnGuarded("TkrnTimeZonesCache.AddTimeZoneInCache", false, [&] {
    TTimeZonesTable& t = TzList();
    const SyncWriteGuard guard(t.Lock);
    t.GrowFor(kTimeZonesGrowStep, kTimeZonesStartVol);
    return t.Insert(rec, TzlCmp) >= 0;
  });
}

bool TkrnTimeZonesCache::DelTimeZone(std::int32_t ID_TIMEZONE) {
  return KrnGuarded("TkrnTimeZonesCache.DeleteTimeZoneTheCache", false, [&] {
    TTimeZonesTable& t = TzList();
    const SyncWriteGuard guard(t.Lock);
    const std::int32_t at = TzlFind(t, ID_TIMEZONE);
    return at >= 0 && t.DeleteAt(at);
  });
}

bool TkrnTimeZonesCache::GetZone(std::int32_t id, TKrnTimeZoneTableRec& Zone) {
  TTimeZonesTable& t = TzList();
  const SyncReadGuard guard(t.Lock);
  const std::int32_t at = TzlFind(t, id);
  if (at < 0) return false;
  Zone = t.At(at);
  return true;
}

bool TkrnTimeZonesCache::GetCurBias_ById(std::int32_t id, std::int32_t& BIAS) {
  if (id == 0) {
    BIAS = KrnServerLocalBias(Now());
    return true;
  }
  TTimeZonesTable& t = TzList();
  const SyncReadGuard guard(t.Lock);
  const std::int32_t at = TzlFind(t, id);
  if (at < 0) {
    BIAS = 0;
    return false;
  }
  BIAS = t.At(at).CUR_BIAS;
  return true;
}

std::string TkrnTimeZonesCache::Get_FormatDT_By_IdTimeZone(std::int32_t id, TDateTime dt) {
  std::string result;
  try {
    std::int32_t localBias = 0;
    std::int32_t zoneBias = 0;
    GetCurBias_ById(0, localBias);
    const bool found = GetCurBias_ById(id, zoneBias);
    std::string suffix;
    if (found && id > 0 && zoneBias != localBias) {
      dt = KrnLocalToUTC(dt) - zoneBias / kMinutesPerDay;
      suffix = " (UTC";
      if (zoneBias > 0) suffix += "-";
      if (zoneBias < 0) suffix += "+";
      if (zoneBias != 0) suffix += Format("%.2d:%.2d", std::abs(zoneBias) / 60, std::abs(zoneBias) % 60);
      suffix += ")";
    }
    result = FormatDateTimeWith("dd.mm.yy hh:nn", dt, KrnFormatSettings);
    result += suffix;
  } catch (...) {  // the text built so far is the answer
  }
  return result;
}

bool TkrnTimeZonesCache::CalcCurBias_ByAllTimeZome(Tabc& updTimeZone, bool checkOnlyKernelTZ) {
  return CalcCurBias_At(updTimeZone, checkOnlyKernelTZ, Now());
}

bool TkrnTimeZonesCache::CalcCurBias_At(Tabc& updTimeZone, bool checkOnlyKernelTZ, TDateTime LocalNow) {
  return KrnGuarded("TkrnTimeZonesCache.CalcCurBias_ByAllTimeZome", false, [&] {
    updTimeZone.clear();
    TTimeZonesTable& t = TzList();
    const SyncWriteGuard guard(t.Lock);
    const std::int32_t localBias = KrnServerLocalBias(LocalNow);
    const TDateTime utcNow = LocalNow + localBias / kMinutesPerDay;
    if (t.Count > 0 && t.At(0).CUR_BIAS != localBias) {
      updTimeZone.push_back(std::int32_t{t.At(0).ID_TIMEZONE});
      t.At(0).CUR_BIAS = static_cast<std::int16_t>(localBias);
    }
    if (checkOnlyKernelTZ && updTimeZone.empty()) return true;
    fNextCheck.store(fNextCheck.load() + 60 / kMinutesPerDay);
    const int year = DecodeDateTime(LocalNow).Year;
    const TDateTime yearStart = EncodeDate(year, 1, 1);
    for (std::int32_t i = 1; i < t.Count; ++i) {
      TKrnTimeZoneTableRec& z = t.At(i);
      if (z.STANDARD_START_MONTH == 0 || z.DAYLIGHT_START_MONTH == 0) continue;
      if (!RuleIsValid(z.STANDARD_START_MONTH, z.STANDARD_START_DAY_OF_WEEK, z.STANDARD_START_DO_WOC_CURRENCE) ||
          !RuleIsValid(z.DAYLIGHT_START_MONTH, z.DAYLIGHT_START_DAY_OF_WEEK, z.DAYLIGHT_START_DO_WOC_CURRENCE)) {
        KrnLogError("TkrnTimeZonesCache.CalcCurBias_ByAllTimeZome",
                    Format("Часовой пояс %d пропущен: неверное правило перехода", std::int32_t{z.ID_TIMEZONE}));
        continue;
      }
      if (yearStart > z.NEXT_START_MOVE) {
        z.NEXT_START_MOVE = TransitionDay(year, z.STANDARD_START_MONTH, z.STANDARD_START_DAY_OF_WEEK,
                                          z.STANDARD_START_DO_WOC_CURRENCE) + z.STANDARD_START_TIME;
      }
      if (yearStart > z.NEXT_DAYLIGHT_MOVE) {
        z.NEXT_DAYLIGHT_MOVE = TransitionDay(year, z.DAYLIGHT_START_MONTH, z.DAYLIGHT_START_DAY_OF_WEEK,
                                             z.DAYLIGHT_START_DO_WOC_CURRENCE) + z.DAYLIGHT_START_TIME;
      }
      const TDateTime zoneStandard = utcNow - z.BIAS / kMinutesPerDay;
      const TDateTime toStandard = z.NEXT_START_MOVE;
      const TDateTime toDaylight = z.NEXT_DAYLIGHT_MOVE;
      bool daylight = false;
      if (toDaylight < toStandard) {
        daylight = zoneStandard > toDaylight && zoneStandard < toStandard;
      } else {
        // Southern rules: daylight time spans the turn of the year.
        daylight = zoneStandard < toStandard || zoneStandard >= toDaylight;
      }
      const auto bias = static_cast<std::int16_t>(z.BIAS + (daylight ? z.DAYLIGHT_BIAS : z.STANDARD_BIAS));
      if (bias != z.CUR_BIAS) {
        updTimeZone.push_back(std::int32_t{z.ID_TIMEZONE});
        z.CUR_BIAS = bias;
      }
    }
    return true;
  });
}

void InitKrnTimeZonesCache() {
  KrnGuarded("InitKrnTimeZonesCache", false, [&] {
    if (gTzListOwned) return true;
    gTzListOwned = std::make_unique<TkrnTimeZonesCache>(kTimeZonesStartVol);
    krnTimeZonesCache.store(gTzListOwned.get());
    return true;
  });
}

void DisposeKrnTimeZonesCache() {
  krnTimeZonesCache.store(nullptr);
  gTzListOwned.reset();
}

}  // namespace qardoa::krn
