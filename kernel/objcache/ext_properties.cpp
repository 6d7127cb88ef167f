#include "kernel/objcache/ext_properties.h"

namespace qardoa::krn {

// pending: extended properties, property links and Vekra sections
void TObjPropsExt::_propex_Delete(std::int32_t) {}

// pending: extended properties, property links and Vekra sections
void TObjPropsExt::proplink_Delete(std::int32_t, const std::string&, const std::string&, const std::string&) {}

}  // namespace qardoa::krn
