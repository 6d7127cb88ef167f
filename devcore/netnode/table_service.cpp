#include "devcore/netnode/table_service.h"

namespace qardoa::devcore::netnode {

// pending: Device table service
int32_t table_service(void*, int32_t) { return -1; }

}  // namespace qardoa::devcore::netnode
