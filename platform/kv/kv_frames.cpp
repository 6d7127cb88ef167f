#include "platform/kv/kv_frames.h"

#include <algorithm>

namespace qardoa::kv {

namespace {

void PutLe32(std::uint8_t* To, std::uint32_t Value) {
  for (int i = 0; i < 4; ++i) To[i] = static_cast<std::uint8_t>(Value >> (8 * i));
}

std::uint32_t GetLe32(const std::uint8_t* From) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(From[i]) << (8 * i);
  return value;
}

// The largest payload a request may carry: a kind, a channel and the longest command.
constexpr std::size_t kMaxRequestBody = 2 + kMaxCommand;

}  // namespace

std::vector<std::uint8_t> EncodeKvRequest(std::uint8_t Kind, std::uint8_t Channel,
                                          std::span<const std::uint8_t> Data) {
  std::vector<std::uint8_t> frame(kRequestHeader + Data.size());
  PutLe32(frame.data(), static_cast<std::uint32_t>(2 + Data.size()));
  frame[4] = Kind;
  frame[5] = Channel;
  std::copy(Data.begin(), Data.end(), frame.begin() + kRequestHeader);
  return frame;
}

std::optional<std::size_t> KvRequestSize(std::span<const std::uint8_t> Buffer) {
  if (Buffer.size() < 4) return std::nullopt;
  const std::uint32_t body = GetLe32(Buffer.data());
  if (body < 2 || body > kMaxRequestBody) return std::size_t{0};
  if (Buffer.size() < 4 + std::size_t{body}) return std::nullopt;
  return 4 + std::size_t{body};
}

std::optional<TKvRequest> DecodeKvRequest(std::span<const std::uint8_t> Buffer) {
  const std::optional<std::size_t> size = KvRequestSize(Buffer);
  if (!size || *size == 0) return std::nullopt;
  TKvRequest request;
  request.Kind = Buffer[4];
  request.Channel = Buffer[5];
  request.Data.assign(Buffer.begin() + kRequestHeader, Buffer.begin() + static_cast<std::ptrdiff_t>(*size));
  if (request.Kind == kKindCommand) return request;
  if (request.Kind == kKindFlag && request.Data.size() == 4) return request;
  return std::nullopt;
}

std::array<std::uint8_t, kAnswerSize> EncodeKvAnswer(const TKvAnswer& Answer) {
  std::array<std::uint8_t, kAnswerSize> bytes{};
  PutLe32(bytes.data(), 8);
  PutLe32(bytes.data() + 4, static_cast<std::uint32_t>(Answer.Result));
  PutLe32(bytes.data() + 8, static_cast<std::uint32_t>(Answer.Status));
  return bytes;
}

std::optional<TKvAnswer> DecodeKvAnswer(std::span<const std::uint8_t, kAnswerSize> Bytes) {
  if (GetLe32(Bytes.data()) != 8) return std::nullopt;
  TKvAnswer answer;
  answer.Result = static_cast<std::int32_t>(GetLe32(Bytes.data() + 4));
  answer.Status = static_cast<std::int32_t>(GetLe32(Bytes.data() + 8));
  if (answer.Result < 0) return std::nullopt;
  return answer;
}

}  // namespace qardoa::kv
