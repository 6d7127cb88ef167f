#include "kernel/alarms/cust_state_checker_info.h"

namespace qardoa::krn {

// pending: event tape, alarms and notifications
std::atomic<TKrnThrCustStateChecker*> KrnThrCustStateChecker{nullptr};

}  // namespace qardoa::krn
