#pragma once

#include <cstddef>
#include <cstdint>

// xapi: the host calls an mx object remotely. Request and reply are the
// payload of packet type 33033, little-endian:
//   0  4  request tag, returned unchanged
//   4  4  mx number
//   8  4  data length N (request data in a request, reply data in a reply)
//  12  N  data
// The mx object gets the request data in a block of xapi_max_data bytes
// (zero past the received bytes) and writes its reply in place.
extern "C" {
// Starts the workers and registers the handler of packet type 33033; 0, or -1.
int32_t init_xapi();
// Removes the handler and joins the workers after the requests they hold;
// the unregistration's result.
int32_t exit_xapi();
// The packet intake's entry: 0 when the request was taken, -1 otherwise.
int32_t xapi_receive(int32_t port, const void* data, int32_t length);
}

namespace qardoa::devcore {

constexpr int32_t packet_type_xapi = 33033;
constexpr std::size_t xapi_header_size = 12;
constexpr std::size_t xapi_max_packet = 1024;
constexpr std::size_t xapi_max_data = xapi_max_packet - xapi_header_size;
static_assert(xapi_max_data == 1012);
// Requests served at once, unless the "xapi" section says "workers N".
constexpr int xapi_default_workers = 16;
constexpr int xapi_max_workers = 256;
// The reply data of an mx object that claims more than the block holds.
constexpr int32_t xapi_reply_too_large = -5;

}  // namespace qardoa::devcore
