#include "dbupdate/qrddbupdate/data_module.h"

namespace qardoa::dbup {

// pending: Action templates and scenarios
bool TDM1::TryToLoadActionTemplates(const TConnectionArgs&, const std::string&, bool) {
  return false;
}

}  // namespace qardoa::dbup
