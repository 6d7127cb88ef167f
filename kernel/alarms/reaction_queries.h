// What the reaction-alarm queries share: their result lists, the two rules by which an
// alarm belongs to a card or mobile object, and the executor kind test. The queries
// themselves are operations of TKrnCacheAlarmreact.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/types/shared_records.h"

namespace qardoa::krn {

using T3I64A = std::vector<T3Int64Rec>;
using T4IA = std::vector<T4IntRec>;

// Rule A: the alarm's card is idCust, and for a mobile object also its device idDevice.
bool ReactAlarmOfCardA(std::int32_t AlarmCust, std::int32_t AlarmDevice, std::int32_t idCust,
                       std::int32_t idDevice) noexcept;
// Rule B: a mobile object's alarm on device idDevice, or an alarm of card idCust. A mobile
// object's card matches only with its device.
bool ReactAlarmOfCardB(std::int32_t AlarmCust, std::int32_t AlarmDevice, std::int32_t idCust,
                       std::int32_t idDevice) noexcept;

// True for a cached organisation with findReact or a cached crew with findGz; type is the
// cached type, or -1.
bool ReactUseByReactGz(std::int32_t idExec, bool findReact, bool findGz, std::int32_t& type);

}  // namespace qardoa::krn
