// Key holders for workstations: the whole list from the persons cache (1299, records of 792
// bytes, "<XOsEnd/>"), one holder's "<xo>" document with its photo (531: the 32-bit photo id
// and the bytes) sent just ahead of it, and one key row for the change propagation.
#pragma once

#include <cstdint>

#include "kernel/types/person_records.h"

namespace qardoa::krn {

class TDM_44;

inline constexpr std::uint16_t kXOsListCode = 1299;
inline constexpr std::uint16_t kXOPhotoCode = 531;

// Always false.
bool xGetXOs(TDM_44& DM, std::uint64_t Link);
// Always false; the link gets the document, or "<xo_error>" with the escaped message.
bool xGetXO(TDM_44& DM, std::uint64_t Link, std::int32_t id);
// Fills the key fields of the row; a missing row leaves the record as it was. Database
// errors reach the caller after the commit.
void xGetKey(TDM_44& DM, std::int32_t id, TKrnPersonKey& tKey);

}  // namespace qardoa::krn
