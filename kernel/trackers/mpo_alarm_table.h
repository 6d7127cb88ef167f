// The table of mobile-object alarms that the tracker messages keep, as the duty-officer
// packets read it: its lock, the ids of an object's or a glass's alarms, one alarm by id,
// and the packed copy of the table that workstations take whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kernel/types/alarm_records.h"
#include "kernel/types/id_lists.h"

namespace qardoa::krn {

// pending: tracker messages
class TkrnLocalMpoAlarmTable {
 public:
  void ToggleMPOAlarmsCS(bool) {}
  // ObjId > 0: the object's alarms (of glass GlassId when it is above 0); otherwise the
  // alarms of glass GlassId.
  Tabc GetMpoAlarmIdsList(std::int32_t, std::int32_t) { return {}; }
  std::optional<TmpoAlarmRec> GetMpoAlarmById(std::int32_t) { return std::nullopt; }
  bool GetZippedMPOAlarms(std::vector<std::uint8_t>& Buf, std::int32_t& Size, std::int32_t& RawSize) {
    Buf.clear();
    Size = 0;
    RawSize = 0;
    return false;
  }
  bool SetZippedMPOAlarms(std::span<const std::uint8_t> Buf, std::int32_t, bool) { return !Buf.empty(); }
  std::int32_t MpoAlarmCount() { return 0; }
};

// The kernel's one table; null while the tracker messages do not run.
// pending: tracker messages
inline TkrnLocalMpoAlarmTable* LocalMpoAlarmTable() noexcept { return nullptr; }

}  // namespace qardoa::krn
