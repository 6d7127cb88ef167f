// The xapi request of the device runtime as dw.so writes it and reads its reply, and the
// requests of the table service (mx 64) it carries. Little-endian:
//   0  4  request tag, returned unchanged
//   4  4  mx number
//   8  4  data length N
//  12  N  data
// A reply carries the service's output as its data; a refused call carries N = 4 and a
// negative 32-bit result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qardoa::dw {

using bytes = std::vector<uint8_t>;

constexpr uint16_t kXapiPacket = 33033;
constexpr std::size_t kXapiHead = 12;
constexpr std::size_t kXapiMaxPacket = 1024;
constexpr uint32_t kTableService = 64;

// Service 0x401 of mx 64: the devices.
constexpr uint16_t kDevices = 0x401;
enum : uint16_t { kCreate = 0, kDelete = 1, kQuery = 2, kCount = 4, kList = 6 };

// Device request head: service (2), function (2), argument (4).
bytes DeviceRequest(uint16_t Function, uint32_t Argument, std::size_t Size = 8);

bytes EncodeXapiRequest(uint32_t Tag, uint32_t Mx, const bytes& Data);

// The reply data of the request tagged Tag for mx Mx, empty when the packet is not such a
// reply or its length field disagrees with it.
std::optional<bytes> DecodeXapiReply(const uint8_t* Packet, std::size_t Length, uint32_t Tag, uint32_t Mx);

// True when the reply data is the refusal of the call (N = 4, a negative result).
bool IsRefusal(const bytes& Data);

// The list reply of the service read into the 876-byte layout the caller takes: offset 0
// the service's length, 4 the filter, 8 the count, 12 the items. Empty when the data is
// not a list with at most 8 whole items.
std::optional<bytes> ListReplyLayout(const bytes& Data);

}  // namespace qardoa::dw
