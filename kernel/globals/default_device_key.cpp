#include "kernel/globals/default_device_key.h"

#include <cstdio>

namespace qardoa::krn {

std::array<std::atomic<std::uint32_t>, 4> KrnDefaultDeviceKey{};
std::atomic<std::int32_t> KrnDefaultGprsAnswerTimeout{0};

void SetKrnDefaultDeviceKey(const std::array<std::uint32_t, 4>& Words) {
  for (std::size_t i = 0; i < Words.size(); ++i) KrnDefaultDeviceKey[i].store(Words[i]);
}

std::string KrnDefaultDeviceKeyText() {
  std::string text;
  for (const std::atomic<std::uint32_t>& word : KrnDefaultDeviceKey) {
    char digits[9];
    std::snprintf(digits, sizeof(digits), "%08X", static_cast<unsigned>(word.load()));
    text += digits;
  }
  return text;
}

}  // namespace qardoa::krn
