// Checksums of device protocols and stored records, the kernel's photo digest (SHA-1's
// construction with shifts in place of rotations, as the stored digests were made), the
// published SHA-1 of a byte range, and the two XTEA wrappers of the device channels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qardoa::krn {

using TByteSpan = std::span<const std::uint8_t>;

std::uint8_t Crc8MaximByte(std::uint8_t DataByte, std::uint8_t Crc) noexcept;
// CRC-8/MAXIM-DOW.
std::uint8_t Crc8Maxim(TByteSpan Buf) noexcept;
// The same table step, started from the length of the buffer.
std::uint8_t Crc8Table(TByteSpan Buf) noexcept;
std::uint16_t Crc16ReflByte(std::uint16_t Crc, std::uint8_t DataByte) noexcept;
std::uint16_t Crc16ReflBuf(std::uint16_t Start, TByteSpan Buf) noexcept;
std::uint32_t Crc32Byte(std::uint32_t Crc, std::uint8_t DataByte) noexcept;
// CRC-32/JAMCRC: initial all ones, no final inversion; 0xFFFFFFFF for an empty buffer.
std::uint32_t Crc32NoFinalBuf(TByteSpan Buf) noexcept;
// The table step without inversions; 0 for an empty buffer whatever Start is.
std::uint32_t Crc32Update(std::uint32_t Start, TByteSpan Buf) noexcept;
// Pearson hashing with the kernel's permutation; 0 for an empty buffer.
std::uint8_t PearsonHash8(TByteSpan Buf) noexcept;
const std::array<std::uint8_t, 256>& PearsonTable() noexcept;

// The photo digest of Data: five words of 8 upper-case hex digits joined by blanks. Each
// call keeps its own state.
std::string PhotoDigestOfStream(TByteSpan Data);

struct TRec_PhotoIdAndSHA1 {
  std::int32_t id = 0;  // photo id
  std::string SHA1;  // digest text
  bool rez = false;
};

// The published SHA-1 of Size bytes from Start (from 0 when Start < 1), in the five-group
// form; empty, with a line in the log LogName, for a missing or empty stream.
std::string CalcSHA1FromMemIndy(const std::string* Stream, std::string_view LogName,
                                std::int64_t Start, std::int64_t Size);

// The cipher's default key, from configuration at start; none leaves the wrappers
// refusing an empty key text.
void SetKrnCipherDefaultKey(std::optional<std::array<std::uint32_t, 4>> Key);

// XTEA on one 8-byte block of a text of 1 to 8 single-byte characters (other lengths are
// left alone). Enciphering pads with random '!'..'4' and repeats while the block holds
// '#', at most 64 times. KeyText: 32 hex digits, or empty for the default key.
void tean(std::string& Text, std::array<std::uint8_t, 8>& Block, bool Encipher,
          std::string_view KeyText);
// Enciphers the first 8 characters into 16 hex digits (padding never '#' or '-'), or
// deciphers 16 hex digits into 8 characters.
void tean2(std::string& Text, bool Encipher, std::string_view KeyText);

}  // namespace qardoa::krn
