#include "helpers/qrdaux/oem866.h"

#include <array>
#include <unordered_map>

#include "framework/text/code_page.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::helpers {
namespace {

constexpr char16_t kUnmapped = u'?';

// The framework's page 866, except that FF is a plain space rather than a no-break one.
struct DecodeTable {
  std::array<char16_t, 256> Units{};
  DecodeTable() {
    for (std::size_t b = 0; b < 0x80; ++b) Units[b] = static_cast<char16_t>(b);
    for (std::size_t b = 0x80; b < 0xFF; ++b) {
      const std::uint8_t byte = static_cast<std::uint8_t>(b);
      const std::u32string chars = Utf8ToChars(DecodeBytes(&byte, 1, CodePage::Cp866));
      Units[b] = chars.size() == 1 && chars[0] <= 0xFFFF ? static_cast<char16_t>(chars[0])
                                                         : kUnmapped;
    }
    Units[0xFF] = u' ';
  }
};

// The decode table read backwards for the upper half, so a space never becomes FF.
struct EncodeTable {
  std::unordered_map<char16_t, std::uint8_t> Bytes;
  explicit EncodeTable(const DecodeTable& Decode) {
    for (std::size_t b = 0x80; b < 0xFF; ++b)
      Bytes.emplace(Decode.Units[b], static_cast<std::uint8_t>(b));
  }
};

const DecodeTable& Decoding() {
  static const DecodeTable table;
  return table;
}

const EncodeTable& Encoding() {
  static const EncodeTable table(Decoding());
  return table;
}

}  // namespace

const OEM866& OEM866::Instance() {
  static const OEM866 instance;
  return instance;
}

std::u16string OEM866::decode(const std::uint8_t* Bytes, std::size_t Count) const {
  const DecodeTable& table = Decoding();
  std::u16string text(Count, u'\0');
  for (std::size_t i = 0; i < Count; ++i) text[i] = table.Units[Bytes[i]];
  return text;
}

std::string OEM866::encode(std::u16string_view Text) const {
  const EncodeTable& table = Encoding();
  std::string bytes(Text.size(), '\0');
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char16_t unit = Text[i];
    if (unit < 0x80) {
      bytes[i] = static_cast<char>(unit);
      continue;
    }
    const auto found = table.Bytes.find(unit);
    bytes[i] = static_cast<char>(found == table.Bytes.end() ? kUnmapped : found->second);
  }
  return bytes;
}

}  // namespace qardoa::helpers
