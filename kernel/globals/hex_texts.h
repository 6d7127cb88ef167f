// Bytes, numbers and texts of device packets, logs and client messages: hex texts both
// ways, the log hex dump, URL encoding, the two fixed-point forms of sensor values,
// address and byte-order helpers and bit texts. Free functions without state; none lets
// a failure reach its caller.
//
// Sensor raw form: a 16-bit signed 8.8 fixed-point value with a bias; bit 15 marks a
// negative value whose magnitude is the raw value's two's complement; value = magnitude /
// 256 - 0.01, negated when negative. Hardware form: a signed 16-bit value x 100.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa::krn {

using TBytesView = std::span<const std::uint8_t>;

// Two upper-case hex digits per byte, for 1..65,535 bytes; empty for any other count.
std::string BufToHexStr(TBytesView Buf);
std::string ArrToHexStr(TBytesView Buf);
// SepChar between consecutive bytes unless it is '\0'.
std::string BufToHexStrSep(TBytesView Buf, char SepChar);
// One blank before every byte.
std::string BufToHexStrSpaced(TBytesView Buf);
bool IsBufZero(TBytesView Buf) noexcept;
// The big-endian number of Count (at most 8) bytes at Buf[Start]; 0 when they lie
// outside Buf.
void ReverseBytesToInt64(TBytesView Buf, std::int32_t Count, std::int32_t Start,
                         std::int64_t& Value) noexcept;

// Offset, 16 bytes in two groups and their characters per line, CR LF line ends; with
// rules a line of 79 U+001F above and of 79 U+001E below.
std::string BufToHexDump(TBytesView Buf, bool WithRules);

// Hex digit pairs into Buf, which receives Text.size() / 2 zero bytes first; stops at
// the first character that is not a hex digit; a final odd digit is ignored. True when
// every pair was written. A text needing more than Buf's size writes nothing and fails.
bool HexStrToBuf(std::string_view Text, std::span<std::uint8_t> Buf, std::int32_t& Count);
// Pairs into Buf (an odd text gets "0" appended); false, logged, for a non-hex pair.
bool HexStr2BA(std::string_view Text, std::vector<std::uint8_t>& Buf);
// Upper-case hex pairs of an even-length text appended to Stream (any other character
// counts as 0); an odd-length text writes nothing.
void HexStrToStream(std::string_view Text, std::vector<std::uint8_t>& Stream);
// Groups of four hex digits as UTF-16 code units; a shorter remainder is ignored. Empty,
// logged, on a bad group.
std::string UCS2ToANSI(std::string_view Text);

// Trimmed, upper-cased, one trailing 'H' dropped, hex digits up to the first other
// character; 0 for an empty text.
std::int64_t HexToInt(std::string_view Text);
// Trimmed, non-empty, at most 10 characters unless Unlimited, hex digits only.
bool isHex(std::string_view Text, bool Unlimited);
// Trimmed, 1 to 10 characters, decimal digits only.
bool IsDecStr(std::string_view Text);

// Percent-encoding of the UTF-8 bytes outside A-Z a-z 0-9 - _ . ~ (a blank gives %20).
std::string URLEncodeStr(std::string_view Text);

bool SensorRawToStr(std::uint16_t Raw, std::string& Text);
// ',' or '.' as the decimal separator; false and Raw 0 for an unreadable text.
bool StrToSensorRaw(std::uint16_t& Raw, std::string_view Text);
// The signed 8.8 fixed-point form of a decimal text ("," or "." as the mark) in the low 16
// bits; false and 0 for an unreadable text.
bool StrToFixed8_8(std::int32_t& Value, std::string_view Text);
bool SensorValue2ValueHW(std::uint16_t Raw, std::int16_t& Hw);
bool SensorValueHW2Str(std::int16_t Hw, std::string& Text, std::int32_t Decimals);
// "-" when Present is 0, else two decimals.
void SensorValueHWOrDash(std::int16_t Hw, std::string& Text, std::int32_t Present);
// "-" and true when the value was never measured (Measured 0), else SensorValueHW2Str with
// two decimals and its success.
bool SensorValueTextOrDash(std::int16_t Hw, std::string& Text, TDateTime Measured);
bool HWValueDiv100(std::int16_t Hw, std::int32_t& Value);

// Addresses hold the first octet in the low byte.
std::string IPaddress2Str(std::uint32_t Addr);
std::string Sock2Str(std::uint32_t Addr, std::uint16_t Port, bool SwapPort, bool Padded);
// "a.b.c.d" as a + b*256 + c*65536 + d*16777216 (parts not range-checked); 0 when bad.
std::int64_t Str2IPaddress(std::string_view Text);
std::uint32_t Str2IPaddressRev(std::string_view Text);

std::uint16_t Swap16(std::uint16_t Value) noexcept;
std::uint32_t SwapWordBytes(std::uint32_t Value) noexcept;

// Count characters put in front of Text, bit 0 last.
void IntToBitStr(std::string& Text, std::int64_t Value, std::int32_t Count);
// The last character is bit 0; each '1' sets its bit.
std::int32_t BitStrToInt(std::string_view Text);
// The 1-based numbers of the set bits, ascending, joined by ",".
std::string BitMaskToNumList(std::uint64_t Mask);

}  // namespace qardoa::krn
