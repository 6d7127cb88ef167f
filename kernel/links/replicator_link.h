// The replicator link's side of a defragmentation run: the notice that the kernel is
// ready to let the replicator have the database.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// Tells the replicator the kernel is ready; the send's result (1 when sent).
std::int32_t SendReplicatorReadyForDefrag();

}  // namespace qardoa::krn
