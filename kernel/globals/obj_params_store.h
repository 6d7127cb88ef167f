// The switches of the tracker parameter store: whether the last parameter values of
// objects are kept, and whether they are kept in daily files rather than in OBJ_PARAMS.
// pending: tracker messages
#pragma once

#include <atomic>

namespace qardoa::krn {

extern std::atomic<bool> ObjParamsStoreKept;
extern std::atomic<bool> ObjParamsStoreInFiles;

}  // namespace qardoa::krn
