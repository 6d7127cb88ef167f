#pragma once

#include <cstdint>

// The status web page of the plug-in.
namespace qardoa::devcore::netnode {

// 0 when the page's server listens on the port, else -1.
int32_t start_status_page(int32_t port);
void stop_status_page();

}  // namespace qardoa::devcore::netnode
