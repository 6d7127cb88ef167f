#include "kernel/alarms/reaction_alarm_cache.h"

namespace qardoa::krn {

bool TKrnCacheAlarmreact::TryUpdateLastEventId(std::uint32_t, std::uint32_t, std::int32_t,
                                               const TActionUpdateEvId&) {
  return false;
}

TKrnCacheAlarmreact* KrnCacheAlarmreact() noexcept { return nullptr; }

}  // namespace qardoa::krn
