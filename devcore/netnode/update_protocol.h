#pragma once

// The update and file-transfer protocol with devices: its periodic step.
namespace qardoa::devcore::netnode {

void netnode_poll();

}  // namespace qardoa::devcore::netnode
