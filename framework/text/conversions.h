// The small value conversions the whole kernel shares: fixed-size short-string fields,
// byte strings in the kernel's single-byte code page, integer and boolean parsing with a
// fallback, IPv4 texts and hexadecimal dumps for logs.
//
// None of these raises on bad input: parsers return their default, the rest have no
// failure result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "framework/text/code_page.h"

namespace qardoa {

// Short string of N characters (N 1..255), stored in a field of N + 1 bytes:
//   offset 0  length L (0 <= L <= N)
//   offset 1  N bytes; the first L hold the text in the given code page, the rest are
//             left as they were by the writer.
inline constexpr std::size_t kShortStrMaxLength = 255;

// Decodes the L bytes of Field (the whole field, length byte included). A length byte
// above the field's capacity, which no writer produces, is taken as the capacity.
std::string ShortStrToStr(std::span<const std::uint8_t> Field, CodePage Page = KernelCodePage());

// Stores Text into the field at Dest whose declared size (length byte included) arrives
// as an 8-bit value: at most (Size - 1) mod 256 bytes, so a 256-byte field (Size 0) takes
// 255 and a 1-byte field an empty string. Longer text is cut without a mark; the bytes
// behind the stored text keep their old contents.
void StrToShortStr(std::string_view Text, std::uint8_t* Dest, std::uint8_t Size,
                   CodePage Page = KernelCodePage());

// The same with a 32-bit size: at most Size - 1 bytes for Size 1..256, otherwise 255.
void StrToShortStrClamped(std::string_view Text, std::uint8_t* Dest, std::int32_t Size,
                          CodePage Page = KernelCodePage());

// The same for a field given as a span: at most min(size, 256) - 1 bytes; an empty span
// receives nothing.
void StrToShortStr(std::string_view Text, std::span<std::uint8_t> Field,
                   CodePage Page = KernelCodePage());

// Raw copy into a short string without conversion: L = min(Count, MaxLength, 255) bytes
// (a negative count or maximum counts as 0).
void BufToShortStr(const std::uint8_t* Src, std::int32_t Count, std::uint8_t* Dest,
                   std::int32_t MaxLength);

// One character per byte (U+0000..U+00FF, no code page), stopping at the first zero byte
// or after MaxCount bytes; a null buffer gives an empty text.
std::string BufToStr(const std::uint8_t* Buf, std::uint32_t MaxCount);

// Decodes exactly Count bytes (zero bytes included) from the kernel's code page; a count of
// 0 or less, or a null buffer, gives an empty text.
std::string BufToStrCodepage(const std::uint8_t* Buf, std::int32_t Count);

// Encodes Text into the kernel's code page and copies its bytes to Dest, at most DestSize
// of them; returns the number written.
std::int32_t StrToBufCodepage(std::uint8_t* Dest, std::size_t DestSize, std::string_view Text);

// Converts Text to the given (by default the kernel's) code page. True with the bytes when
// the conversion round-trips character for character; otherwise false with the text's
// UTF-8 bytes. SkipBom leaves a leading U+FEFF out. An empty text gives true and no bytes.
bool TryStrToCodepage(std::string_view Text, std::string& Out, bool SkipBom,
                      CodePage Page = KernelCodePage());

// Decodes bytes of the given (by default the kernel's) code page; AddBom puts U+FEFF first.
std::string CodepageToStr(std::string_view Bytes, bool AddBom, CodePage Page = KernelCodePage());

// Integer text: optional leading blanks, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Anything else (trailing blanks
// included), an empty text or a decimal value outside the width gives the default. A
// hexadecimal text is a bit pattern of the width ("$FFFFFFFF" is -1 in 32 bits).
std::int32_t StrToIntOrDefault(std::string_view S, std::int32_t Def);
// Parsed as a signed 64-bit integer; its low 32 bits.
std::uint32_t StrToUInt32OrDefault(std::string_view S, std::uint32_t Def);
// The parsed value passed through Adjust when one is given; Def when the text is no
// integer or Adjust raises.
std::int64_t StrToInt64OrDefault(std::string_view S, std::int64_t Def,
                                 const std::function<std::int64_t(std::int64_t)>& Adjust = {});
// Parsed as a signed 32-bit integer; its low 16 bits, without a range check.
std::uint16_t StrToWordOrDefault(std::string_view S, std::uint16_t Def);
// An integer gives false for zero and true otherwise; "True" and "False" in any letter
// case give their value; anything else the default.
bool StrToBoolOrDefault(std::string_view S, bool Def);

// "%d.%d.%d.%d" of bits 0-7, 8-15, 16-23, 24-31: an address held in network order in
// memory and read as a little-endian integer.
std::string IPv4ToStr(std::uint32_t Address);

// Hexadecimal dump: each byte as two upper-case digits followed by Separator.
//   WithAddress   first "0x%X:%d" of the data's address and Count
//   BytesPerLine  bytes per line; 0 writes everything on one line
//   Limit         when not 0, only the first Limit bytes are shown: with lines, the rest
//                 up to the last line is replaced by a row of dots; without, by "..."
//   WithOffsets   a ruler above, the offset in front of each line, a rule below
// A Count of 0 gives no byte part.
std::string BytesToHexDump(const void* Data, std::uint32_t Count, bool WithAddress,
                           std::uint8_t BytesPerLine, std::uint32_t Limit, bool WithOffsets,
                           char Separator);

}  // namespace qardoa
