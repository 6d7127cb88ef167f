#pragma once

// The plug-in's file store and the host's file requests.
namespace qardoa::devcore::netnode {

void init_file_store();
void end_file_store();

}  // namespace qardoa::devcore::netnode
