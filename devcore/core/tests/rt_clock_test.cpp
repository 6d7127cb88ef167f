#include <gtest/gtest.h>

#include <cstring>

#include "devcore/core/rt_clock.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using test::manual_clock;
using test::utc_seconds;

TEST(RtClock, LastMicrosecondsOfASecondGiveHundredths100WithoutRollover) {
  manual_clock clock(utc_seconds(2025, 12, 31, 23, 59, 59), 995000);
  rt_datetime dt{};
  get_rt_datetime(&dt);
  EXPECT_EQ(dt.year, 2025);
  EXPECT_EQ(dt.month, 12);
  EXPECT_EQ(dt.day, 31);
  EXPECT_EQ(dt.hour, 23);
  EXPECT_EQ(dt.minute, 59);
  EXPECT_EQ(dt.second, 59);
  EXPECT_EQ(dt.hundredths, 100);
}

TEST(RtClock, HundredthsAreRoundedUp) {
  struct sample {
    int32_t microseconds;
    int hundredths;
  };
  for (const sample s : {sample{0, 0}, {1, 1}, {10000, 1}, {10001, 2}, {990000, 99},
                         {990001, 100}, {999999, 100}}) {
    const rt_datetime dt = rt_datetime_from({utc_seconds(2024, 2, 29, 12, 0, 0), s.microseconds});
    EXPECT_EQ(dt.hundredths, s.hundredths) << s.microseconds;
  }
}

TEST(RtClock, WireFormHasTheYearLittleEndianFirst) {
  const rt_datetime dt = rt_datetime_from({utc_seconds(2025, 3, 7, 8, 9, 10), 120000});
  uint8_t bytes[rt_datetime_wire_size];
  encode_rt_datetime(dt, bytes);
  const uint8_t expected[] = {0xE9, 0x07, 3, 7, 8, 9, 10, 12};
  EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));
}

TEST(RtClock, TickCountIsWallClockMilliseconds) {
  manual_clock clock(1700000000, 123999);
  EXPECT_EQ(OS_GetTickCount(), 1700000000123ull);
}

}  // namespace
}  // namespace qardoa::devcore
