// A fixture for the data module's time-zone, card and access questions: the object, card and
// time-zone caches of the test, the built-in "always" and "never" zones, and a clock that
// stands where the test puts it. 14 December 2026 is a Monday.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/base/date_time.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {

inline constexpr std::int32_t kAlwaysTz = 1001;
inline constexpr std::int32_t kNeverTz = 1002;
inline constexpr std::int16_t kEveryDay = 0x7F;
inline constexpr std::int16_t kSunday = 0x40;
inline constexpr std::int16_t kMonday = 0x20;
inline constexpr std::int16_t kTuesday = 0x10;

// A moment of December 2026.
inline TDateTime Dec(int Day, int Hour, int Minute, int Second = 0, int Ms = 0) {
  return EncodeDateTime(2026, 12, Day, Hour, Minute, Second, Ms);
}

class TimeFixture : public CacheTest {
 protected:
  void SetUp() override {
    MakeCache();
    kc.store(cache.get());
    InitKrnTzCache(16);
    InitKrnCustsCache(16, 1);
    fSavedAlways = AlwaysTimeId.exchange(kAlwaysTz);
    fSavedNever = NeverTimeId.exchange(kNeverTz);
    KrnSetManualClock(Dec(14, 10, 0));
    TakePendingCalls();
  }
  void TearDown() override {
    KrnUseSystemClock();
    AlwaysTimeId.store(fSavedAlways);
    NeverTimeId.store(fSavedNever);
    DoneKrnCustsCache();
    DisposeKrnTzCache();
    kc.store(nullptr);
    TakePendingCalls();
  }

  static void Interval(std::int32_t Tz, std::int32_t Num, int StartHour, int StartMinute, int EndHour,
                       int EndMinute, std::int16_t Days = kEveryDay) {
    TKrnTzRec r;
    r.ID_TZ = Tz;
    r.NUM = Num;
    r.STHOUR = static_cast<std::int16_t>(StartHour);
    r.STMINUTE = static_cast<std::int16_t>(StartMinute);
    r.ENDHOUR = static_cast<std::int16_t>(EndHour);
    r.ENDMINUTE = static_cast<std::int16_t>(EndMinute);
    r.WEEKDAYS = Days;
    ASSERT_TRUE(krnTzCache.load()->AddTZInterval(r));
  }

  template <class TEdit>
  static void Card(std::int32_t Id, TEdit Edit) {
    TKrnCustRec c{};
    c.ID_CUST = Id;
    Edit(c);
    ASSERT_TRUE(kcusts.load()->AddCust(c, "test"));
  }

  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dm"};

 private:
  std::int32_t fSavedAlways = 0;
  std::int32_t fSavedNever = 0;
};

}  // namespace qardoa::krn::testing
