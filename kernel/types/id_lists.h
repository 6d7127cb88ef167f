// Lists of ids the kernel's caches hand out: the caller owns the list, and a method that
// fills one clears it first.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/types/shared_records.h"

namespace qardoa::krn {

// A growable array of 32-bit ids (object ids, customer card ids).
using Tabc = std::vector<std::int32_t>;
// A growable array of unsigned 32-bit ids (alarm ids).
using Tabu = std::vector<std::uint32_t>;

using T2IA = std::vector<T2IntRec>;

}  // namespace qardoa::krn
