#pragma once

// SynLZ, first variant (compress1): a byte-oriented LZ77 with a 4096-entry hash
// of three-byte prefixes and 32-bit control words. Block layout:
//   size < 32768:  one 16-bit word with the size
//   otherwise:     16-bit word (size & 0x7FFF) | 0x8000, then 16-bit word size >> 15
//   then control words, literals and match tokens.
// The event index files of the report service are stored in these blocks, so the
// encoder's output must stay byte for byte what other readers expect.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qardoa {

// A block that does not decode to exactly the size in its header.
class ESynLzError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace synlz {

// Upper bound of a compressed block for Size input bytes.
std::size_t CompressBound(std::size_t Size);

// Compresses Size bytes into one block; answers the block length. Dest must hold
// CompressBound(Size) bytes. Size must stay below 2^31.
std::size_t Compress1(const std::uint8_t* Src, std::size_t Size, std::uint8_t* Dest);

// Uncompressed size stated by a block's header; throws ESynLzError when the block
// is too short to hold its header.
std::size_t DecompressedSize(const std::uint8_t* Block, std::size_t BlockLen);

// Decodes one block. Never reads past Block + BlockLen, never writes more than the
// header states; throws ESynLzError when the block does not decode to exactly that
// size. A header stating more than a block of that length can produce is refused
// before anything is allocated.
std::vector<std::uint8_t> Decompress1(const std::uint8_t* Block, std::size_t BlockLen);

}  // namespace synlz
}  // namespace qardoa
