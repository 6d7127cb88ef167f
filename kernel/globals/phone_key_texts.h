// The phone record of a card or person, phone comparison by the last ten digits, and the
// small vocabularies of phone kinds, key kinds, sexes and owner flags. Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/types/short_string.h"

namespace qardoa::krn {

// One phone, packed, 372 bytes; in memory only. The texts are kept in the kernel's code
// page; the setters store at most 50, 50 and 250 characters.
struct TRecPhone {
  std::int32_t IdPhone = 0;
  std::int32_t IdOwner = 0;
  std::int16_t TypeOwner = 0;
  std::int16_t TypePhone = 0;  // phone kind, PhoneTypeName
  std::uint8_t StatusNotify = 0;
  TShortStr<50> fPhone{};
  TShortStr<50> fPhoneDigit{};  // the digits only
  TShortStr<252> fComment{};
  std::int32_t Code = 0;

  std::string GetPhone() const { return fPhone.Get(); }
  void SetPhone(std::string_view Value) { fPhone.Set(Value); }
  std::string GetPhoneDigit() const { return fPhoneDigit.Get(); }
  void SetPhoneDigit(std::string_view Value) { fPhoneDigit.Set(Value); }
  std::string GetComment() const { return fComment.Get(); }
  void SetComment(std::string_view Value);
};
static_assert(sizeof(TRecPhone) == 372);
static_assert(offsetof(TRecPhone, StatusNotify) == 12);
static_assert(offsetof(TRecPhone, fPhone) == 13);
static_assert(offsetof(TRecPhone, fPhoneDigit) == 64);
static_assert(offsetof(TRecPhone, fComment) == 115);
static_assert(offsetof(TRecPhone, Code) == 368);

// The digits of a phone text, at most the last ten.
std::string PhoneDigitsTail(std::string_view Phone);
// Equal last ten digits, and some digits at all.
bool ComparePhoneNumbers(std::string_view A, std::string_view B);

// The phone kind's name; Unknown for a kind without one.
std::string PhoneTypeName(std::int32_t Kind, std::string_view Unknown = {});
// The kind of an exact name; -1 for any other text.
std::int32_t PhoneTypeFromText(std::string_view Text);

// 0 "TouchMemory", 1 "HID", 2 "FID"; empty for any other kind.
std::string KeyKindName(std::int32_t Kind);
std::int32_t KeyKindFromText(std::string_view Text);

// 0 "М", 1 "Ж"; empty for any other value.
std::string SexName(std::int32_t Sex);
std::int32_t SexFromText(std::string_view Text);

// The owner role of the first set flag (client, family, trusted person, power of attorney,
// managing body, pass only): the singular name, or the list heading without Singular.
// Empty when none of them is set.
std::string FlagsToText(std::int32_t Flags, bool Singular);

}  // namespace qardoa::krn
