#include "kernel/globals/ussd_sms_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(UssdTexts, BalanceAmounts) {
  struct Case {
    const char* Text;
    const char* Result;
    std::int32_t Amount;
  };
  for (const Case& c : std::vector<Case>{
           {"Баланс 125.50 р.", "125 руб. 50 коп. ", 125},
           {"Баланс: МИНУС 125.50 р.", "-125 руб. 50 коп. ", 125},
           {"Minus 7,05", "-7 руб. 05 коп. ", 7},
           {"Balance -12.3", "-12 руб. 3 коп. ", -12},
           {"Баланс 40р", "40 руб. ", 40},
           {"Ваш баланс 0.00. Минус нет", "0 руб. 00 коп. ", 0},
           {"Баланс 125.50, МИНУС 3 по тарифу", "125 руб. 50 коп. ", 125},
           {"Нет данных", "", kNoUssdAmount},
           {"", "", kNoUssdAmount},
       }) {
    std::int32_t amount = -77;
    EXPECT_EQ(ParseUSSDBalance(c.Text, 1, amount, 0), c.Result) << c.Text;
    EXPECT_EQ(amount, c.Amount) << c.Text;
    EXPECT_EQ(USSDBalanceText(c.Text, 1, 0), c.Result) << c.Text;
  }
  EXPECT_TRUE(isUSSDmsg("Баланс 125.50"));
  EXPECT_FALSE(isUSSDmsg("Баланс 125"));
  EXPECT_FALSE(isUSSDmsg("Нет данных"));
}

TEST(UssdTexts, TaggedBalanceLosesItsMarkers) {
  std::int32_t amount = 0;
  EXPECT_EQ(ParseUSSDBalance("#12:Баланс 30.5", 1, amount, 12), "30 руб. 5 коп. ");
  EXPECT_EQ(amount, 30);
  EXPECT_EQ(ParseUSSDBalance("#12:Баланс 30.5", 1, amount, 0), "12 руб. ");
  EXPECT_EQ(ParseUSSDBalance("#12:Баланс 30.5", 7, amount, 0), "");
  EXPECT_EQ(amount, kNoUssdAmount);
}

TEST(UssdTexts, PhoneNumbers) {
  std::int32_t amount = 0;
  EXPECT_EQ(ParseUSSDBalance("Ваш номер +7 (916) 555-01-77.", 2, amount, 0), "+79165550177");
  EXPECT_EQ(amount, kNoUssdAmount);
  EXPECT_EQ(USSDBalanceText("Номер: 8 916 555 01 77", 2, 0), "89165550177");
  EXPECT_EQ(USSDBalanceText("Номер (916) 555-01-7", 2, 0), "");  // nine digits
  EXPECT_EQ(USSDBalanceText("код 12, номер 8-916-555-01-77", 2, 0), "89165550177");

  std::string phone = "old";
  EXPECT_FALSE(ExtractPhoneFromText("+7916555017", phone));  // '+' and 10 digits
  EXPECT_EQ(phone, "old");
  EXPECT_TRUE(ExtractPhoneFromText("+79165550177", phone));
  EXPECT_EQ(phone, "+79165550177");
  EXPECT_FALSE(ExtractPhoneFromText("123456789", phone));
  EXPECT_TRUE(ExtractPhoneFromText("1234567890", phone));
  EXPECT_EQ(phone, "1234567890");
}

TEST(UssdTexts, HashTags) {
  EXPECT_EQ(RemoveHashTag("#5:OK #6:NO", 5), "OK #6:NO");
  EXPECT_EQ(RemoveHashTag("#5:OK #5:NO", 5), "OK NO");
  EXPECT_EQ(RemoveHashTag("##5:OK", 5), "#OK");
  EXPECT_EQ(RemoveHashTag("#x:OK #5", 5), "#x:OK #5");
  EXPECT_EQ(RemoveHashTag("#5:OK", 0), "#5:OK");
  EXPECT_EQ(RemoveHashTag("", 5), "");
}

TEST(SmsTexts, CleanAnswers) {
  EXPECT_EQ(CleanSmsText("#STATUS:\r\n12-"), "12");
  EXPECT_EQ(CleanSmsText("#STATUS:\n\n12--"), "12-");
  EXPECT_EQ(CleanSmsText("ok\r\nline\r"), "okline");
  EXPECT_EQ(CleanSmsText("#STATUS:"), "#STATUS:");
  EXPECT_EQ(CleanSmsText("#STATUS\r\n"), "#STATUS");
  EXPECT_EQ(CleanSmsText(""), "");
}

}  // namespace
}  // namespace qardoa::krn
