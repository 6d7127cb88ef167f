#pragma once

#include "devcore/netnode/device_record.h"

// The device packet layer's keys.
namespace qardoa::devcore::netnode {

// The four keys of a device key, used by the packet protection.
void derive_key_block(const key16& key, key_block64& block);

}  // namespace qardoa::devcore::netnode
