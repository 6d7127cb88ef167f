#include "kernel/globals/client_send_switches.h"

namespace qardoa::krn {

std::atomic<bool> KrnUseCorraSendQueue{false};
std::atomic<bool> KrnDoLogClientAllowing{false};

}  // namespace qardoa::krn
