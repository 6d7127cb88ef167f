// The time zones that operators choose for cards (TIME_ZONE_LIST) with each zone's current
// bias to UTC, daylight saving applied. Biases follow the Windows sign: minutes added to
// local time to give UTC (UTC+3 is -180). The first record, id 0, is the kernel's own zone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)
struct TKrnTimeZoneTableRec {
  std::int32_t ID_TIMEZONE = 0;
  TShortStr<255> fTIMEZONE_TEXT{};
  std::int16_t BIAS = 0;
  std::int16_t STANDARD_BIAS = 0;
  std::int16_t DAYLIGHT_BIAS = 0;
  std::int16_t STANDARD_START_MONTH = 0;
  std::int16_t STANDARD_START_DAY_OF_WEEK = 0;
  std::int16_t STANDARD_START_DO_WOC_CURRENCE = 0;
  TDateTime STANDARD_START_TIME = 0;
  std::int16_t DAYLIGHT_START_MONTH = 0;
  std::int16_t DAYLIGHT_START_DAY_OF_WEEK = 0;
  std::int16_t DAYLIGHT_START_DO_WOC_CURRENCE = 0;
  TDateTime DAYLIGHT_START_TIME = 0;
  std::int16_t IS_ACTIVE = 0;
  TDateTime NEXT_START_MOVE = 0;
  TDateTime NEXT_DAYLIGHT_MOVE = 0;
  std::int16_t CUR_BIAS = 0;

  std::string GetTIMEZONE_TEXT() const { return fTIMEZONE_TEXT.Get(); }
  void SetTIMEZONE_TEXT(std::string_view Value) { fTIMEZONE_TEXT.Set(Value); }
};
static_assert(sizeof(TKrnTimeZoneTableRec) == 314);
static_assert(offsetof(TKrnTimeZoneTableRec, BIAS) == 260);
static_assert(offsetof(TKrnTimeZoneTableRec, CUR_BIAS) == 312);
#pragma pack(pop)

inline constexpr std::int32_t kTimeZonesStartVol = 128;
inline constexpr std::int32_t kTimeZonesGrowStep = 256;

// The server's bias at that local time, from the C library's zone rules; a local time that
// occurs twice counts as standard time.
std::int32_t KrnServerLocalBias(TDateTime Local);

class TkrnTimeZonesCache {
 public:
  explicit TkrnTimeZonesCache(std::int32_t InitialCapacity);
  ~TkrnTimeZonesCache();
  TkrnTimeZonesCache(const TkrnTimeZonesCache&) = delete;
  TkrnTimeZonesCache& operator=(const TkrnTimeZonesCache&) = delete;

  bool AddTimeZone(std::int32_t ID_TIMEZONE, const std::string& TIMEZONE_TEXT, std::int16_t BIAS,
                   std::int16_t STANDARD_BIAS, std::int16_t DAYLIGHT_BIAS, std::int16_t STANDARD_START_MONTH,
                   std::int16_t STANDARD_START_DAY_OF_WEEK, std::int16_t STANDARD_START_DO_WOC_CURRENCE,
                   TDateTime STANDARD_START_TIME, std::int16_t DAYLIGHT_START_MONTH,
                   std::int16_t DAYLIGHT_START_DAY_OF_WEEK, std::int16_t DAYLIGHT_START_DO_WOC_CURRENCE,
                   TDateTime DAYLIGHT_START_TIME, std::int16_t IS_ACTIVE);
  bool DelTimeZone(std::int32_t ID_TIMEZONE);
  // Id 0 is the server's own bias now; an absent zone gives false and 0. Raises on failure.
  bool GetCurBias_ById(std::int32_t id, std::int32_t& BIAS);
  // dt (server local time) as the zone's local time "dd.mm.yy hh:nn", with " (UTC±hh:nn)"
  // when converted.
  std::string Get_FormatDT_By_IdTimeZone(std::int32_t id, TDateTime dt);
  bool CalcCurBias_ByAllTimeZome(Tabc& updTimeZone, bool checkOnlyKernelTZ);
  // The same at a given server local time.
  bool CalcCurBias_At(Tabc& updTimeZone, bool checkOnlyKernelTZ, TDateTime LocalNow);
  // A copy of the zone's record; false when absent.
  bool GetZone(std::int32_t id, TKrnTimeZoneTableRec& Zone);

  TDateTime NextCheck() const noexcept { return fNextCheck.load(); }
  void SetNextCheck(TDateTime Value) noexcept { fNextCheck.store(Value); }
  std::int32_t Count() const noexcept;
  std::int32_t Capacity();

 private:
  std::atomic<TDateTime> fNextCheck{0};
};

extern std::atomic<TkrnTimeZonesCache*> krnTimeZonesCache;

void InitKrnTimeZonesCache();
void DisposeKrnTimeZonesCache();

}  // namespace qardoa::krn
