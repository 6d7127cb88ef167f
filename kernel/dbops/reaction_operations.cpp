#include "kernel/dbops/reaction_operations.h"

namespace qardoa::krn {

bool xReactDropAlarm(TDM_44&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t) {
  return false;
}

bool AlarmreactDBFunc_ActionSetEvIdByAlarmId(TDM_44&, std::uint32_t, std::uint32_t) {
  return false;
}

}  // namespace qardoa::krn
