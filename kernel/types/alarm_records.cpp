#include "kernel/types/alarm_records.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qardoa::krn {

TKrnMpoAlarmRec MpoAlarmToWire(const TmpoAlarmRec& Alarm) {
  TKrnMpoAlarmRec wire;
  wire.id_obj = Alarm.objId;
  wire.Id_Glass = Alarm.Id_Glass;
  wire.ID_Alarm = static_cast<std::int32_t>(Alarm.id);
  if (Alarm.IsRemovalMarker()) {
    wire.Deleted = true;
    return wire;
  }
  wire.AlarmDate = Alarm.AlarmDate;
  wire.EventsDate = Alarm.AlarmDate;
  wire.AlarmFact = Alarm.AlarmFact;
  wire.AlarmStatus = Alarm.AlarmStatus;
  wire.operaction = Alarm.OperActionId;
  wire.OperAppLink = 0;
  wire.Deleted = false;
  // Only the text's own bytes: a record may hold anything past its length.
  const std::uint8_t length = std::min<std::uint8_t>(Alarm.fINFO.Bytes[0], 64);
  wire.fINFO.Bytes[0] = length;
  std::copy_n(Alarm.fINFO.Bytes.begin() + 1, length, wire.fINFO.Bytes.begin() + 1);
  return wire;
}

TMpoAlarmWireBytes MpoAlarmWireBytes(const TmpoAlarmRec& Alarm) {
  static_assert(std::endian::native == std::endian::little, "the wire record is the packed record's bytes");
  const TKrnMpoAlarmRec wire = MpoAlarmToWire(Alarm);
  TMpoAlarmWireBytes out{};
  std::memcpy(out.data(), &wire, out.size());
  return out;
}

}  // namespace qardoa::krn
