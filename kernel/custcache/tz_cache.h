// The access-control schedule cache TkrnTzCache: schedule intervals, the readers of access
// zones, the access levels and the holidays, in sorted arrays under one read/write lock
// that takes no other cache's lock (the card filters ask it under the card lock).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/sync.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/schedule_records.h"

namespace qardoa::krn {

#pragma pack(push, 1)
// One interval of a schedule; the dump sends these 22 bytes as they are.
struct TKrnTzRec {
  std::int32_t ID_TZ = 0;
  std::int32_t NUM = 0;
  std::int16_t STHOUR = 0;
  std::int16_t ENDHOUR = 0;
  std::int16_t STMINUTE = 0;
  std::int16_t ENDMINUTE = 0;
  std::int16_t WEEKDAYS = 0;  // bit 6 Sunday, bit 5 Monday … bit 0 Saturday
  std::int16_t HOLIDAY1 = 0;
  std::int16_t HOLIDAY2 = 0;
};
static_assert(sizeof(TKrnTzRec) == 22);
static_assert(offsetof(TKrnTzRec, STHOUR) == 8);
static_assert(offsetof(TKrnTzRec, WEEKDAYS) == 16);
static_assert(offsetof(TKrnTzRec, HOLIDAY2) == 20);

struct TAZRec {
  std::int32_t Id = 0;
  std::int32_t ReaderId = 0;
};
static_assert(sizeof(TAZRec) == 8);

struct TKrnALRec {
  std::int32_t ID_AL = 0;
  std::int32_t ID_AZ = 0;
  std::int32_t ID_TZ = 0;
};
static_assert(sizeof(TKrnALRec) == 12);

struct TKrnHolidayRec {
  std::int32_t ID_H = 0;
  TDateTime DT_H = 0;
  std::int16_t TYPE_H = 0;  // 0 first kind, 1 second kind
};
static_assert(sizeof(TKrnHolidayRec) == 14);
#pragma pack(pop)

using TTimeIntervalList = std::vector<TTimeInterval>;
using TKrnHolidayArr = std::vector<TKrnHolidayRec>;

struct TAzTzPair {
  std::int32_t IdAz = 0;
  std::int32_t IdTz = 0;
};

inline constexpr std::int32_t kTzIdxGrowStep = 512;
inline constexpr std::int32_t kAccZonesCapacity = 4096;
inline constexpr std::int32_t kAccLevelsStartCapacity = 1024;
inline constexpr std::int32_t kAccLevelsGrowStep = 512;

class TkrnTzCache {
 public:
  explicit TkrnTzCache(std::int32_t InitialCapacity);
  ~TkrnTzCache();
  TkrnTzCache(const TkrnTzCache&) = delete;
  TkrnTzCache& operator=(const TkrnTzCache&) = delete;

  // Frees the interval table only; 1, or 0 after a logged error.
  std::int32_t Clear();
  bool AddTZInterval(TKrnTzRec& Tz_);
  bool DelTZ(std::int32_t ID_TZ);
  Tabc Get_TzIntsNums(std::int32_t ID_TZ);
  TKrnTzRec Get_TzInterval(std::int32_t ID_TZ, std::int32_t NUM);
  std::int32_t Get_TzInervalsListByDate(std::int32_t ID_TZ, TDateTime CurrDate, TTimeIntervalList& List);
  // Every interval as its 22 bytes, in (ID_TZ, NUM) order, appended at the stream's position.
  bool Get_AllTzInMS(TKrnMemoryStream& ms);
  bool IsInTimeZone(TDateTime YourDate, std::int32_t IdTimeZone);
  bool GetTimeIntervalList(TDateTime YourDate, std::int32_t IdTimeZone, TTimeIntervalList& List);
  bool IsOurInterval(TDateTime YourDate, const TTimeInterval& Interval);
  // The caller holds the lock.
  std::int32_t iiGetIdx_ByTzIdAndNum(std::int32_t ID_TZ, std::int32_t NUM);

  bool UpdateAccZone(std::int32_t ID_AZ, std::int32_t ID_Reader);
  // A negative reader removes every reader of the zone.
  bool DeleteAccZone(std::int32_t ID_AZ, std::int32_t ID_Reader);
  std::int32_t GetAZReaders(std::int32_t ID_AZ, Tabc& ReaderIds);
  std::int32_t GetAccZone(std::int32_t ID_Reader);
  Tabc GetAccZones(std::int32_t ID_Reader);

  std::int32_t UpdateAccLevel(std::int32_t ID_AL, std::int32_t ID_AZ, std::int32_t ID_TZ);
  bool DeleteAccLevel(std::int32_t ID_AL);
  bool GetAccLevelByIdAndAzId(std::int32_t ID_AL, std::int32_t ID_AZ, std::vector<TAzTzPair>& arrIdAzIdTz,
                              bool addAccEveryWhere);
  std::int32_t GetAccZonesByAccLevel(std::int32_t ID_AL, Tabc& AccZoneIds);
  std::int32_t GetAccLevelsByAccZone(std::int32_t ID_AZ, Tabc& AccLevelIds);

  std::int32_t UpdateHoliday(std::int32_t ID_H, TDateTime DT_H, std::int16_t TYPE_H);
  bool DeleteHoliday(std::int32_t ID_H);
  bool GetHolidayByDT(TDateTime DT_H, std::int16_t& TYPE_H);
  TKrnHolidayArr GetAllHoliday(TDateTime DT);

  std::int32_t TzIdxCount() const noexcept { return fTzIdxCount.load(); }
  std::int32_t AZCount() const noexcept { return fAZCount.load(); }
  std::int32_t ALCount() const noexcept { return fALCount.load(); }
  std::int32_t HolidaysCount() const noexcept { return fHolidaysCount.load(); }
  std::int32_t TzIdxCapacity();

 private:
  bool GetHolidayByDTLocked(TDateTime DT_H, std::int16_t& TYPE_H);
  Tabc NumsOf(std::int32_t ID_TZ);

  std::vector<TKrnTzRec> krnTzIdx;
  std::atomic<std::int32_t> fTzIdxCount{0};
  std::vector<TAZRec> krnAccZones;
  std::vector<TAZRec> krnAZReaderIdx;
  std::atomic<std::int32_t> fAZCount{0};
  std::vector<TKrnALRec> krnAccLevels;
  std::vector<TKrnALRec> krnAccLevelsAZidx;
  std::atomic<std::int32_t> fALCount{0};
  std::vector<TKrnHolidayRec> krnHolidays;
  std::atomic<std::int32_t> fHolidaysCount{0};
  TSyncMREW krnTzIdxAccessSynchronizer{"krnTzIdxAccessSynchronizer"};
};

extern std::atomic<TkrnTzCache*> krnTzCache;

void InitKrnTzCache(std::int32_t CacheTzStartVol);
void DisposeKrnTzCache();

}  // namespace qardoa::krn
