// The removal of a deleted object from the object cache.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
// Removes the object, deleted in the database, with its branch from the object cache;
// objCode tells the kind of deletion.
void delObjectFromKC(std::int32_t ObjId, const std::string& ThreadName, std::int32_t objCode);

}  // namespace qardoa::krn
