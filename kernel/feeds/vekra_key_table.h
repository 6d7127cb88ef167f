// The key table of a Vekra panel as the database knows it: the keys, their holders' names
// and the table's hash, for the workstation to compare with what the panel holds.
#pragma once

#include <cstdint>

#include "kernel/custcache/person_keys_cache.h"

namespace qardoa::krn {

class TDM_44;

// pending: database operations: client feeds, persons and imports
// Fills the key records and the holders' names of the device; the number of keys, or a
// negative value when the table cannot be read. Records the call.
std::int32_t GetAllVekraKeys(TDM_44& DM, std::int32_t DevId, TVekraKeys& Keys, std::uint32_t& Hash,
                             TVekraKeyAdds& Names);

}  // namespace qardoa::krn
