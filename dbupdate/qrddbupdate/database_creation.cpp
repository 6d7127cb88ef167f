#include "dbupdate/qrddbupdate/data_module.h"

namespace qardoa::dbup {

// pending: Database creation
bool TDM1::TryToCreateDB(const TConnectionArgs&, const std::string&, const std::string&,
                         std::int32_t) {
  return false;
}

}  // namespace qardoa::dbup
