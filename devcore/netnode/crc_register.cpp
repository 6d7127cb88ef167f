#include "devcore/netnode/crc_register.h"

#include <array>

namespace qardoa::devcore::netnode {
namespace {

constexpr std::array<uint32_t, 256> make_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kTable = make_table();

}  // namespace

uint32_t crc_register(const uint8_t* bytes, std::size_t count, uint32_t reg) {
  for (std::size_t i = 0; i < count; ++i) reg = kTable[(reg ^ bytes[i]) & 0xFF] ^ (reg >> 8);
  return reg;
}

}  // namespace qardoa::devcore::netnode
