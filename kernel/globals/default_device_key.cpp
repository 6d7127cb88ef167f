#include "kernel/globals/default_device_key.h"

#include <cstdio>

namespace qardoa::krn {

std::array<std::atomic<std::uint32_t>, 4> KrnDefaultDeviceKey{};
std::atomic<std::int32_t> KrnDefaultGprsAnswerTimeout{0};

void SetKrnDefaultDeviceKey(const std::array<std::uint32_t, 4>& Words) {
  for (std::size_t i = 0; i < Words.size(); ++i) KrnDefaultDeviceKey[i].store(Words[i]);
}

bool SetKrnDefaultDeviceKeyText(std::string_view Text) {
  std::array<std::uint32_t, 4> words{};
  bool valid = Text.size() == 32;
  for (std::size_t i = 0; valid && i < Text.size(); ++i) {
    const char c = Text[i];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      valid = false;
      break;
    }
    words[i / 8] = (words[i / 8] << 4) | digit;
  }
  SetKrnDefaultDeviceKey(valid ? words : std::array<std::uint32_t, 4>{});
  return valid;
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
