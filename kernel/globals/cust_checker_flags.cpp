#include "kernel/globals/cust_checker_flags.h"

namespace qardoa::krn {

std::atomic<bool> KrnCustCheckerStopped{false};
std::atomic<bool> KrnCustCheckerTestMode{false};
std::atomic<bool> KrnLogCustCheckerGenAlarmTZ{false};

}  // namespace qardoa::krn
