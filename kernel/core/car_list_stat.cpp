#include "kernel/core/car_list_stat.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: kernel start-up, configuration and thread base
void SaveCarListStat() { NotePendingCall("SaveCarListStat", {}); }

// pending: kernel start-up, configuration and thread base
void RefillCarListStat() { NotePendingCall("RefillCarListStat", {}); }

}  // namespace qardoa::krn
