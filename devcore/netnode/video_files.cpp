#include "devcore/netnode/video_files.h"

namespace qardoa::devcore::netnode {

// pending: Received video files and the file handler
int32_t filter_udata(netnode_device&, const uint8_t*, std::size_t) { return -1; }

}  // namespace qardoa::devcore::netnode
