// The active alarm reactions of the service organisations, as a data module holds them.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// pending: vehicles, maps and miscellaneous database operations
// Reloads the module's list of active reactions; counts the calls.
void RefreshActiveOrgReactList(TDM_44* DM);
std::int32_t RefreshActiveOrgReactListCount();

}  // namespace qardoa::krn
