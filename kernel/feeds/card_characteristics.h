// The holders of a card's access-control keys.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/custcache/cust_xo_cache.h"

namespace qardoa::krn {

class TDM_44;

// Appends the holders of keys granted through the card's access-control panel (number 0,
// role 0x40), the list emptied first with Clear; the number appended, -1 when the card's
// device is no access-control panel with access control on.
// pending: Database operations: client feeds, persons and imports
std::int32_t GetVekra_PACS_Keys(TDM_44& DM, std::int32_t CustId, TArrPers2& List, bool Clear);

}  // namespace qardoa::krn
