#include "kernel/requests/rights_model.h"

namespace qardoa::krn {

std::atomic<std::shared_ptr<TRightUsers>> KrnUsersRights;

// pending: Client request server and operator login
bool TRightUsers::CheckRight(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t) {
  return false;
}

}  // namespace qardoa::krn
