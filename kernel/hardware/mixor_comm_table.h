// Loading a Mixor server's communication table into the Mixor channel.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// Sends the communication table of the Mixor object Id (an empty one with EmptyTable) to the
// Mixor thread; the object's state tells whether it went (108/101) or not (109/102).
bool DoLoadMixorCommTable(std::int32_t Id, bool EmptyTable);

}  // namespace qardoa::krn
