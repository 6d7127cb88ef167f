// Codes 330 and 331: the state bytes of radio devices and of the radio system's own
// equipment, turned into state events, measured values and the interpreter's ordinary
// battery, case, zone and fire-danger messages.
#include "kernel/interpreter/radio_state_messages.h"

#include <array>
#include <cstdint>
#include <string>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/types/device_texts.h"

namespace qardoa::krn {

namespace {
// The helpers live in a namespace of their own: the batched build puts several handler
// files into one unit.
namespace radio_state {

constexpr std::int32_t kRadioStateEvent = 655;

bool Bit(std::uint32_t Byte, int N) { return ((Byte >> N) & 1) != 0; }

// Writes an event of the spare record with its own code and class.
void WriteSpare(TMHFrame& F, const std::string& Text) { xLogMHREvent(F, F.Spare, Text, F.DM, false, 0); }

void SpareEvent(TMHFrame& F, std::int32_t Code, const std::string& Text) {
  F.Spare.EventClass = 0x40000;
  F.Spare.EventCode = Code;
  WriteSpare(F, Text);
}

// A radio event: the state event with the source's name after the text.
void RadioEvent(TMHFrame& F, const std::string& Text, const std::string& Src) {
  SpareEvent(F, kRadioStateEvent, Text + " (" + Src + ")");
}

// The state before this message of the zone's (or, for zone -1, the unit's) sensor byte, 0
// when it could not be stored.
std::uint8_t SwapSensorByte(TMHFrame& F, std::int32_t ZoneNum, std::uint8_t Now, bool& Stored) {
  std::uint8_t old = 0;
  Stored = SetZoneIntOPSensors(F, F.Spare, ZoneNum, Now, old);
  return Stored ? old : 0;
}

TMHEnd RadioDeviceState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const auto& buf = mhr.buf256;
  mhr.zoneNum = buf[6];
  mhr.SlaveType = buf[5];
  const auto sources = RadioDeviceSources(buf[1], buf[3]);
  if (sources[0] == 0) return TMHEnd::Finish;
  const std::string src = KrnRadioSourceToStr(sources[0], mhr.SlaveType);
  F.Spare = mhr;
  const std::int32_t countBefore = F.Spare.LoggedEventCount;
  const std::uint8_t st = buf[4];
  bool stored = false;
  const std::uint8_t old = SwapSensorByte(F, mhr.zoneNum, st, stored);
  if (!stored) {
    mhr.MHExResult = F.Spare.MHExResult;
    mhr.MHResult = F.Spare.MHResult;
  }
  const std::uint32_t m = (old ^ st) | st;
  F.Spare.EventClass = 0x40000;
  F.Spare.EventCode = kRadioStateEvent;
  std::string text = Format("Состояние = 0x%x (%s)", +st, src);
  const std::int32_t z = F.Spare.ShleifId >= 1 ? +F.Spare.ShleifId : +F.Spare.SlaveId;
  if (mhr.UnknownZone || z < 1) {
    text = Format("(Зона %d - нет в конфигурации)", +mhr.zoneNum) + text;
    F.Spare.EventCode = 191;
    F.Spare.EventClass = 0x42000;
  }
  WriteSpare(F, text);
  if (z >= 1) {
    const std::int32_t zone = mhr.zoneNum;
    if (Bit(st, 2)) SpareEvent(F, 110, Format("%d°C (%s)", +buf[7], src));
    if (Bit(st, 1)) SpareEvent(F, 192, Format("%d%% (%s)", +buf[7], src));
    if (Bit(st, 0)) SpareEvent(F, kRadioStateEvent, Format("Уровень сигнала = %d (%s)", +buf[8], src));
    if (Bit(m, 3)) {
      F.Spare.IsShifted = !Bit(st, 3);
      ForwardMHRCopy(F, F.Spare, zone, 183, sources[3], src, 1);
    }
    if (Bit(m, 4)) ForwardMHRCopy(F, F.Spare, zone, Bit(st, 4) ? 31 : 32, sources[2], src, 0);
    if (Bit(m, 5)) ForwardMHRCopy(F, F.Spare, zone, Bit(st, 5) ? 31 : 32, sources[1], src, 0);
    if (Bit(m, 6)) ForwardMHRCopy(F, F.Spare, zone, Bit(st, 6) ? 53 : 54, sources[0], src, 0);
    if (Bit(m, 7)) ForwardMHRCopy(F, F.Spare, zone, Bit(st, 7) ? 37 : 39, sources[3], src, 0);
  }
  // The spare began as a copy of the record: only the events written here are added.
  mhr.LoggedEventCount += F.Spare.LoggedEventCount - countBefore;
  return TMHEnd::Finish;
}

TMHEnd RadioSystemState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = kRadioStateEvent;
  F.Spare = mhr;
  const auto s = static_cast<std::uint8_t>((mhr.Mask >> 24) & 0xFF);
  bool stored = false;
  const std::uint32_t c = SwapSensorByte(F, -1, s, stored) ^ s;
  const std::int32_t k =
      RadioSystemSource(static_cast<std::uint8_t>(mhr.Mask & 0xFF), static_cast<std::uint8_t>((mhr.Mask >> 16) & 0xFF));
  if (k == 0) return TMHEnd::Finish;
  const std::string src = KrnRadioSourceToStr(k, 0);
  xLogMHREvent(F, mhr, Format("Состояние = 0x%x (%s)", +s, src), F.DM, false, 0);
  const bool unit17 = k == 17;
  const bool receiver32 = k == 32;
  const bool other = k == 40 || k == 56;
  const auto battery = [&](int N, std::int64_t Number) {
    ForwardMHRCopy(F, F.Spare, -1, Bit(s, N) ? 31 : 32, Number, src, 0);
  };
  const auto caseState = [&](int N, std::int64_t Number) {
    ForwardMHRCopy(F, F.Spare, -1, Bit(s, N) ? 53 : 54, Number, src, 0);
  };
  if (Bit(c, 0) && Bit(s, 0)) RadioEvent(F, unit17 ? "Блокирование радиоэфира" : "Радиоканал заблокирован", src);
  if (Bit(s, 1) && other) RadioEvent(F, "Общая ошибка радиосети", src);
  if (Bit(c, 2)) caseState(2, 0);
  if (Bit(c, 3)) {
    if (receiver32) battery(3, 33);
    if (other) RadioEvent(F, Bit(s, 3) ? "Общее понижение питания" : "Восстановление питания", src);
  }
  if (Bit(c, 4)) {
    if (unit17) battery(4, 18);
    if (receiver32 && Bit(s, 4)) RadioEvent(F, "Успешная регистрация детектора", src);
    if (other) battery(4, 41);
  }
  if (Bit(c, 5)) {
    if (unit17) battery(5, 19);
    if (receiver32 && Bit(s, 5)) RadioEvent(F, "Неудачная регистрация детектора", src);
    if (other) battery(5, 42);
  }
  if (Bit(c, 6) && unit17) caseState(6, 17);
  if (Bit(s, 7) && unit17) RadioEvent(F, "Ошибка! Требуется рестарт!", src);
  return TMHEnd::Finish;
}

}  // namespace radio_state
}  // namespace

std::array<std::int32_t, 4> RadioDeviceSources(std::uint8_t Family, std::uint8_t SubFamily) noexcept {
  if (Family == 4) return {24, 25, 26, 27};
  if (Family == 6 && SubFamily == 2) return {48, 49, 50, 51};
  if (Family == 6 && SubFamily == 3) return {56, 57, 58, 59};
  return {0, 0, 0, 0};
}

std::int32_t RadioSystemSource(std::uint8_t Kind, std::uint8_t SubKind) noexcept {
  if (Kind == 3) return 17;
  if (Kind == 5 && SubKind == 2) return 32;
  if (Kind == 5 && SubKind == 3) return 40;
  if (Kind == 6 && SubKind == 3) return 56;
  return 0;
}

TMHEnd pmRadioSystemState(TMHFrame& F) { return radio_state::RadioDeviceState(F); }
TMHEnd pmRadioSystemState2(TMHFrame& F) { return radio_state::RadioSystemState(F); }

}  // namespace qardoa::krn
