// The kernel's main data module ("mdm"): created by the start's database connection, freed
// by the stop; the notices, the timers and the work without the database use it.
#pragma once

#include <memory>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

extern std::unique_ptr<TDM_44> KrnMainDM;

// The main module exists and holds a connection.
bool KrnMainDMConnected();

}  // namespace qardoa::krn
