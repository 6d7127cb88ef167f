// The next free catalogue numbers (NCN) of new objects and labels.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;
class TKrnQuery;

// The highest NCN of the root objects plus 1; a negative answer of the read stays as it is.
std::int32_t xGetCatNextNumberForRoot(TDM_44& DM);
// The highest NCN of the objects of that kind plus 1, read the same way; the form with a
// query reads inside the caller's transaction.
std::int32_t xGetCatNextNumber(TDM_44& DM, std::int32_t CatId);
std::int32_t xGetCatNextNumber(TDM_44& DM, TKrnQuery& Query, std::int32_t CatId);
// The same for the labels of that kind.
std::int32_t xGetCatNextNumberLabels(TDM_44& DM, std::int32_t CatId);
std::int32_t xGetCatNextNumberLabels(TDM_44& DM, TKrnQuery& Query, std::int32_t CatId);

}  // namespace qardoa::krn
