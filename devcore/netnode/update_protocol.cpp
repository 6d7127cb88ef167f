#include "devcore/netnode/update_protocol.h"

namespace qardoa::devcore::netnode {

// pending: Update and file-transfer protocol with devices
void netnode_poll() {}
// pending: Update and file-transfer protocol with devices
int32_t update_handler(pkt_buf*) { return -1; }

}  // namespace qardoa::devcore::netnode
