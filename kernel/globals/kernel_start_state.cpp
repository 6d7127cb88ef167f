#include "kernel/globals/kernel_start_state.h"

namespace qardoa::krn {

TKrnFlag KrnDBConnecting{false};
TKrnFlag KrnNotReady{true};
TKrnFlag KrnActive{false};
TKrnFlag KrnThreadsReady{false};
TKrnFlag KrnDevMessagesStopped{true};
TKrnFlag KrnCmdSendingForbidden{false};
TKrnFlag KrnDBRestoring{false};
std::atomic<TDateTime> KrnStartStamp{0};

std::atomic<std::int32_t> KrnDBVersion{0};
TKrnTextParam KrnDBIdentity1;
TKrnTextParam KrnDBIdentity2;
std::atomic<std::int32_t> KrnAppCode{kKrnAppCode};
std::atomic<std::int32_t> KrnWebServiceAppObjId{-1};
TKrnTextParam KrnAppName;
TKrnTextParam KrnCompName;
std::atomic<std::int32_t> KrnCompLA{0};

}  // namespace qardoa::krn
