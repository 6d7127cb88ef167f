// The card-cache switch: on from the start. While on, requests read card details from the
// card cache and hand their card statements to the deferred SQL thread; while off, both go
// to the database directly.
#pragma once

#include <atomic>

namespace qardoa::krn {

extern std::atomic<bool> KrnUseCustsCache;

}  // namespace qardoa::krn
