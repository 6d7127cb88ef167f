// The single-byte code pages that text meets at the edges of the system (records, wire,
// files, journals). Text in memory is UTF-8; every conversion to and from the stored
// byte forms goes through this one table-driven codec. It never consults the C library's
// locale: the kernel's code page is derived from LANG alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa {

// The byte encodings the codec converts. The single-byte ones carry their Windows / DOS
// code-page number.
enum class CodePage : std::uint16_t {
  Cp866 = 866,
  Cp1250 = 1250,
  Cp1251 = 1251,
  Cp1252 = 1252,
  Utf8 = 65001,
};

// Stands in, when encoding to a single-byte page, for a character the page lacks.
inline constexpr char kUnmappableByte = '?';
// Stands in, when decoding, for a byte the page leaves undefined (and for malformed UTF-8).
inline constexpr char32_t kReplacementChar = 0xFFFD;

// The Windows ANSI code page of a LANG value ("ru_RU.UTF-8" gives 1251): the language is
// LANG up to its first ".", lowered and cut at its first "_"; unset LANG counts as "en_US".
// Pages without a table here (Greek, Turkish, the East-Asian ones, …) are still named by
// their number, so callers can tell what the locale asked for.
int AnsiCodePageOfLang(const char* Lang);

// The codec's page for a code-page number; numbers without a table fall back to
// Windows-1252, the page of every language the mapping does not name.
CodePage CodePageFromNumber(int Number);

// The kernel's single-byte code page: chosen from LANG at the first call and kept for the
// life of the process.
CodePage KernelCodePage();

// Number of bytes the encoding of Utf8Text takes (one per character in a single-byte page).
std::size_t EncodedLength(std::string_view Utf8Text, CodePage Page);

// Encodes Utf8Text and writes the first min(encoded length, MaxBytes) bytes to Dest;
// returns how many were written. For UTF-8 the cut falls on bytes, not characters.
std::size_t EncodeInto(std::string_view Utf8Text, CodePage Page, std::uint8_t* Dest,
                       std::size_t MaxBytes);

// The whole encoding of Utf8Text.
std::string EncodeText(std::string_view Utf8Text, CodePage Page);

// Decodes Count bytes (zero bytes included) into UTF-8. Undefined bytes and malformed
// UTF-8 give U+FFFD.
std::string DecodeBytes(const std::uint8_t* Bytes, std::size_t Count, CodePage Page);
inline std::string DecodeBytes(std::string_view Bytes, CodePage Page) {
  return DecodeBytes(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size(), Page);
}

// Number of characters in a UTF-8 text; each malformed byte counts as one.
std::size_t Utf8CharCount(std::string_view Utf8Text);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& Dest, char32_t Code);

}  // namespace qardoa
