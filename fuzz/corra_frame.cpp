// The byte stream of one corra.so connection cut into payloads by its frame reader, with
// the transport's default cap. Input: one byte giving the size of the reads (1 to 256),
// then the stream. With bit 1 of that byte set, the rest of a body under way is written
// straight into the reader's body space, as the event loop does.
// Invariant: the payloads handed out, framed again, followed by the bytes still held, are
// the stream up to the point where the reader stopped.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/corra/frame.h"
#include "platform/corra/settings.h"

using qardoa::corra::FrameReader;
using qardoa::corra::Message;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::size_t chunk = static_cast<std::size_t>(Data[0]) + 1;
  const std::uint8_t* stream = Data + 1;
  const std::size_t length = Size - 1;
  // A small cap as well as the default one, so that oversize frames are reachable.
  const std::uint32_t cap = (Data[0] & 1) ? 64 : qardoa::corra::Settings{}.max_frame;
  FrameReader reader(cap);
  std::vector<Message> payloads;
  std::size_t fed = 0;
  bool oversize = false;
  while (fed < length && !oversize) {
    std::size_t n = std::min(chunk, length - fed);
    const std::span<std::uint8_t> body = reader.BodySpace();
    if ((Data[0] & 2) && !body.empty()) {
      n = std::min(n, body.size());
      std::memcpy(body.data(), stream + fed, n);
      reader.BodyFilled(n, payloads);
    } else {
      oversize = reader.Feed(stream + fed, n, payloads) == FrameReader::Status::kOversize;
    }
    fed += n;
  }
  std::vector<std::uint8_t> framed;
  for (const Message& p : payloads) {
    Check(p.size() <= cap, "a payload over the cap");
    const Message f = qardoa::corra::MakeFrame(p.data(), static_cast<std::uint32_t>(p.size()));
    framed.insert(framed.end(), f.begin(), f.end());
  }
  if (oversize) {
    Check(reader.oversize_length() > cap, "oversize reported within the cap");
    Check(framed.size() <= fed && (framed.empty() || std::memcmp(framed.data(), stream, framed.size()) == 0),
          "payloads before an oversize frame differ from the stream");
    return 0;
  }
  Check(framed.size() + reader.pending_bytes() == length, "bytes lost or invented");
  Check(framed.empty() || std::memcmp(framed.data(), stream, framed.size()) == 0,
        "payloads differ from the stream");
  return 0;
}
