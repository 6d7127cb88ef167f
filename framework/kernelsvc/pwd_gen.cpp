#include "framework/kernelsvc/pwd_gen.h"

#include <algorithm>

#include "framework/kernelsvc/secure_random.h"

namespace qardoa {

namespace {

constexpr const char* SpecialChars = "!@#$%^&*+=";

// Reads a signed 32-bit little-endian integer at Pos; false past the end.
bool ReadInt(std::span<const std::uint8_t> Block, std::size_t& Pos, std::int32_t& Value) {
  if (Pos > Block.size() || Block.size() - Pos < 4) return false;
  std::uint32_t raw = 0;
  for (int i = 0; i < 4; ++i) raw |= static_cast<std::uint32_t>(Block[Pos + i]) << (8 * i);
  Value = static_cast<std::int32_t>(raw);
  Pos += 4;
  return true;
}

const std::optional<TPwdWordMap>& BuiltinWords() {
  static const std::optional<TPwdWordMap> words = LoadPwdWordMap(PwdGenDataBlock());
  return words;
}

std::string Trim(const std::string& Text) {
  const auto first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

char RandomDigit() { return static_cast<char>('0' + SecureRandom(10)); }

}  // namespace

std::optional<TPwdWordMap> LoadPwdWordMap(std::span<const std::uint8_t> Block) {
  std::size_t pos = 0;
  std::int32_t mark = 0;
  std::int32_t groups = 0;
  if (!ReadInt(Block, pos, mark) || !ReadInt(Block, pos, groups) || groups < 0) return std::nullopt;
  TPwdWordMap words;
  for (std::int32_t g = 0; g < groups; ++g) {
    std::int32_t length = 0;
    std::int32_t count = 0;
    if (!ReadInt(Block, pos, length) || !ReadInt(Block, pos, count)) return std::nullopt;
    if (length <= 0 || count < 0) return std::nullopt;
    const auto bytes = static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(count);
    if (bytes > Block.size() - pos) return std::nullopt;
    std::vector<std::string>& list = words[length];
    for (std::int32_t i = 0; i < count; ++i) {
      list.emplace_back(reinterpret_cast<const char*>(Block.data() + pos),
                        static_cast<std::size_t>(length));
      pos += static_cast<std::size_t>(length);
    }
  }
  return words;
}

std::string GenerateMemorablePassword(std::int32_t Length) {
  const std::optional<TPwdWordMap>& words = BuiltinWords();
  return GenerateMemorablePassword(words ? &*words : nullptr, Length);
}

std::string GenerateMemorablePassword(const TPwdWordMap* Words, std::int32_t Length) {
  const std::int32_t total = std::clamp(Length, 8, 15);
  const std::int32_t wanted = std::clamp(total - 3, 6, 12);
  const std::vector<std::string>* list = nullptr;
  if (Words) {
    if (auto found = Words->find(wanted); found != Words->end() && !found->second.empty())
      list = &found->second;
    for (auto it = Words->rbegin(); !list && it != Words->rend(); ++it)
      if (!it->second.empty()) list = &it->second;
  }
  if (!list)
    throw EPwdGenException("Ошибка: структура данных со списком упрощённых имён не определена");

  std::string word = Trim((*list)[SecureRandom(static_cast<std::uint32_t>(list->size()))]);
  if (word.size() > static_cast<std::size_t>(total - 3))
    word.resize(static_cast<std::size_t>(total - 3));
  std::string digits = std::to_string(10 + SecureRandom(90));
  while (static_cast<std::int32_t>(word.size() + digits.size() + 1) < total)
    digits += RandomDigit();
  const char special = SpecialChars[SecureRandom(10)];
  const bool wordFirst = SecureRandom(2) == 1;
  const bool specialLast = SecureRandom(2) == 1;
  if (wordFirst) return word + special + digits;
  if (specialLast) return digits + word + special;
  return digits + special + word;
}

}  // namespace qardoa
