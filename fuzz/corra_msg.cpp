// A received Corra datagram, loaded as a link loads it, then read field by field.
// Input: one byte k (mod 32), k bytes naming the reads, then the datagram.
// Invariants: the buffer given back after loading is the datagram itself when its length
// field matches what arrived; reads never step past the body; fixed-size integer fields
// read and written again give back the bytes they were read from.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "framework/corra/corra_msg.h"
#include "fuzz/fuzz_support.h"

using qardoa::TCorraMsg;
using qardoa::fuzz::Check;

namespace {

// Reads one field; answers whether the bytes consumed re-encode through Echo.
bool ReadField(TCorraMsg& Msg, std::uint8_t Op, TCorraMsg& Echo) {
  switch (Op % 22) {
    case 0: Msg.GetBoolean("b"); return false;
    case 1: Echo.PutByte(Msg.GetByte(0, "u8")); return true;
    case 2: Echo.PutSmallInt(Msg.GetSmallInt(0, "i16")); return true;
    case 3: Echo.PutSmallInt(static_cast<std::int16_t>(Msg.GetWord(0, "u16"))); return true;
    case 4: Echo.PutCardinal(Msg.GetCardinal(0, "u32")); return true;
    case 5: Echo.PutInteger(Msg.GetInteger(0, "i32")); return true;
    case 6: Echo.PutLongInt(Msg.GetLongInt(0, "i64")); return true;
    case 7: Echo.PutULongInt(Msg.GetULongInt(0, "u64")); return true;
    case 8: Echo.PutHandle(Msg.GetHandle("h")); return true;
    case 9: Msg.GetDouble(0, "f64"); return false;
    case 10: Msg.GetDatetime(0, "dt"); return false;
    case 11: Msg.GetString(-1, "s"); return false;
    case 12: Msg.GetString(Op / 22 + 1, "fs"); return false;
    case 13: {
      std::uint8_t block[16];
      Msg.GetData(block, Op / 22 % 17, "d");
      return false;
    }
    case 14: {
      std::ostringstream out;
      Msg.GetStream(out, -1, "st");
      return false;
    }
    case 15: {
      std::ostringstream out;
      Msg.GetStreamData(out, Op / 22, "sd");
      return false;
    }
    case 16: Msg.AsString(false); return false;
    case 17: Msg.AsString(true); return false;
    case 18: Msg.Decompress(); return false;
    case 19: Msg.SkipString(); return false;
    case 20: Msg.Skip(Op / 22); return false;
    default:
      Msg.ToString();
      Msg.ToByteString();
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::size_t ops = std::min<std::size_t>(Data[0] % 32, Size - 1);
  const std::uint8_t* op = Data + 1;
  const std::uint8_t* datagram = op + ops;
  const std::size_t length = Size - 1 - ops;

  // The link hands over a block of malloc that the message takes when it loads.
  auto* block = static_cast<std::uint8_t*>(std::malloc(length ? length : 1));
  if (length) std::memcpy(block, datagram, length);
  TCorraMsg msg;
  if (!msg.Load(block, static_cast<std::uint32_t>(length), true)) {
    std::free(block);
    Check(length != 2 && length < TCorraMsg::THeader::kSize, "a datagram of 2 or 6+ bytes refused");
    return 0;
  }
  if (length >= TCorraMsg::THeader::kSize) {
    const auto header = TCorraMsg::THeader::Read(datagram);
    Check(msg.Code() == header.Code, "code differs from the header");
    Check(msg.Length() <= length - TCorraMsg::THeader::kSize, "body longer than what arrived");
    std::uint32_t out = 0;
    const std::uint8_t* buffer = msg.GetBuffer(out);
    if (header.Length == length - TCorraMsg::THeader::kSize)
      Check(out == length && std::memcmp(buffer, datagram, length) == 0,
            "a whole datagram does not give back its own bytes");
  }

  TCorraMsg echo;
  echo.Create(msg.Code());
  bool canonical = true;
  const std::uint32_t bodyStart = msg.Capacity();
  for (std::size_t i = 0; i < ops; ++i) {
    const std::uint32_t before = msg.Length();
    try {
      canonical = ReadField(msg, op[i], echo) && canonical;
    } catch (const qardoa::Exception&) {
      canonical = false;  // a damaged compressed rest: the message stays usable
    }
    Check(msg.Remaining().size() == msg.Length(), "remaining bytes disagree with the length");
    if (op[i] % 22 != 18) Check(msg.Length() <= before, "a read moved back");
  }
  if (canonical && length >= TCorraMsg::THeader::kSize) {
    std::vector<std::uint8_t> written;
    echo.CopyTo(written);
    const std::uint32_t consumed = bodyStart - msg.Length();
    // A field past the end is written as its default but consumes nothing.
    if (consumed > 0 && written.size() == consumed)
      Check(std::memcmp(written.data(), datagram + TCorraMsg::THeader::kSize, consumed) == 0,
            "integer fields do not re-encode to their bytes");
  }
  msg.Reload();
  msg.ToString();
  return 0;
}
