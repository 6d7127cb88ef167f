#include "kernel/objcache/vekra_sections.h"

namespace qardoa::krn {

// pending: extended properties, property links and Vekra sections
bool TVekraSections::Contains(std::int32_t) { return false; }

}  // namespace qardoa::krn
