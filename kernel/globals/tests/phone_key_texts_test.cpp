#include "kernel/globals/phone_key_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace qardoa::krn {
namespace {

TEST(PhoneKeyTexts, PhoneRecordTexts) {
  TRecPhone phone;
  phone.SetPhone("+7 (916) 555-01-77");
  phone.SetPhoneDigit(PhoneDigitsTail(phone.GetPhone()));
  EXPECT_EQ(phone.GetPhone(), "+7 (916) 555-01-77");
  EXPECT_EQ(phone.GetPhoneDigit(), "9165550177");
  EXPECT_EQ(phone.fPhone.Length(), 18);
  // Cyrillic text is one byte a character in the record.
  phone.SetComment(std::string(260, 'x'));
  EXPECT_EQ(phone.GetComment().size(), 250u);
  std::string russian;
  for (int i = 0; i < 255; ++i) russian += "ж";
  phone.SetComment(russian);
  EXPECT_EQ(phone.fComment.Length(), 250);
  phone.SetPhone(std::string(60, '1'));
  EXPECT_EQ(phone.GetPhone(), std::string(50, '1'));
}

TEST(PhoneKeyTexts, PhoneComparison) {
  EXPECT_EQ(PhoneDigitsTail("+7 (916) 555-01-77"), "9165550177");
  EXPECT_EQ(PhoneDigitsTail("01-77"), "0177");
  EXPECT_TRUE(ComparePhoneNumbers("+7 (916) 555-01-77", "8 916 555 01 77"));
  EXPECT_TRUE(ComparePhoneNumbers("555-01-77", "5550177"));
  EXPECT_FALSE(ComparePhoneNumbers("+7 (916) 555-01-77", "8 916 555 01 78"));
  EXPECT_FALSE(ComparePhoneNumbers("нет", "тоже нет"));
  EXPECT_FALSE(ComparePhoneNumbers("", ""));
}

TEST(PhoneKeyTexts, SmallVocabularies) {
  EXPECT_EQ(PhoneTypeName(1), "На объекте");
  EXPECT_EQ(PhoneTypeName(10), "Оповещение");
  EXPECT_EQ(PhoneTypeName(9, "как было"), "как было");
  EXPECT_EQ(PhoneTypeFromText("Телефон оператора"), 6);
  EXPECT_EQ(PhoneTypeFromText("телефон оператора"), -1);
  EXPECT_EQ(KeyKindName(2), "FID");
  EXPECT_EQ(KeyKindName(3), "");
  EXPECT_EQ(KeyKindFromText("HID"), 1);
  EXPECT_EQ(KeyKindFromText("hid"), -1);
  EXPECT_EQ(SexName(1), "Ж");
  EXPECT_EQ(SexName(2), "");
  EXPECT_EQ(SexFromText("М"), 0);
  EXPECT_EQ(SexFromText("M"), -1);  // Latin
  EXPECT_EQ(FlagsToText(0x01 | 0x02, true), "Клиент");
  EXPECT_EQ(FlagsToText(0x02, false), "Члены семьи:");
  EXPECT_EQ(FlagsToText(0x28, true), "Доверенное лицо");
  EXPECT_EQ(FlagsToText(0x08, false), "Доверенность");
  EXPECT_EQ(FlagsToText(0x50, false), "Хоз. органы:");
  EXPECT_EQ(FlagsToText(0x40, true), "СКУД: только проход");
  EXPECT_EQ(FlagsToText(0x84, true), "");
}

}  // namespace
}  // namespace qardoa::krn
