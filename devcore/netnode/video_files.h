#pragma once

#include <cstddef>
#include <cstdint>

// Received video files: the announcement check of user data that starts a
// download, and the file handler.
namespace qardoa::devcore::netnode {

struct netnode_device;

// 0 when the udata announced a file whose download started (the record then
// does not reach the host), else a negative reason.
int32_t filter_udata(netnode_device& device, const uint8_t* udata, std::size_t length);

}  // namespace qardoa::devcore::netnode
