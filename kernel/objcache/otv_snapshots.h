// The state snapshots of objects that the client links keep.
// pending: Object configuration cache
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TkrnOtvSnapshots {
 public:
  // Updates the object's state snapshots on all links.
  static void UpdateAllRecsByDevId(std::int32_t ObjId, std::int32_t State, std::int32_t StateEx,
                                   std::int32_t StateHw);
};

}  // namespace qardoa::krn
