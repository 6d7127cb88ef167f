// Lists of ids the kernel's caches hand out: the caller owns the list, and a method that
// fills one clears it first.
#pragma once

#include <cstdint>
#include <vector>

namespace qardoa::krn {

// A growable array of 32-bit ids (object ids, customer card ids).
using Tabc = std::vector<std::int32_t>;
// A growable array of unsigned 32-bit ids (alarm ids).
using Tabu = std::vector<std::uint32_t>;

struct T2IntRec {
  std::int32_t I0 = 0;
  std::int32_t I1 = 0;
};

using T2IA = std::vector<T2IntRec>;

}  // namespace qardoa::krn
