// The braced text form of a 16-byte GUID as the clients send and the kernel stores it:
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", the first three groups read as little-endian
// numbers, the last two as bytes in order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qardoa::krn {

using TGuidBytes = std::array<std::uint8_t, 16>;

std::string GuidToString(const TGuidBytes& Guid);
// The GUID of its braced text (blanks around it allowed); none when the text is no GUID.
std::optional<TGuidBytes> StringToGuid(std::string_view Text);

}  // namespace qardoa::krn
