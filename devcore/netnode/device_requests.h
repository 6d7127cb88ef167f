#pragma once

#include <cstdint>

#include "devcore/core/dioc.h"

// Device requests of the host and the server commands: the driver's DIOC entry.
namespace qardoa::devcore::netnode {

int32_t netnode_dioc(rcb* request);

}  // namespace qardoa::devcore::netnode
