#include "kernel/core/main_data_module.h"

namespace qardoa::krn {

std::unique_ptr<TDM_44> KrnMainDM;

bool KrnMainDMConnected() { return KrnMainDM && KrnMainDM->DbConnected(); }

}  // namespace qardoa::krn
