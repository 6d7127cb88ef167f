#include "kernel/globals/phone_key_texts.h"

#include "framework/text/utf8_chars.h"

namespace qardoa::krn {
namespace {

constexpr std::size_t kPhoneTailDigits = 10;
constexpr std::size_t kCommentChars = 250;

struct TKindName {
  std::int32_t Kind;
  std::string_view Name;
};

constexpr TKindName kPhoneKinds[] = {
    {1, "На объекте"}, {2, "Домашний"},          {3, "Рабочий"},
    {4, "Сотовый"},    {5, "Факс"},              {6, "Телефон оператора"},
    {7, "Спутниковый"}, {8, "Транковый"},        {10, "Оповещение"},
};

constexpr TKindName kKeyKinds[] = {{0, "TouchMemory"}, {1, "HID"}, {2, "FID"}};
constexpr TKindName kSexes[] = {{0, "М"}, {1, "Ж"}};

struct TOwnerFlag {
  std::int32_t Flag;
  std::string_view Singular;
  std::string_view Heading;
};

// The first set flag in this order decides.
constexpr TOwnerFlag kOwnerFlags[] = {
    {0x01, "Клиент", "Клиент:"},
    {0x02, "Член семьи", "Члены семьи:"},
    {0x20, "Доверенное лицо", "Доверенные лица:"},
    {0x08, "Доверенность", "Доверенность"},
    {0x10, "Хоз. орган", "Хоз. органы:"},
    {0x40, "СКУД: только проход", "СКУД: только проход"},
};

template <std::size_t N>
std::string_view NameOf(const TKindName (&Table)[N], std::int32_t Kind) {
  for (const TKindName& entry : Table) {
    if (entry.Kind == Kind) return entry.Name;
  }
  return {};
}

template <std::size_t N>
std::int32_t KindOf(const TKindName (&Table)[N], std::string_view Name) {
  for (const TKindName& entry : Table) {
    if (entry.Name == Name) return entry.Kind;
  }
  return -1;
}

}  // namespace

void TRecPhone::SetComment(std::string_view Value) {
  const std::u32string chars = Utf8ToChars(Value);
  if (chars.size() <= kCommentChars) {
    fComment.Set(Value);
  } else {
    fComment.Set(CharsToUtf8(std::u32string_view(chars).substr(0, kCommentChars)));
  }
}

std::string PhoneDigitsTail(std::string_view Phone) {
  std::string digits;
  for (const char c : Phone) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() > kPhoneTailDigits) digits.erase(0, digits.size() - kPhoneTailDigits);
  return digits;
}

bool ComparePhoneNumbers(std::string_view A, std::string_view B) {
  const std::string tail = PhoneDigitsTail(A);
  return !tail.empty() && tail == PhoneDigitsTail(B);
}

std::string PhoneTypeName(std::int32_t Kind, std::string_view Unknown) {
  const std::string_view name = NameOf(kPhoneKinds, Kind);
  return std::string(name.empty() ? Unknown : name);
}

std::int32_t PhoneTypeFromText(std::string_view Text) { return KindOf(kPhoneKinds, Text); }

std::string KeyKindName(std::int32_t Kind) { return std::string(NameOf(kKeyKinds, Kind)); }

std::int32_t KeyKindFromText(std::string_view Text) { return KindOf(kKeyKinds, Text); }

std::string SexName(std::int32_t Sex) { return std::string(NameOf(kSexes, Sex)); }

std::int32_t SexFromText(std::string_view Text) { return KindOf(kSexes, Text); }

std::string FlagsToText(std::int32_t Flags, bool Singular) {
  for (const TOwnerFlag& entry : kOwnerFlags) {
    if (Flags & entry.Flag) return std::string(Singular ? entry.Singular : entry.Heading);
  }
  return {};
}

}  // namespace qardoa::krn
