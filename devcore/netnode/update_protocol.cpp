#include "devcore/netnode/update_protocol.h"

namespace qardoa::devcore::netnode {

// pending: Update and file-transfer protocol with devices
void netnode_poll() {}

}  // namespace qardoa::devcore::netnode
