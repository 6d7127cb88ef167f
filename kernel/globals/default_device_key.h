// The kernel's default device key, which a unit without a key of its own is given, and
// the default GPRS answer time-out of units that set none. The key is a secret: it is
// never written to a log.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// Four 32-bit words; replaced when a unit delivers a new key.
extern std::array<std::atomic<std::uint32_t>, 4> KrnDefaultDeviceKey;
void SetKrnDefaultDeviceKey(const std::array<std::uint32_t, 4>& Words);
// Sets the key from its setting: 32 hexadecimal digits, each word most significant digit
// first. Anything else gives the zero key and false (an empty setting means no key).
bool SetKrnDefaultDeviceKeyText(std::string_view Text);
// Each word as 8 hexadecimal digits, most significant first, the four in order.
std::string KrnDefaultDeviceKeyText();

// Minutes; 0 or less counts as 1.
extern std::atomic<std::int32_t> KrnDefaultGprsAnswerTimeout;

}  // namespace qardoa::krn
