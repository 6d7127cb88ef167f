// The code pages that text meets at the edges of the system (records, wire, files,
// journals). Text in memory is UTF-8; every conversion to and from the stored byte forms
// goes through this one codec: tables for the single-byte pages, the C library's iconv
// converter for the East-Asian multi-byte ones. It never consults the C library's locale:
// the kernel's code page is derived from LANG alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa {

// The byte encodings the codec converts, by their Windows / DOS code-page number.
enum class CodePage : std::uint16_t {
  Cp866 = 866,
  Cp874 = 874,
  Cp932 = 932,
  Cp936 = 936,
  Cp949 = 949,
  Cp950 = 950,
  Cp1250 = 1250,
  Cp1251 = 1251,
  Cp1252 = 1252,
  Cp1253 = 1253,
  Cp1254 = 1254,
  Cp1255 = 1255,
  Cp1256 = 1256,
  Cp1257 = 1257,
  Cp1258 = 1258,
  Utf8 = 65001,
};

// Stands in, when encoding to a single-byte page, for a character the page lacks.
inline constexpr char kUnmappableByte = '?';
// Stands in, when decoding, for a byte the page leaves undefined (and for malformed UTF-8).
inline constexpr char32_t kReplacementChar = 0xFFFD;

// The Windows ANSI code page of a LANG value ("ru_RU.UTF-8" gives 1251): the language is
// LANG up to its first ".", lowered and cut at its first "_"; unset LANG counts as "en_US".
int AnsiCodePageOfLang(const char* Lang);

// The codec's page for a code-page number; other numbers fall back to Windows-1252, the
// page of every language the mapping does not name.
CodePage CodePageFromNumber(int Number);

// The kernel's single-byte code page: chosen from LANG at the first call and kept for the
// life of the process.
CodePage KernelCodePage();

// Number of bytes the encoding of Utf8Text takes (one per character in a single-byte page).
// A character the page lacks, and malformed UTF-8, encode as kUnmappableByte.
std::size_t EncodedLength(std::string_view Utf8Text, CodePage Page);

// Encodes Utf8Text and writes the first min(encoded length, MaxBytes) bytes to Dest;
// returns how many were written. For the multi-byte pages the cut falls on bytes, not
// characters.
std::size_t EncodeInto(std::string_view Utf8Text, CodePage Page, std::uint8_t* Dest,
                       std::size_t MaxBytes);

// The whole encoding of Utf8Text.
std::string EncodeText(std::string_view Utf8Text, CodePage Page);

// Decodes Count bytes (zero bytes included) into UTF-8. Undefined bytes and malformed
// multi-byte sequences give U+FFFD; nothing past Count is read.
std::string DecodeBytes(const std::uint8_t* Bytes, std::size_t Count, CodePage Page);
inline std::string DecodeBytes(std::string_view Bytes, CodePage Page) {
  return DecodeBytes(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size(), Page);
}

// Number of characters in a UTF-8 text; each malformed byte counts as one.
std::size_t Utf8CharCount(std::string_view Utf8Text);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& Dest, char32_t Code);

}  // namespace qardoa
