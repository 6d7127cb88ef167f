#pragma once

#include <array>
#include <cstdint>

// The plug-in's random-byte generator: a 9-byte shift register whose step the
// packet layer shares. It fills the key store's filler bytes and the random
// bytes of the packet layer.
namespace qardoa::devcore::netnode {

using random_state = std::array<uint8_t, 9>;

// One step of the register: returns the new byte and shifts it in at s[0].
uint8_t random_step(random_state& s);

// Seeds the plug-in's generator from the system's entropy source (start-up);
// a state of all zeros would repeat zeros forever, so it is never kept.
void seed_random_bytes();
void seed_random_bytes(const random_state& state);  // tests
uint8_t random_byte();

}  // namespace qardoa::devcore::netnode
