// The check of a communicator firmware file before it is sent to a unit. Layout, little
// endian: payload length L (4 bytes), CRC-8/MAXIM of the payload (1 byte), the payload
// (L bytes) holding a signature text that begins with "QRD11".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qardoa::krn {

inline constexpr std::size_t kFWHeaderSize = 5;

// Text is the signature when the answer is true, else the failure text with the file
// name; Size and Checksum are the file's size and the payload's CRC as far as they were
// taken.
bool CheckFWFile(const std::string& FileName, std::string& Text, std::int64_t& Size,
                 std::uint8_t& Checksum);
// The same checks over the file's bytes.
bool CheckFWImage(std::span<const std::uint8_t> Image, const std::string& FileName,
                  std::string& Text, std::uint8_t& Checksum);

}  // namespace qardoa::krn
