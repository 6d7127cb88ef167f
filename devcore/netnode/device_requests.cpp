#include "devcore/netnode/device_requests.h"

namespace qardoa::devcore::netnode {
namespace {
constexpr int32_t kNotSupported = 144;
}

// pending: Device requests and server commands
int32_t netnode_dioc(rcb*) { return kNotSupported; }

}  // namespace qardoa::devcore::netnode
