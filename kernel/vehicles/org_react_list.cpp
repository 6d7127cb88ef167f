#include "kernel/vehicles/org_react_list.h"

#include <atomic>

namespace qardoa::krn {

namespace {
std::atomic<std::int32_t> gOrgReactReloads{0};
}  // namespace

// pending: vehicles, maps and miscellaneous database operations
void RefreshActiveOrgReactList(TDM_44*) { gOrgReactReloads.fetch_add(1); }

std::int32_t RefreshActiveOrgReactListCount() { return gOrgReactReloads.load(); }

}  // namespace qardoa::krn
