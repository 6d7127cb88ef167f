// The reaction alarm cache: the reactions of crews and organisations to alarms.
#pragma once

#include <cstdint>
#include <functional>

namespace qardoa::krn {

class TKrnCacheAlarmreact {
 public:
  using TActionUpdateEvId = std::function<bool(std::uint32_t AlarmId, std::uint32_t idEvent)>;
  // Moves the reaction records of OldAlarmId to NewAlarmId.
  bool TryUpdateLastEventId(std::uint32_t OldAlarmId, std::uint32_t NewAlarmId,
                            std::int32_t ActionCode, const TActionUpdateEvId& dbfuncActionUpdateEvId);
};

// The one instance; null while there is none.
// pending: Reaction alarm cache and action state machine
TKrnCacheAlarmreact* KrnCacheAlarmreact() noexcept;

}  // namespace qardoa::krn
