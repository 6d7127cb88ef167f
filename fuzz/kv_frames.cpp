// What kv.so and its test service read from the other end: answer frames and request
// frames. Input: bytes as they arrive on the connection.
// Invariants: a request's size never exceeds the input nor the frame limit; a decoded
// request re-encodes to the same bytes; a decoded answer has a result of 0 or more.
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz/fuzz_support.h"
#include "platform/kv/kv_frames.h"

namespace kv = qardoa::kv;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::span<const std::uint8_t> input(Data, Size);
  if (Size >= kv::kAnswerSize) {
    if (const auto answer = kv::DecodeKvAnswer(input.first<kv::kAnswerSize>())) {
      Check(answer->Result >= 0, "a service refuses with a positive code");
      const auto again = kv::EncodeKvAnswer(*answer);
      Check(std::memcmp(again.data(), Data, kv::kAnswerSize) == 0, "answer round trip");
    }
  }
  if (const auto size = kv::KvRequestSize(input); size && *size > 0) {
    Check(*size <= Size, "request within the input");
    Check(*size <= kv::kRequestHeader + kv::kMaxCommand, "request within the frame limit");
    if (const auto request = kv::DecodeKvRequest(input)) {
      const auto again = kv::EncodeKvRequest(request->Kind, request->Channel, request->Data);
      Check(again.size() == *size && std::memcmp(again.data(), Data, *size) == 0, "request round trip");
    }
  }
  return 0;
}
