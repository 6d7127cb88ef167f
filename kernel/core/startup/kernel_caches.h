// The kernel's caches: created in one order before the database is connected, released in
// the reverse order by the stop and by a failed start.
#pragma once

#include <functional>
#include <string_view>

namespace qardoa::krn {

class TCfg;

// Creates every cache with the start volumes of Settings (Create), or releases them all.
// Releasing what was never created does nothing.
void InitKrnCaches(bool Create, const TCfg& Settings);

// Watches each step: the cache's name and whether it was created or released. Tests set
// it; empty otherwise.
using TCacheStepWatch = std::function<void(std::string_view Name, bool Create)>;
void SetCacheStepWatch(TCacheStepWatch Watch);

}  // namespace qardoa::krn
