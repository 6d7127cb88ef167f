#pragma once

#include <string>

// The device table file "netnode.tab" and the table update.
namespace qardoa::devcore::netnode {

// Loads the file into the device table: 0, or -1 after logging why.
int load_table_file(const std::string& path);

}  // namespace qardoa::devcore::netnode
