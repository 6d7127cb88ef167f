#include "devcore/core/rt_clock.h"

#include <atomic>
#include <ctime>

namespace qardoa::devcore {
namespace {

wall_time system_clock_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return {static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec / 1000)};
}

std::atomic<wall_clock_fn> g_clock{system_clock_now};

}  // namespace

void set_wall_clock(wall_clock_fn clock) {
  g_clock.store(clock ? clock : system_clock_now);
}

wall_time wall_now() { return g_clock.load()(); }

rt_datetime rt_datetime_from(const wall_time& t) {
  const time_t secs = static_cast<time_t>(t.seconds);
  tm local{};
  localtime_r(&secs, &local);
  rt_datetime dt{};
  dt.year = static_cast<uint16_t>(local.tm_year + 1900);
  dt.month = static_cast<uint8_t>(local.tm_mon + 1);
  dt.day = static_cast<uint8_t>(local.tm_mday);
  dt.hour = static_cast<uint8_t>(local.tm_hour);
  dt.minute = static_cast<uint8_t>(local.tm_min);
  dt.second = static_cast<uint8_t>(local.tm_sec);
  dt.hundredths = static_cast<uint8_t>((t.microseconds + 9999) / 10000);
  return dt;
}

void encode_rt_datetime(const rt_datetime& dt, uint8_t out[rt_datetime_wire_size]) {
  out[0] = static_cast<uint8_t>(dt.year & 0xFF);
  out[1] = static_cast<uint8_t>(dt.year >> 8);
  out[2] = dt.month;
  out[3] = dt.day;
  out[4] = dt.hour;
  out[5] = dt.minute;
  out[6] = dt.second;
  out[7] = dt.hundredths;
}

}  // namespace qardoa::devcore

using qardoa::devcore::wall_now;

extern "C" void get_rt_datetime(rt_datetime* out) {
  if (out) *out = qardoa::devcore::rt_datetime_from(wall_now());
}

extern "C" uint64_t OS_GetTickCount(void) {
  const auto t = wall_now();
  return static_cast<uint64_t>(t.seconds) * 1000u + static_cast<uint64_t>(t.microseconds) / 1000u;
}
