#pragma once

#include <cstddef>
#include <cstdint>

// The plug-in's CRC-32: reflected polynomial 0xEDB88320, register starting at
// 0xFFFFFFFF and never inverted. A trailer is the register stored
// little-endian, so the register over data and trailer is 0.
namespace qardoa::devcore::netnode {

constexpr uint32_t crc_register_start = 0xFFFFFFFFu;

uint32_t crc_register(const uint8_t* bytes, std::size_t count,
                      uint32_t reg = crc_register_start);

}  // namespace qardoa::devcore::netnode
