#include "dbupdate/qrddbupdate/data_module.h"

namespace qardoa::dbup {

// pending: Database version and attachment queries
bool TDM1::TryToVersionDB(const TConnectionArgs&, const std::string&, std::int32_t&) { return false; }

// pending: Database version and attachment queries
bool TDM1::TryToGetAttachments(const TConnectionArgs&, bool, std::vector<std::string>&) {
  return false;
}

}  // namespace qardoa::dbup
