// The date predicates a maintenance request's availability mask may keep.
#pragma once

#include <string>
#include <string_view>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// The predicates kept so far from the pieces of one mask.
struct TMaskDateResult {
  std::string Text;  // joined by "; "
  bool Found = false;
  TDateTime ClientDate = 0;  // of the last kept clientdate
};

// Keeps one trimmed piece of a mask's date part: "allday", "everyday", "weekend", or
// "clientdate" followed by a valid dd.mm.yyyy date; any other piece is dropped.
// pending: Database operations: client feeds, persons and imports
void AddMaskDatePredicate(TMaskDateResult& Result, std::string_view Piece);

}  // namespace qardoa::krn
