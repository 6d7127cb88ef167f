// Free-text answers of GSM terminals: balance amounts and phone numbers in USSD answers,
// the "#<tag>:" markers of tagged answers and the text of SMS answers. Free functions
// without state; no input makes them fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// The amount of a USSD text that holds none.
inline constexpr std::int32_t kNoUssdAmount = 2147483647;

// Whether the text holds something like an amount ("[-]{0,1}\d{1,6}\D\d*").
bool isUSSDmsg(std::string_view Text);
// Mode 1: the balance as "<roubles> руб. [<kopecks> коп. ]" with Amount the roubles (a
// leading '-' when "МИНУС"/"MINUS" stands before a positive amount); mode 2: the first
// phone number; other modes and texts without either give "". Amount is kNoUssdAmount
// unless mode 1 found a whole number. With Tag > 0 the markers "#<Tag>:" are removed first.
std::string ParseUSSDBalance(std::string_view Text, std::int32_t Mode, std::int32_t& Amount,
                             std::int32_t Tag);
std::string USSDBalanceText(std::string_view Text, std::int32_t Mode, std::int32_t Tag);
// Every "#<n>:" whose n is Tag, removed; Tag <= 0 leaves the text.
std::string RemoveHashTag(std::string_view Text, std::int32_t Tag);
// The digits of a text longer than 9 characters, a '+' before them kept: accepted with at
// least 10 characters, or 12 with the '+'.
bool ExtractPhoneFromText(std::string_view Text, std::string& Phone);

// An answer "#<name>:<value>" gives the value without leading CR/LF and one trailing '-';
// any other text loses its CR and LF characters.
std::string CleanSmsText(std::string_view Text);

}  // namespace qardoa::krn
