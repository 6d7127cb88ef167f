// The reassembly buffer fed with received messages of a few codes, taken out at any
// moment. Input: a sequence of steps; a step is one byte (bit 0: put or get, bits 1-2:
// the code, bits 3-7: bytes of the body to read before the put), then for a put a
// 16-bit little-endian datagram length and the datagram.
// Invariant: what Get hands out is exactly the unread rests of the puts of its code since
// the last Get, in order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "framework/corra/corra_assbuffer.h"
#include "fuzz/fuzz_support.h"

using qardoa::TCorraMsg;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  qardoa::TCorraAssbuffer buffer([](const std::string&, qardoa::TLogLevel) {});
  std::map<std::uint16_t, std::vector<std::uint8_t>> expected;
  std::size_t at = 0;
  while (at < Size) {
    const std::uint8_t step = Data[at++];
    const auto code = static_cast<std::uint16_t>(100 + ((step >> 1) & 3));
    if ((step & 1) == 0) {
      TCorraMsg out;
      const bool found = buffer.Get(code, out);
      Check(found == expected.contains(code), "Get disagrees with what was put");
      if (found) {
        std::vector<std::uint8_t> body;
        out.CopyTo(body);
        Check(out.Code() == code && body == expected[code], "assembled body differs");
        expected.erase(code);
      }
      continue;
    }
    if (Size - at < 2) break;
    std::size_t length = Data[at] | (Data[at + 1] << 8);
    at += 2;
    length = std::min(length, Size - at);
    // A received datagram, its own code forced so that the steps pick it.
    auto* block = static_cast<std::uint8_t*>(std::malloc(length ? length : 1));
    if (length) std::memcpy(block, Data + at, length);
    if (length >= 2) std::memcpy(block, &code, 2);
    at += length;
    TCorraMsg msg;
    if (!msg.Load(block, static_cast<std::uint32_t>(length), true)) {
      std::free(block);
      continue;
    }
    msg.Skip(step >> 3);
    const auto rest = msg.Remaining();
    auto& model = expected[code];
    model.insert(model.end(), rest.begin(), rest.end());
    buffer.Put(msg);
  }
  Check(buffer.Count() == expected.size(), "codes under assembly miscounted");
  buffer.Clear();
  Check(buffer.Count() == 0, "Clear left messages");
  return 0;
}
