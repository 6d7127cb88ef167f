#include "kernel/globals/obj_params_store.h"

namespace qardoa::krn {

// pending: tracker messages
std::atomic<bool> ObjParamsStoreKept{false};
std::atomic<bool> ObjParamsStoreInFiles{false};

}  // namespace qardoa::krn
