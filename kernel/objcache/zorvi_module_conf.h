// The configuration of three kinds of Zorvi module: the output module 157/700 (outputs in
// use), the climate module 157/706 (temperature and humidity control, sensor report
// period) and the power-supply module 157/718 (battery, reported events, relay action on
// a fault). GetModuleConf packs what the system holds into the block the command
// builders send; GetModuleConfText renders the block a module reports as text, compared
// line by line with the system's values on request.
//
// Both blocks are little-endian and unaligned, read and written only through the records
// below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "kernel/types/record_bytes.h"

namespace qardoa::krn {

class TkrnObjCh;

#pragma pack(push, 1)

// Sent to a 700 module: bit n for each active child at LA n (0 to 29).
struct TZorviOutputConf {
  std::uint32_t Outputs;
};
static_assert(sizeof(TZorviOutputConf) == 4);

// Sent to a 706 module; thresholds of the last loop of each kind, 0 without one.
struct TZorviClimateConf {
  std::uint8_t TermOn;  // an active temperature loop (162/16)
  std::int16_t TermMax;
  std::int16_t TermMin;
  std::uint8_t HumidityOn;  // an active humidity loop (162/17)
  std::int16_t HumidityMax;
  std::int16_t HumidityMin;
  std::uint16_t ReportPeriod;  // seconds
};
static_assert(sizeof(TZorviClimateConf) == 12);
static_assert(offsetof(TZorviClimateConf, TermMax) == 1);
static_assert(offsetof(TZorviClimateConf, TermMin) == 3);
static_assert(offsetof(TZorviClimateConf, HumidityOn) == 5);
static_assert(offsetof(TZorviClimateConf, HumidityMax) == 6);
static_assert(offsetof(TZorviClimateConf, HumidityMin) == 8);
static_assert(offsetof(TZorviClimateConf, ReportPeriod) == 10);

// Sent to a 718 module.
struct TZorviPowerConf {
  std::uint16_t capacityBattery;
  std::uint8_t progSwitch;  // relay action on a fault
  std::uint16_t paramExecSwitch;  // events for which the action is executed
  std::uint8_t timeSwitch;  // duration of the action, seconds
  std::uint16_t sendEvents;  // events the module reports
};
static_assert(sizeof(TZorviPowerConf) == 8);
static_assert(offsetof(TZorviPowerConf, progSwitch) == 2);
static_assert(offsetof(TZorviPowerConf, paramExecSwitch) == 3);
static_assert(offsetof(TZorviPowerConf, timeSwitch) == 5);
static_assert(offsetof(TZorviPowerConf, sendEvents) == 6);

// Reported by a 700 module: bit n for output n + 1 in use.
struct TZorviOutputReport {
  std::uint8_t Valid;  // 1 when the block is valid
  std::uint32_t Outputs;
};
static_assert(sizeof(TZorviOutputReport) == 5);
static_assert(offsetof(TZorviOutputReport, Outputs) == 1);

// Reported by a 706 module; thresholds are raw sensor values.
struct TZorviClimateReport {
  std::uint8_t Valid;  // 1 when the block is valid
  std::uint8_t TermOn;
  std::int16_t TermMax;
  std::int16_t TermMin;
  std::uint8_t HumidityOn;
  std::int16_t HumidityMax;
  std::int16_t HumidityMin;
  std::uint16_t ReportPeriod;  // seconds, 0: reports off
};
static_assert(sizeof(TZorviClimateReport) == 13);
static_assert(offsetof(TZorviClimateReport, TermOn) == 1);
static_assert(offsetof(TZorviClimateReport, TermMax) == 2);
static_assert(offsetof(TZorviClimateReport, TermMin) == 4);
static_assert(offsetof(TZorviClimateReport, HumidityOn) == 6);
static_assert(offsetof(TZorviClimateReport, HumidityMax) == 7);
static_assert(offsetof(TZorviClimateReport, HumidityMin) == 9);
static_assert(offsetof(TZorviClimateReport, ReportPeriod) == 11);

// Reported by a 718 module.
struct TZorviPowerReport {
  std::uint8_t Reserved;
  std::int16_t capacityBattery;
  std::uint8_t progSwitch;
  std::uint16_t paramExecSwitch;
  std::uint8_t timeSwitch;
  std::uint16_t sendEvents;
};
static_assert(sizeof(TZorviPowerReport) == 9);
static_assert(offsetof(TZorviPowerReport, capacityBattery) == 1);
static_assert(offsetof(TZorviPowerReport, progSwitch) == 3);
static_assert(offsetof(TZorviPowerReport, paramExecSwitch) == 4);
static_assert(offsetof(TZorviPowerReport, timeSwitch) == 6);
static_assert(offsetof(TZorviPowerReport, sendEvents) == 7);

#pragma pack(pop)

template <> inline constexpr bool kPlainBytesRecord<TZorviOutputConf> = true;
template <> inline constexpr bool kPlainBytesRecord<TZorviClimateConf> = true;
template <> inline constexpr bool kPlainBytesRecord<TZorviPowerConf> = true;
template <> inline constexpr bool kPlainBytesRecord<TZorviOutputReport> = true;
template <> inline constexpr bool kPlainBytesRecord<TZorviClimateReport> = true;
template <> inline constexpr bool kPlainBytesRecord<TZorviPowerReport> = true;

class TObjZorviModuleConf {
 public:
  explicit TObjZorviModuleConf(TkrnObjCh& Cache) : fCache(Cache) {}

  // The block of the module's subtype (4, 12 or 8 bytes) into the start of buf; false for
  // another node or a buf too small for it.
  bool GetModuleConf(std::int32_t DevId, std::span<std::uint8_t> buf);
  // buf as received. Mode bit 0 adds the system's values and the comparison lines; Mode 0
  // lists a 700 module's outputs. Empty for another node, or a block shorter than its
  // subtype's (700: 5, 706: 13, 718: 9 bytes).
  std::string GetModuleConfText(std::int32_t DevId, std::span<const std::uint8_t> buf, std::int32_t Mode);

 private:
  TkrnObjCh& fCache;
};

}  // namespace qardoa::krn
