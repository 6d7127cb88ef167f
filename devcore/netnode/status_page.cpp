#include "devcore/netnode/status_page.h"

namespace qardoa::devcore::netnode {

// pending: Status web page
int32_t start_status_page(int32_t) { return -1; }
// pending: Status web page
void stop_status_page() {}

}  // namespace qardoa::devcore::netnode
