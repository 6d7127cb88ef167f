#include "devcore/netnode/packet_format.h"

namespace qardoa::devcore::netnode {

// pending: Device packet format and protection
void derive_key_block(const key16&, key_block64& block) { block.fill(0); }

}  // namespace qardoa::devcore::netnode
