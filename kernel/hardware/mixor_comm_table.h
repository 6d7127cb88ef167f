// Loading a Mixor server's communication table into the Mixor channel.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// pending: controller loading and controller services
// True when the table was loaded; EmptyTable loads an empty one.
bool DoLoadMixorCommTable(std::int32_t Id, bool EmptyTable);

}  // namespace qardoa::krn
