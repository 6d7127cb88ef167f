#include "devcore/netnode/file_store.h"

namespace qardoa::devcore::netnode {

// pending: File store and host file requests (xfile)
void init_file_store() {}
// pending: File store and host file requests (xfile)
void end_file_store() {}

}  // namespace qardoa::devcore::netnode
