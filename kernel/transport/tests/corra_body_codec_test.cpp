// The typed body writer and reader: the bytes each value takes on the wire, reads past the
// end that raise without moving, and the traces under field names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "kernel/transport/corra_buffer_reader.h"
#include "kernel/transport/corra_stream_writer.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

struct TTrace {
  std::vector<std::string> Lines;
  TCorraLogFunc Func() {
    return [this](const std::string& Line) { Lines.push_back(Line); };
  }
};

Bytes Written(const std::function<void(TCorraStreamWriter&)>& Fill) {
  TCorraStreamWriter writer;
  Fill(writer);
  return writer.Stream().Bytes;
}

TEST(CorraBodyCodec, ValuesTakeTheirWireBytes) {
  const TDateTime minute = UnixToDateTime(60);
  struct TCase {
    const char* What;
    std::function<void(TCorraStreamWriter&)> Fill;
    Bytes Want;
  };
  const std::vector<TCase> cases = {
      {"counted string", [](auto& W) { W.WriteString("Да", "", false); }, {2, 0, 0, 0, 0xC4, 0xE0}},
      {"string without count", [](auto& W) { W.WriteString("Да", "", true); }, {0xC4, 0xE0}},
      {"latin string", [](auto& W) { W.WriteString("abc", "", false); }, {3, 0, 0, 0, 'a', 'b', 'c'}},
      {"pair", [](auto& W) { W.WriteStringPair({"k", "v"}, "", "="); }, {1, 0, 0, 0, 'k', 1, 0, 0, 0, 'v'}},
      {"one minute after 1970", [&](auto& W) { W.WriteDateTime(minute, "", false); }, {0x3C, 0, 0, 0, 0, 0, 0, 0}},
      {"no date", [](auto& W) { W.WriteDateTime(0, "", true); }, Bytes(8, 0)},
      {"negative date", [](auto& W) { W.WriteDateTime(-3.5, "", false); }, Bytes(8, 0)},
      {"bytes", [](auto& W) { W.WriteBytes(Bytes{9, 8}, "", false); }, {2, 0, 0, 0, 9, 8}},
      {"bytes without count", [](auto& W) { W.WriteBytes(Bytes{9, 8}, "", true); }, {9, 8}},
      {"memory", [](auto& W) { W.WriteMemory("xy", 2, "", false); }, {2, 0, 0, 0, 'x', 'y'}},
      {"small int", [](auto& W) { W.WriteSmallInt(-2, ""); }, {0xFE, 0xFF}},
      {"integer", [](auto& W) { W.WriteInteger(0x01020304, ""); }, {4, 3, 2, 1}},
      {"cardinal", [](auto& W) { W.WriteCardinal(0xFFFFFFFFu, ""); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"int64", [](auto& W) { W.WriteInt64(-1, ""); }, Bytes(8, 0xFF)},
      {"byte", [](TCorraStreamWriter& W) { W.Write<std::uint8_t>(200, ""); }, {200}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Written(c.Fill), c.Want) << c.What;
}

TEST(CorraBodyCodec, WhatIsWrittenReadsBack) {
  const TDateTime local = EncodeDateTime(2026, 7, 14, 10, 30, 5, 0);
  TCorraStreamWriter writer;
  writer.WriteString("Пульт № 5", "", false);
  writer.WriteStringPair({"ключ", "value"}, "", "=");
  writer.WriteDateTime(local, "", true);
  writer.WriteBytes(Bytes{1, 2, 3}, "", false);
  writer.WriteInteger(-7, "");
  writer.WriteCardinal(4000000000u, "");
  writer.WriteSmallInt(-300, "");
  writer.WriteByte(1, "");
  const Bytes body = writer.Stream().Bytes;

  TCorraBufferReader reader(body.data(), static_cast<std::uint32_t>(body.size()));
  EXPECT_EQ(reader.ReadString("a"), "Пульт № 5");
  EXPECT_EQ(reader.ReadStringPair("b", "="), (TCorraStringPair{"ключ", "value"}));
  EXPECT_NEAR(reader.ReadDateTime("c", true), local, 0.5 / 86400);
  EXPECT_THAT(reader.ReadBytes("d"), ElementsAre(1, 2, 3));
  EXPECT_EQ(reader.Read<std::int32_t>("e"), -7);
  EXPECT_EQ(reader.Read<std::uint32_t>("f"), 4000000000u);
  EXPECT_EQ(reader.Read<std::int16_t>("g"), -300);
  EXPECT_TRUE(reader.ReadBool("h"));
  EXPECT_FALSE(reader.HasRemaining());
}

TEST(CorraBodyCodec, AReadPastTheEndRaisesAndKeepsThePosition) {
  const Bytes body = {1, 2, 3, 4, 5, 6};
  TCorraBufferReader reader(body.data(), 6);
  reader.Skip(4);
  try {
    reader.ReadInteger("x");
    FAIL() << "no overrun";
  } catch (const EBufferOverrunException& E) {
    EXPECT_THAT(E.Message(), HasSubstr(":4 < 4 (TCorraBufferReader.DoRead)"));
  }
  EXPECT_EQ(reader.Position(), 4U);
  EXPECT_EQ(reader.ReadSmallInt("y"), 0x0605);
  EXPECT_THROW(reader.Skip(1), EBufferOverrunException);
  EXPECT_EQ(reader.Position(), 6U);
}

TEST(CorraBodyCodec, CountsBeyondTheBodyRaiseBeforeAnyCopy) {
  struct TCase {
    const char* What;
    Bytes Body;
    std::function<void(TCorraBufferReader&)> Read;
  };
  const std::vector<TCase> cases = {
      {"string count 0x80000000", {0, 0, 0, 0x80, 'a', 'b'}, [](auto& R) { R.ReadString("s"); }},
      {"string count one too many", {3, 0, 0, 0, 'a', 'b'}, [](auto& R) { R.ReadString("s"); }},
      {"sized string", {'a', 'b'}, [](auto& R) { R.ReadString("s", 3); }},
      {"byte count negative", {0xFF, 0xFF, 0xFF, 0xFF, 1}, [](auto& R) { R.ReadBytes("b"); }},
      {"pair value past the end", {1, 0, 0, 0, 'k', 9, 0, 0, 0, 'v'}, [](auto& R) { R.ReadStringPair("p", "="); }},
      {"memory count above 32 bits", {0, 0, 0, 0, 1, 0, 0, 0, 'm'}, [](auto& R) { R.ReadMemory("m"); }},
      {"date with 7 bytes", Bytes(7, 1), [](auto& R) { R.ReadDateTime("t", false); }},
  };
  for (const TCase& c : cases) {
    TCorraBufferReader reader(c.Body.data(), static_cast<std::uint32_t>(c.Body.size()));
    EXPECT_THROW(c.Read(reader), EBufferOverrunException) << c.What;
    EXPECT_EQ(reader.Position(), 0U) << c.What;
  }
}

TEST(CorraBodyCodec, SizesAndPositions) {
  const Bytes body = {5, 0, 0, 0, 0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', '!'};
  TCorraBufferReader reader(body.data(), static_cast<std::uint32_t>(body.size()));
  const auto memory = reader.ReadMemory("m");  // no size: an 8-byte count
  EXPECT_EQ(std::string(memory->Bytes.begin(), memory->Bytes.end()), "hello");
  EXPECT_EQ(reader.Cursor(), body.data() + 13);
  EXPECT_EQ(reader.ReadRemainingString("r"), "!");
  reader.Rewind(10);
  EXPECT_EQ(reader.Position(), 4U);
  reader.Rewind(10);
  EXPECT_EQ(reader.Position(), 0U);

  const TCorraBufferReader empty;
  EXPECT_EQ(empty.Data(), nullptr);
  EXPECT_FALSE(empty.HasRemaining());
}

TEST(CorraBodyCodec, TracesNameEveryFieldAndShortenLongValues) {
  TTrace trace;
  TCorraStreamWriter writer(nullptr, trace.Func());
  writer.WriteString(std::string(69, 'a'), "s69", false);
  writer.WriteString(std::string(70, 'b'), "s70", false);
  writer.WriteInteger(-5, "int");
  writer.WriteBytes(Bytes{0x0A, 0xFF}, "bytes", false);
  writer.WriteBytes(Bytes(70, 0x11), "long", false);
  writer.WriteDateTime(0, "none", true);
  writer.WriteStringPair({"k", "v"}, "pair", " => ");
  writer.WriteInteger(1, "");
  EXPECT_THAT(trace.Lines,
              ElementsAre("s69=\"" + std::string(69, 'a') + "\"", "s70=\"" + std::string(64, 'b') + " ...<70>\"",
                          "int=-5", "bytes=[0A FF]", "long=[11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 ...<70>]",
                          "none=--.--.-- --:--:--.---", "pair=(\"k\" => \"v\")"));

  const Bytes body = writer.Stream().Bytes;
  TTrace readTrace;
  TCorraBufferReader reader(body.data(), static_cast<std::uint32_t>(body.size()), readTrace.Func());
  reader.SetFlags(TCorraBufferReader::fLogRead | TCorraBufferReader::fLogField);
  reader.ReadString("s69");
  reader.ReadString("", 4);
  EXPECT_THAT(readTrace.Lines, ElementsAre("read(string)", "s69=\"" + std::string(69, 'a') + "\"", "read(string[4])"));
}

TEST(CorraBodyCodec, DatesTraceTheirZone) {
  TTrace trace;
  TCorraStreamWriter writer(nullptr, trace.Func());
  const TDateTime at = EncodeDateTime(2026, 1, 2, 3, 4, 5, 0);
  writer.WriteDateTime(at, "plain", false);
  const Bytes body = writer.Stream().Bytes;
  TCorraBufferReader reader(body.data(), static_cast<std::uint32_t>(body.size()), trace.Func());
  reader.ReadDateTime("back", false);
  EXPECT_THAT(trace.Lines, ElementsAre("plain=02.01.26 03:04:05.000", "back=02.01.26 03:04:05.000"));
}

}  // namespace
}  // namespace qardoa::krn
