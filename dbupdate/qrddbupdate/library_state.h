// The state one loaded library keeps: its data module and its task latch. The latch lets
// the library accept one main task per load; queries pass it by.
#pragma once

#include "dbupdate/qrddbupdate/data_module.h"

namespace qardoa::dbup {

// The data module, created when the library is loaded and released when it is unloaded
// (null when its creation failed; the exports then report it).
TDM1* DataModule() noexcept;

// Takes the latch in one atomic step; false when a task already holds it.
bool TryTakeTask() noexcept;
// Frees the latch (a successful test update, or a creation that found its database).
void ReleaseTask() noexcept;

}  // namespace qardoa::dbup
