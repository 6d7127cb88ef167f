#include "kernel/transport/update_handler.h"

namespace qardoa::krn {

std::atomic<TKrnUpdateHandler*> KrnUpdateHandler{nullptr};

// pending: Client transport and change propagation
bool TKrnUpdateHandler::PushMSG(std::int32_t, std::int32_t, const std::string&, std::int32_t,
                                std::int32_t) {
  return false;
}

}  // namespace qardoa::krn
