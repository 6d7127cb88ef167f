// The bodies of the crew requests, read with every count and field checked against what
// is left of the body. Numbers are little-endian; a text is a signed 32-bit byte count and
// that many bytes of the kernel's code page.
//
//   16514 post state   text status, i32 crew id, [i32 status id when 4 bytes follow]
//   22048 accept       i32 card id, i32 crew id
//   24661 drop         i32 crew id, i32 card id
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qardoa::krn {

struct TGzPoStateBody {
  std::string Status;
  std::int32_t CrewId = 0;
  std::int32_t StatusId = -1;
};

// False, with Error naming the fault, for a body that is short or whose text count is
// negative or runs past its end.
bool ParseGzPoStateBody(std::span<const std::uint8_t> Body, TGzPoStateBody& Out, std::string& Error);
bool ParseGzAcceptBody(std::span<const std::uint8_t> Body, std::int32_t& CardId, std::int32_t& CrewId,
                       std::string& Error);
bool ParseGzDropCustBody(std::span<const std::uint8_t> Body, std::int32_t& CrewId, std::int32_t& CardId,
                         std::string& Error);

}  // namespace qardoa::krn
