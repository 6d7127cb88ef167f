#include "framework/corra/corra_msg.h"

#include "framework/base/format.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace qardoa {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The code page is taken from LANG once per process: set the station's before any test.
const bool RussianLang = [] { return ::setenv("LANG", "ru_RU.UTF-8", 1) == 0; }();

Bytes BodyOf(TCorraMsg& Msg) {
  std::uint32_t length = 0;
  const std::uint8_t* buffer = Msg.GetBuffer(length);
  return Bytes(buffer + 6, buffer + length);
}

// A received message: the header with Length, then Body.
TCorraMsg Received(std::uint16_t Code, const Bytes& Body, std::uint32_t Length) {
  Bytes wire(6);
  TCorraMsg::THeader{Code, Length}.Write(wire.data());
  wire.insert(wire.end(), Body.begin(), Body.end());
  TCorraMsg msg;
  EXPECT_TRUE(msg.Load(wire.data(), static_cast<std::uint32_t>(wire.size()), false));
  return msg;
}
TCorraMsg Received(const Bytes& Body) {
  return Received(0x30, Body, static_cast<std::uint32_t>(Body.size()));
}

class TRecordingLink : public ILink {
 public:
  bool Send(const void* AData, std::uint32_t ALen) override {
    const auto* bytes = static_cast<const std::uint8_t*>(AData);
    sent.assign(bytes, bytes + ALen);
    return true;
  }
  Bytes sent;
};

TEST(CorraMsgTest, TypedFieldsGoOnTheWireLittleEndianAndReadBackInOrder) {
  TCorraMsg msg;
  msg.Create(0x1234);
  msg.PutBoolean(true).PutByte(0xAB).PutSmallInt(-2).PutCardinal(0xDEADBEEF).PutInteger(-5)
      .PutLongInt(-6).PutULongInt(7).PutHandle(0x0102030405060708ULL).PutDouble(1.5)
      .PutDatetime(45000.25).PutString("abc");
  TRecordingLink link;
  ASSERT_TRUE(msg.Send(link));
  ASSERT_EQ(link.sent.size(), 6u + 1 + 1 + 2 + 4 + 4 + 8 + 8 + 8 + 8 + 8 + 7);
  EXPECT_EQ(link.sent[0], 0x34);
  EXPECT_EQ(link.sent[1], 0x12);
  EXPECT_EQ(link.sent[2], link.sent.size() - 6);
  EXPECT_EQ(link.sent[6 + 2], 0xFE);  // -2 as SmallInt, low byte first
  EXPECT_EQ(link.sent[6 + 4], 0xEF);

  TCorraMsg back;
  ASSERT_TRUE(back.Load(link.sent.data(), static_cast<std::uint32_t>(link.sent.size()), false));
  EXPECT_EQ(back.Code(), 0x1234);
  EXPECT_TRUE(back.GetBoolean());
  EXPECT_EQ(back.GetByte(0), 0xAB);
  EXPECT_EQ(back.GetSmallInt(0), -2);
  EXPECT_EQ(back.GetCardinal(0), 0xDEADBEEF);
  EXPECT_EQ(back.GetInteger(0), -5);
  EXPECT_EQ(back.GetLongInt(0), -6);
  EXPECT_EQ(back.GetULongInt(0), 7u);
  EXPECT_EQ(back.GetHandle(), 0x0102030405060708ULL);
  EXPECT_EQ(back.GetDouble(0), 1.5);
  EXPECT_EQ(back.GetDatetime(0), 45000.25);
  EXPECT_EQ(back.GetString(-1), "abc");
  EXPECT_FALSE(back.HasRemaining());
  EXPECT_NE(back.Descr().find("0x0102030405060708"), std::string::npos);
}

TEST(CorraMsgTest, FixedStringsCutAtCapacityMinusOneAndCountsAbove255Become255) {
  struct TCase {
    const char* text;
    std::int32_t count;
    Bytes body;
  };
  const TCase cases[] = {
      {"abc", 5, {3, 'a', 'b', 'c', 0, 0}},
      {"abcde", 5, {4, 'a', 'b', 'c', 'd', 0}},
  };
  for (const auto& c : cases) {
    TCorraMsg msg;
    msg.PutString(c.text, c.count);
    EXPECT_EQ(BodyOf(msg), c.body) << c.text;
  }
  TCorraMsg wide;
  wide.PutString(std::string(300, 'x'), 1000);
  const Bytes body = BodyOf(wide);
  ASSERT_EQ(body.size(), 256u);
  EXPECT_EQ(body[0], 254);
  EXPECT_EQ(body[255], 0);
}

TEST(CorraMsgTest, EmptyTextsAndArrays) {
  TCorraMsg skipped;
  skipped.Create(1);
  skipped.PutString("", true);
  EXPECT_TRUE(BodyOf(skipped).empty());
  TCorraMsg counted;
  counted.PutString("", false);
  EXPECT_EQ(BodyOf(counted), (Bytes{0, 0, 0, 0}));
  TCorraMsg array;
  array.PutIntegers({});
  EXPECT_EQ(BodyOf(array), (Bytes{0, 0, 0, 0}));
  TCorraMsg some;
  const std::int32_t values[] = {1, -1};
  some.PutIntegers(values, "v");
  EXPECT_EQ(BodyOf(some), (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(some.Descr(), "[corramsg#0000] v=(1,-1);");
}

TEST(CorraMsgTest, TextsTravelInTheAnsiCodePage) {
  ASSERT_TRUE(RussianLang);
  TCorraMsg msg;
  msg.PutString("Дом");
  EXPECT_EQ(BodyOf(msg), (Bytes{3, 0, 0, 0, 0xC4, 0xEE, 0xEC}));
  TCorraMsg back = Received(BodyOf(msg));
  EXPECT_EQ(back.GetString(-1), "Дом");
}

TEST(CorraMsgTest, ReadsPastTheEndGiveTheirDefaultAndConsumeNothing) {
  TCorraMsg msg = Received({1, 2, 3});
  EXPECT_EQ(msg.GetInteger(7), 7);
  EXPECT_EQ(msg.Length(), 3u);
  EXPECT_EQ(msg.GetLongInt(-9), -9);
  EXPECT_EQ(msg.GetHandle(), 0u);
  EXPECT_EQ(msg.GetDouble(2.5), 2.5);
  std::uint8_t data[4] = {};
  EXPECT_FALSE(msg.GetData(data, 4));
  std::ostringstream out;
  EXPECT_EQ(msg.GetStreamData(out, 4), -1);
  EXPECT_EQ(msg.Length(), 3u);
  EXPECT_EQ(msg.GetSmallInt(0), 0x0201);
  EXPECT_EQ(msg.GetByte(0), 3);
  EXPECT_FALSE(msg.GetBoolean());
  EXPECT_EQ(msg.GetString(-1), "");
}

TEST(CorraMsgTest, StringCountsThatDoNotFitAreRefusedAndStayConsumed) {
  struct TCase {
    const char* name;
    Bytes body;
    std::uint32_t leftAfter;
  };
  const TCase cases[] = {
      {"count 10, 4 bytes follow", {10, 0, 0, 0, 'a', 'b', 'c', 'd'}, 4},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 1},
      {"count 2^31-1", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 1},
      {"zero count", {0, 0, 0, 0, 'a'}, 1},
  };
  for (const auto& c : cases) {
    TCorraMsg msg = Received(c.body);
    EXPECT_EQ(msg.GetString(-1), "") << c.name;
    EXPECT_EQ(msg.Length(), c.leftAfter) << c.name;
  }
}

TEST(CorraMsgTest, StreamCountsFromAPeerAreCheckedIn64Bits) {
  struct TCase {
    const char* name;
    std::int64_t count;
  };
  const TCase cases[] = {{"negative", -1}, {"2^31", 0x80000000LL}, {"huge", 0x7FFFFFFFFFFFFFFFLL},
                         {"more than arrived", 5}};
  for (const auto& c : cases) {
    Bytes body(8);
    std::memcpy(body.data(), &c.count, 8);
    body.push_back('z');
    TCorraMsg msg = Received(body);
    std::ostringstream out;
    EXPECT_EQ(msg.GetStream(out, -1), -1) << c.name;
    EXPECT_TRUE(out.str().empty()) << c.name;
  }
  TCorraMsg fine = Received({2, 0, 0, 0, 0, 0, 0, 0, 'o', 'k', '!'});
  std::ostringstream out;
  EXPECT_EQ(fine.GetStream(out, -1), 2);
  EXPECT_EQ(out.str(), "ok");
  EXPECT_EQ(fine.Length(), 1u);
}

TEST(CorraMsgTest, AHeaderClaimingMoreThanArrivedReadsOnlyWhatArrived) {
  TCorraMsg msg = Received(0x30, {1, 0, 0, 0, 9}, 1000);
  EXPECT_EQ(msg.Capacity(), 5u);
  EXPECT_EQ(msg.GetInteger(0), 1);
  EXPECT_EQ(msg.GetByte(0), 9);
  EXPECT_EQ(msg.GetByte(42), 42);
}

TEST(CorraMsgTest, LoadAcceptsSixBytesOrMoreAndTheTwoByteCode) {
  for (const std::uint32_t length : {0u, 1u, 3u, 4u, 5u}) {
    std::uint8_t bytes[6] = {5, 0, 0, 0, 0, 0};
    TCorraMsg msg;
    EXPECT_FALSE(msg.Load(bytes, length, false)) << length;
  }
  std::uint8_t code[2] = {0x05, 0x00};
  TCorraMsg bare;
  ASSERT_TRUE(bare.Load(code, 2, false));
  EXPECT_EQ(bare.Code(), 5);
  EXPECT_EQ(bare.Capacity(), 0u);
  EXPECT_FALSE(bare.HasBuffer());
  TRecordingLink link;
  EXPECT_FALSE(bare.Send(link));  // nothing to send without a buffer

  // An owned block passes to the message (the sanitizer checks it is freed once).
  auto* block = static_cast<std::uint8_t*>(std::malloc(7));
  const std::uint8_t wire[7] = {1, 0, 1, 0, 0, 0, 0x2A};
  std::memcpy(block, wire, 7);
  TCorraMsg owned;
  ASSERT_TRUE(owned.Load(block, 7, true));
  EXPECT_TRUE(owned.Service());
  EXPECT_EQ(owned.GetByte(0), 0x2A);
  auto* refused = static_cast<std::uint8_t*>(std::malloc(3));
  EXPECT_FALSE(owned.Load(refused, 3, true));
  std::free(refused);  // still the caller's
}

TEST(CorraMsgTest, PutStreamCopiesFromTheSourcePosition) {
  std::istringstream source(std::string("0123456789"));
  source.seekg(4);
  TCorraMsg msg;
  msg.PutStream(source, -1, "s");
  EXPECT_EQ(BodyOf(msg), (Bytes{6, 0, 0, 0, 0, 0, 0, 0, '4', '5', '6', '7', '8', '9'}));
  EXPECT_EQ(msg.Descr(), "[corramsg#0000] s=<stream:6>;");

  std::istringstream limited(std::string("abcdef"));
  TCorraMsg some;
  some.PutStream(limited, 4).PutStreamData(limited, 10).PutStreamData(limited, 0);
  EXPECT_EQ(BodyOf(some), (Bytes{4, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST(CorraMsgTest, PlaceOfAnIntegerSurvivesGrowthOfTheBuffer) {
  TCorraMsg msg;
  std::uint32_t place = 0;
  msg.PutByte(1).PutInteger(0, place, "count");
  const std::string big(20000, 'x');
  msg.PutString(big);
  msg.SetIntegerAt(place, 77);
  TCorraMsg back = Received(BodyOf(msg));
  back.SkipByte();
  EXPECT_EQ(back.GetInteger(0), 77);
  EXPECT_THROW(msg.SetIntegerAt(msg.Capacity() - 3, 1), ECorraMsgSizeException);
}

TEST(CorraMsgTest, SkipsNeverMovePastTheEnd) {
  TCorraMsg msg = Received({3, 0, 0, 0, 'a', 'b', 'c', 7, 8});
  msg.SkipString();
  EXPECT_EQ(msg.GetByte(0), 7);
  msg.Skip(100);
  EXPECT_FALSE(msg.HasRemaining());
  TCorraMsg big = Received({0x10, 0, 0, 0, 'a'});
  big.SkipString();
  EXPECT_FALSE(big.HasRemaining());
}

TEST(CorraMsgTest, TraceStopsAfter1024CharactersWithDots) {
  TCorraMsg msg;
  msg.Create(0x0101);
  for (int i = 0; i < 400; ++i) msg.PutInteger(i, "n");
  const std::string& trace = msg.Descr();
  EXPECT_EQ(trace.rfind("[corramsg#0101] n=0; n=1;", 0), 0u);
  ASSERT_GE(trace.size(), 1027u);
  EXPECT_LE(trace.size(), 1024u + 16);
  EXPECT_EQ(trace.substr(trace.size() - 3), "...");
  const std::string before = trace;
  msg.PutInteger(1, "more");
  EXPECT_EQ(msg.Descr(), before);

  TCorraMsg text;
  text.Create(crrRegisterQuery);
  text.PutString(std::string(70, 'y'), "t");
  EXPECT_EQ(text.Descr(), "[REGISTER_QUERY] t=\"" + std::string(64, 'y') + "...\";");
}

Bytes Deflated(const std::string& Plain, std::int32_t Stated) {
  uLongf size = compressBound(Plain.size());
  Bytes z(size);
  compress(z.data(), &size, reinterpret_cast<const Bytef*>(Plain.data()), Plain.size());
  z.resize(size);
  Bytes body(4);
  std::memcpy(body.data(), &Stated, 4);
  body.insert(body.end(), z.begin(), z.end());
  return body;
}

TEST(CorraMsgTest, CompressedRestInflatesToExactlyTheStatedSize) {
  const std::string plain(100, 'q');
  TCorraMsg good = Received(Deflated(plain, 100));
  EXPECT_EQ(good.AsString(true), plain);

  TCorraMsg inPlace = Received(Deflated("hello world", 11));
  ASSERT_TRUE(inPlace.Decompress());
  EXPECT_EQ(inPlace.Length(), 11u);
  EXPECT_EQ(inPlace.GetString(5), "hello");

  struct TCase {
    const char* name;
    std::int32_t stated;
    std::size_t plain;
  };
  // Shorter and longer than stated; a huge statement must not be allocated up front.
  const TCase cases[] = {{"99 of 100", 100, 99}, {"101 of 100", 100, 101},
                         {"tiny of 2^31-1", 0x7FFFFFFF, 10}};
  for (const auto& c : cases) {
    TCorraMsg msg = Received(Deflated(std::string(c.plain, 'q'), c.stated));
    try {
      msg.Decompress();
      ADD_FAILURE() << c.name;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Error Message") << c.name;
    }
  }
  TCorraMsg damaged = Received({5, 0, 0, 0, 1, 2, 3, 4, 5});
  EXPECT_THROW(damaged.Decompress(), Exception);
  TCorraMsg none = Received({0, 0, 0, 0, 1});
  EXPECT_FALSE(none.Decompress());
  EXPECT_EQ(none.Length(), 1u);  // the size field stays consumed
  TCorraMsg tooShort = Received({1, 2, 3});
  EXPECT_EQ(tooShort.AsString(true), "");
  EXPECT_EQ(tooShort.Length(), 3u);
}

TEST(CorraMsgTest, IdsTextsAndNames) {
  TCorraMsg a;
  a.Create(0x40);
  TCorraMsg b;
  b.Create(0x40);
  EXPECT_GT(b.Id(), a.Id());
  a.PutInteger(1);
  a.SetComment("note");
  EXPECT_EQ(a.ToString(), Format("corramsg$%x 0x0040/4 (note)", a.Id()));
  TCorraMsg none;
  EXPECT_EQ(none.ToByteString(), "N/A");
  EXPECT_EQ(CorraMsgName(11), "WHOIS_REPLY");
  EXPECT_EQ(CorraMsgName(0x40), "corramsg#0040");

  TCorraMsg moved = std::move(a);
  EXPECT_FALSE(a.HasBuffer());
  EXPECT_EQ(moved.Capacity(), 4u);
  std::vector<std::uint8_t> copy;
  EXPECT_EQ(moved.CopyTo(copy), 4);
}

}  // namespace
}  // namespace qardoa
