#include "kernel/dbops/armed_reserve_checks.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: database operations: alarms, reactions and customers
void xCheckTzForArmedInOutRezTime(TDM_44&, const std::vector<std::int32_t>& TzIds, std::int32_t Mark) {
  std::vector<std::int64_t> args{Mark};
  args.insert(args.end(), TzIds.begin(), TzIds.end());
  NotePendingCall("xCheckTzForArmedInOutRezTime", std::move(args));
}

}  // namespace qardoa::krn
