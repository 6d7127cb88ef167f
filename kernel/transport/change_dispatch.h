// The dispatch of one change message by its object and action codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TKrnUpdateHandler;

// pending: change message dispatch
// Applies one change; the id of the device whose branch is to be re-initialised, 0 or -1
// for none. Records the change and answers what a test set (0 by default).
std::int32_t DoUpdateQardoObject(TKrnUpdateHandler& Handler, std::int32_t objCode, std::int32_t actCode,
                                 const std::string& Text, std::uint64_t link, std::int32_t mode);

struct TAppliedChange {
  std::int32_t objCode = 0;
  std::int32_t actCode = 0;
  std::string Text;
  std::uint64_t link = 0;
  std::int32_t mode = 0;
};
std::vector<TAppliedChange> TakeAppliedChanges();
void SetAppliedChangeResult(std::int32_t Result);

}  // namespace qardoa::krn
