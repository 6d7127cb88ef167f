#pragma once

#include <cstddef>
#include <cstdint>

// The runtime's local date and time. It goes on the wire in the time reply, so
// its layout is fixed: the year as a little-endian 16-bit word, then six bytes.
extern "C" {
struct rt_datetime {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;  // rounded up: 100 during the last 9,999 µs of a second
};

// Fills *out from the wall clock in local time.
void get_rt_datetime(rt_datetime* out);
// Wall-clock milliseconds; jumps when the system time is set.
uint64_t OS_GetTickCount(void);
}

static_assert(sizeof(rt_datetime) == 8);
static_assert(offsetof(rt_datetime, month) == 2);
static_assert(offsetof(rt_datetime, hundredths) == 7);

namespace qardoa::devcore {

struct wall_time {
  int64_t seconds = 0;       // since the epoch
  int32_t microseconds = 0;  // 0 to 999,999
};

// The clock every time reading of the runtime goes through; tests replace it.
using wall_clock_fn = wall_time (*)();
void set_wall_clock(wall_clock_fn clock);  // nullptr restores the system clock
wall_time wall_now();

rt_datetime rt_datetime_from(const wall_time& t);

constexpr std::size_t rt_datetime_wire_size = 8;
void encode_rt_datetime(const rt_datetime& dt, uint8_t out[rt_datetime_wire_size]);

}  // namespace qardoa::devcore
