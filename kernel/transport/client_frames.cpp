#include "kernel/transport/client_frames.h"

#include <algorithm>
#include <cstring>

#include "kernel/globals/hex_texts.h"

namespace qardoa::krn {

std::optional<TFrameHeader> ReadFrameHeader(std::span<const std::uint8_t> Frame) noexcept {
  if (Frame.size() < kFrameHeaderSize) return std::nullopt;
  TFrameHeader header;
  header.Code = static_cast<std::int16_t>(Frame[0] | (Frame[1] << 8));
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(Frame[2 + i]) << (8 * i);
  header.Length = static_cast<std::int32_t>(length);
  return header;
}

void WriteFrameHeader(std::uint8_t* Out, std::int16_t Code, std::int32_t Length) noexcept {
  const auto code = static_cast<std::uint16_t>(Code);
  const auto length = static_cast<std::uint32_t>(Length);
  Out[0] = static_cast<std::uint8_t>(code);
  Out[1] = static_cast<std::uint8_t>(code >> 8);
  for (std::size_t i = 0; i < 4; ++i) Out[2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void WriteWideFrameHeader(std::uint8_t* Out, std::int32_t Code, std::int32_t Length) noexcept {
  const auto code = static_cast<std::uint32_t>(Code);
  const auto length = static_cast<std::uint32_t>(Length);
  for (std::size_t i = 0; i < 4; ++i) {
    Out[i] = static_cast<std::uint8_t>(code >> (8 * i));
    Out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  }
}

bool ReceivedCodeCarriesSecret(std::int16_t Code) noexcept {
  return Code == 23 || Code == 40 || Code == 81;
}

bool SentCodeCarriesSecret(std::int16_t Code) noexcept {
  return Code == 56 || Code == 57 || Code == 82;
}

std::string ActivityHex(std::span<const std::uint8_t> Frame, bool Received, std::size_t Limit) {
  const std::optional<TFrameHeader> header = ReadFrameHeader(Frame);
  std::size_t count = Limit == 0 ? Frame.size() : std::min(Frame.size(), Limit);
  if (header && (Received ? ReceivedCodeCarriesSecret(header->Code)
                          : SentCodeCarriesSecret(header->Code)))
    count = kFrameHeaderSize;
  return ArrToHexStr(Frame.first(count));
}

}  // namespace qardoa::krn
