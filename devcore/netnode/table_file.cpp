#include "devcore/netnode/table_file.h"

namespace qardoa::devcore::netnode {

// pending: Device table file and table update
int load_table_file(const std::string&) { return 0; }

}  // namespace qardoa::devcore::netnode
