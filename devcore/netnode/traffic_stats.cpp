#include "devcore/netnode/traffic_stats.h"

namespace qardoa::devcore::netnode {

// pending: Daily traffic statistics file
void create_statistics_timer() {}
// pending: Daily traffic statistics file
void delete_statistics_timer() {}

}  // namespace qardoa::devcore::netnode
