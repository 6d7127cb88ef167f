#include "kernel/globals/hex_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HexTexts, BufferToHex) {
  const Bytes bytes = {0x01, 0xAB};
  EXPECT_EQ(BufToHexStr(bytes), "01AB");
  EXPECT_EQ(ArrToHexStr(bytes), "01AB");
  EXPECT_EQ(BufToHexStrSep(bytes, ':'), "01:AB");
  EXPECT_EQ(BufToHexStrSep(bytes, '\0'), "01AB");
  EXPECT_EQ(BufToHexStrSpaced(bytes), " 01 AB");
  EXPECT_EQ(BufToHexStr({}), "");
  EXPECT_EQ(BufToHexStr(Bytes(65536, 1)), "");
  EXPECT_EQ(BufToHexStr(Bytes(65535, 1)).size(), 131070u);
  EXPECT_TRUE(IsBufZero({}));
  EXPECT_TRUE(IsBufZero(Bytes(5, 0)));
  EXPECT_FALSE(IsBufZero(Bytes{0, 0, 1}));

  std::int64_t value = -1;
  ReverseBytesToInt64(Bytes{9, 0x12, 0x34, 0x56}, 3, 1, value);
  EXPECT_EQ(value, 0x123456);
  ReverseBytesToInt64(Bytes{1, 2}, 3, 0, value);  // past the end
  EXPECT_EQ(value, 0);
}

TEST(HexTexts, Dump) {
  Bytes bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x41 + i);
  bytes[1] = 0x07;
  const std::string dump = BufToHexDump(bytes, false);
  const std::string expected =
      "0000000000: 41 07 43 44 45 46 47 48 | 49 4A 4B 4C 4D 4E 4F 50  A.CDEFGHIJKLMNOP\r\n"
      "0000000010: 51 52 53 54 -- -- -- -- | -- -- -- -- -- -- -- --  QRST\r\n"
      "\r\n ";
  EXPECT_EQ(dump, expected);
  const std::string ruled = BufToHexDump(bytes, true);
  EXPECT_EQ(ruled, std::string(79, '\x1F') + "\r\n" + dump.substr(0, dump.size() - 3) +
                       std::string(79, '\x1E') + "\r\n ");
}

TEST(HexTexts, HexToBytes) {
  std::uint8_t buf[4] = {9, 9, 9, 9};
  std::int32_t count = -1;
  EXPECT_FALSE(HexStrToBuf("0g12", buf, count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_TRUE(HexStrToBuf("abc", buf, count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(buf[0], 0xAB);
  EXPECT_FALSE(HexStrToBuf("", buf, count));
  // A text needing more than the buffer holds writes nothing.
  std::uint8_t small[2] = {7, 7};
  EXPECT_FALSE(HexStrToBuf("010203", small, count));
  EXPECT_EQ(small[0], 7);

  Bytes ba;
  EXPECT_TRUE(HexStr2BA("ABC", ba));
  EXPECT_EQ(ba, (Bytes{0xAB, 0xC0}));
  EXPECT_FALSE(HexStr2BA("1Z", ba));

  Bytes stream;
  HexStrToStream("01FF", stream);
  HexStrToStream("ABC", stream);
  EXPECT_EQ(stream, (Bytes{0x01, 0xFF}));

  EXPECT_EQ(UCS2ToANSI("0041041F0"), "AП");
  EXPECT_EQ(UCS2ToANSI("00G1"), "");
}

TEST(HexTexts, NumbersFromText) {
  EXPECT_EQ(HexToInt("1FH"), 31);
  EXPECT_EQ(HexToInt("12Z4"), 18);
  EXPECT_EQ(HexToInt(" ff "), 255);
  EXPECT_EQ(HexToInt(""), 0);
  EXPECT_TRUE(isHex("0aF", false));
  EXPECT_FALSE(isHex("1FH", false));
  EXPECT_FALSE(isHex("12345678901", false));
  EXPECT_TRUE(isHex("12345678901", true));
  EXPECT_FALSE(isHex("  ", true));
  EXPECT_TRUE(IsDecStr(" 0123456789 "));
  EXPECT_FALSE(IsDecStr("12345678901"));
  EXPECT_FALSE(IsDecStr("-1"));
  EXPECT_EQ(URLEncodeStr("a b/Я~"), "a%20b%2F%D0%AF~");
}

TEST(HexTexts, SensorValues) {
  std::string text;
  EXPECT_TRUE(SensorRawToStr(0x1900, text));
  EXPECT_EQ(text, "24.99");
  SensorRawToStr(0, text);
  EXPECT_EQ(text, "-0.01");
  SensorRawToStr(static_cast<std::uint16_t>(-0x1900), text);
  EXPECT_EQ(text, "-24.99");

  std::uint16_t raw = 1;
  EXPECT_TRUE(StrToSensorRaw(raw, "24,99"));
  EXPECT_EQ(raw, 0x1900);
  EXPECT_TRUE(StrToSensorRaw(raw, "-24.99"));
  EXPECT_EQ(raw, static_cast<std::uint16_t>(-0x1900));
  EXPECT_TRUE(StrToSensorRaw(raw, "0"));
  EXPECT_EQ(raw, 0);
  EXPECT_FALSE(StrToSensorRaw(raw, "abc"));
  EXPECT_EQ(raw, 0);
  // No raw form beyond 16 bits: refused rather than wrapped or overflowed.
  for (const char* big : {"256", "-256", "1e21", "666666666666666666666"}) {
    raw = 1;
    EXPECT_FALSE(StrToSensorRaw(raw, big)) << big;
    EXPECT_EQ(raw, 0) << big;
  }
  EXPECT_TRUE(StrToSensorRaw(raw, "255.5"));

  std::int16_t hw = 0;
  EXPECT_TRUE(SensorValue2ValueHW(0x1900, hw));
  EXPECT_EQ(hw, 2499);
  SensorValueHW2Str(2499, text, 1);
  EXPECT_EQ(text, "25.0");
  SensorValueHWOrDash(-150, text, 1);
  EXPECT_EQ(text, "-1.50");
  SensorValueHWOrDash(-150, text, 0);
  EXPECT_EQ(text, "-");
  std::int32_t v = 0;
  HWValueDiv100(-250, v);
  EXPECT_EQ(v, -2);
}

TEST(HexTexts, AddressesAndBytes) {
  EXPECT_EQ(IPaddress2Str(0x0100000A), "10.0.0.1");
  EXPECT_EQ(Sock2Str(0x0100000A, 0x5000, true, false), "10.0.0.1:80");
  EXPECT_EQ(Sock2Str(0x0100000A, 80, false, true), "010.000.000.001:00080");
  EXPECT_EQ(Str2IPaddress("10.0.0.1"), 16777226);
  EXPECT_EQ(Str2IPaddress("10..0.1"), 0);
  EXPECT_EQ(Str2IPaddress(".1.2.3"), 0);
  EXPECT_EQ(Str2IPaddress("1.2.3"), 0);
  EXPECT_EQ(Str2IPaddress("1.2.3.x"), 0);
  EXPECT_EQ(Str2IPaddress("256.0.0.0"), 256);  // parts carry into the next byte
  EXPECT_EQ(Str2IPaddressRev("192.168.0.1"), 0x0100A8C0u);
  EXPECT_EQ(Swap16(0x1234), 0x3412);
  EXPECT_EQ(SwapWordBytes(0xAABB1234u), 0xAABB3412u);
}

TEST(HexTexts, BitTexts) {
  std::string text;
  IntToBitStr(text, 5, 4);
  EXPECT_EQ(text, "0101");
  IntToBitStr(text, 1, 2);
  EXPECT_EQ(text, "010101");
  EXPECT_EQ(BitStrToInt("0101"), 5);
  EXPECT_EQ(BitStrToInt("1x1"), 5);
  EXPECT_EQ(BitMaskToNumList(0b1011), "1,2,4");
  EXPECT_EQ(BitMaskToNumList(0), "");
  EXPECT_EQ(BitMaskToNumList(std::uint64_t{1} << 63), "64");
}

}  // namespace
}  // namespace qardoa::krn
