#pragma once

#include <cstdint>

// The device table service: the handler of mx 64.
namespace qardoa::devcore::netnode {

constexpr int32_t table_service_mx = 64;

int32_t table_service(void* data, int32_t length);

}  // namespace qardoa::devcore::netnode
