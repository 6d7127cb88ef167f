#include "kernel/globals/ussd_sms_texts.h"

#include "framework/text/regex.h"
#include "framework/text/text_case.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {

namespace {

const TRegex& UssdAmountPattern() {
  static const TRegex pattern(R"([-]{0,1}\d{1,6}\D\d*)");
  return pattern;
}

const TRegex& UssdNumberPattern() {
  static const TRegex pattern(R"([-]{0,1}\d{1,6})");
  return pattern;
}

const TRegex& UssdPhonePattern() {
  static const TRegex pattern(R"([0-9() \-\+]+)");
  return pattern;
}

bool IsAsciiDigit(char C) { return C >= '0' && C <= '9'; }

std::string UssdBalance(std::string_view Text, std::int32_t& Amount, std::int32_t Tag) {
  const std::string text = Tag > 0 ? RemoveHashTag(Text, Tag) : std::string(Text);
  const auto match = UssdAmountPattern().Search(text);
  if (!match) return {};
  const std::string& amountText = (*match)[0];
  const std::size_t amountAt = text.find(amountText);
  const auto numbers = UssdNumberPattern().SearchAll(amountText);
  std::string result;
  if (numbers.empty()) {
    result = amountText + " руб. ";
  } else if (numbers.size() == 1) {
    result = numbers[0][0] + " руб. ";
  } else {
    result = numbers[0][0] + " руб. " + numbers[1][0] + " коп. ";
  }
  std::int32_t value = 0;
  if (!numbers.empty() && TryStrToInt32(numbers[0][0], value)) Amount = value;
  if (Amount != kNoUssdAmount && Amount > 0) {
    const std::string before = UpperCaseText(std::string_view(text).substr(0, amountAt));
    if (before.find("МИНУС") != std::string::npos || before.find("MINUS") != std::string::npos)
      result = "-" + result;  // insert(0, …) trips a false -Wrestrict in g++ 12
  }
  return result;
}

std::string UssdPhone(std::string_view Text) {
  for (const auto& match : UssdPhonePattern().SearchAll(Text)) {
    std::string phone;
    if (ExtractPhoneFromText(match[0], phone)) return phone;
  }
  return {};
}

}  // namespace

bool isUSSDmsg(std::string_view Text) { return UssdAmountPattern().IsMatch(Text); }

std::string ParseUSSDBalance(std::string_view Text, std::int32_t Mode, std::int32_t& Amount,
                             std::int32_t Tag) {
  Amount = kNoUssdAmount;
  if (Mode == 1) return UssdBalance(Text, Amount, Tag);
  if (Mode == 2) return UssdPhone(Text);
  return {};
}

std::string USSDBalanceText(std::string_view Text, std::int32_t Mode, std::int32_t Tag) {
  std::int32_t amount = 0;
  return ParseUSSDBalance(Text, Mode, amount, Tag);
}

std::string RemoveHashTag(std::string_view Text, std::int32_t Tag) {
  std::string text(Text);
  if (Tag <= 0) return text;
  std::size_t at = 0;
  while ((at = text.find('#', at)) != std::string::npos) {
    const std::size_t colon = text.find(':', at + 1);
    if (colon == std::string::npos) break;
    std::int32_t value = 0;
    if (TryStrToInt32(std::string_view(text).substr(at + 1, colon - at - 1), value) &&
        value == Tag) {
      text.erase(at, colon - at + 1);
    } else {
      ++at;
    }
  }
  return text;
}

bool ExtractPhoneFromText(std::string_view Text, std::string& Phone) {
  if (Text.size() <= 9) return false;
  std::string collected;
  bool plus = false;
  for (const char c : Text) {
    if (c == '+' && collected.empty()) {
      collected.push_back('+');
      plus = true;
    } else if (IsAsciiDigit(c)) {
      collected.push_back(c);
    }
  }
  if (collected.size() < (plus ? 12u : 10u)) return false;
  Phone = collected;
  return true;
}

std::string CleanSmsText(std::string_view Text) {
  const std::size_t colon = Text.find(':');
  if (!Text.empty() && Text.front() == '#' && colon != std::string_view::npos &&
      colon + 1 < Text.size()) {
    std::string_view value = Text.substr(colon + 1);
    while (!value.empty() && (value.front() == '\r' || value.front() == '\n')) value.remove_prefix(1);
    if (!value.empty() && value.back() == '-') value.remove_suffix(1);
    return std::string(value);
  }
  std::string text;
  text.reserve(Text.size());
  for (const char c : Text)
    if (c != '\r' && c != '\n') text.push_back(c);
  return text;
}

}  // namespace qardoa::krn
