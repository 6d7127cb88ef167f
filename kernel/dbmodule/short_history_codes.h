// The short-history code table: pairs of event code and the flag of the client kinds
// whose short history shows the code, read from TEC_CODES at start.
#pragma once

#include <vector>

#include "kernel/types/message_predicates.h"

namespace qardoa::krn {

// A copy of the table, sorted by code.
// pending: kernel database module start-up load
std::vector<TKrnCodeValue> ShortHistoryCodes();
void SetShortHistoryCodes(std::vector<TKrnCodeValue> Codes);

}  // namespace qardoa::krn
