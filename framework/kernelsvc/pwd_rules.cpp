#include "framework/kernelsvc/pwd_rules.h"

#include <algorithm>
#include <cstring>

#include "framework/base/format.h"
#include "framework/kernelsvc/pwd_gen.h"
#include "framework/kernelsvc/secure_random.h"
#include "framework/text/utf8_chars.h"

namespace qardoa {

namespace {

// The criteria shared by the three sets, in the order of the console set.
enum TCrit : std::uint8_t {
  cMinLength,
  cUpper,
  cLower,
  cDigit,
  cSpecial,
  cNoSimples,
  cNoSpaces,
  cNoRepeats
};

struct TCritTexts {
  const char* Text;
  const char* Hint;
};

constexpr TCritTexts CritTexts[] = {
    {"Не менее %d символов", "Пароль должен содержать от %d до 15 символов"},
    {"Заглавная буква латинского алфавита (A–Z)",
     "Пароль должен содержать хотя бы одну заглавную букву латинского алфавита"},
    {"Строчная буква латинского алфавита (a–z)",
     "Пароль должен содержать хотя бы одну строчную букву латинского алфавита"},
    {"Цифра (0–9)", "Пароль должен содержать хотя бы одну цифру"},
    {"Спецсимвол (например, ! @ # $ % & *)", "Пароль должен содержать хотя бы один спецсимвол"},
    {"Без простых комбинаций",
     "Пароль не должен содержать простые комбинации (например, admin, 123456, qwerty)"},
    {"Без пробелов", "Пароль не должен содержать пробелы"},
    {"Без повторов (более 2 одинаковых подряд)",
     "Пароль не должен содержать более двух одинаковых символов подряд (например, aaa или 111)"},
};

std::string CritText(TCrit Crit, std::int32_t MinLength) {
  return Crit == cMinLength ? Format(CritTexts[Crit].Text, MinLength) : CritTexts[Crit].Text;
}
std::string CritHint(TCrit Crit, std::int32_t MinLength) {
  return Crit == cMinLength ? Format(CritTexts[Crit].Hint, MinLength) : CritTexts[Crit].Hint;
}

constexpr TCrit JustCrits[] = {cMinLength, cNoSpaces, cNoRepeats};

bool InClass(char32_t Char, const char* Chars) {
  return Char > 0 && Char < 0x80 && std::strchr(Chars, static_cast<char>(Char)) != nullptr;
}

std::string LowerAscii(std::string Text) {
  for (char& c : Text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return Text;
}

std::string JoinSimples() {
  std::string text;
  for (const std::string& simple : PwdSimpleCombinations()) {
    if (!text.empty()) text += ", ";
    text += simple;
  }
  return text;
}

// The list with statuses when Test is given.
TPwdRules BuildRules(const TPultpwdCheckTest* Test) {
  TPwdRules rules;
  rules.fItems.reserve(4);  // the references below stay valid
  auto add = [&](std::string Title, std::string Text) -> TPwdRule& {
    rules.fItems.push_back(TPwdRule{std::move(Title), std::move(Text), tsNone, {}});
    return rules.fItems.back();
  };
  TPwdRule& length =
      add(Format("%d+", PultpwdMinLength), Format("Не менее %d символов", PultpwdMinLength));
  TPwdRule& letters = add("A-z", "Заглавные и строчные латинские буквы");
  TPwdRule& digits = add("0-9", "Цифры");
  TPwdRule& specials = add("!@#", "Специальные символы");
  rules.fErrmsg.fText =
      "Пароль не должен содержать: пробелы, более двух одинаковых символов подряд и "
      "распространённые последовательности";
  const std::string simplesHint = "Распространённые последовательности: " + JoinSimples();
  if (!Test) {
    HPwdRuleFragments::Add(rules.fErrmsg.fFragments, {77, 112}, tsNone, simplesHint);
    return rules;
  }
  const TPultpwdCheckTest& test = *Test;
  length.SetResult(test[pultpccMinLength]);
  letters.SetResult(test[pultpccUpper] && test[pultpccLower]);
  if (test[pultpccUpper]) HPwdRuleFragments::Add(letters.fFragments, {0, 9}, tsPass);
  if (test[pultpccLower]) HPwdRuleFragments::Add(letters.fFragments, {12, 20}, tsPass);
  if (test[pultpccUpper] || test[pultpccLower])
    HPwdRuleFragments::Add(letters.fFragments, {21, 36}, tsPass);
  digits.SetResult(test[pultpccDigit]);
  specials.SetResult(test[pultpccSpecial]);
  if (!test[pultpccNoSimples] && !test[pultpccNoSpaces] && !test[pultpccNoRepeats])
    rules.fErrmsg.fStatus = tsFail;
  if (!test[pultpccNoSpaces]) HPwdRuleFragments::Add(rules.fErrmsg.fFragments, {28, 35}, tsFail);
  if (!test[pultpccNoRepeats]) HPwdRuleFragments::Add(rules.fErrmsg.fFragments, {37, 74}, tsFail);
  HPwdRuleFragments::Add(rules.fErrmsg.fFragments, {77, 112},
                         test[pultpccNoSimples] ? tsPass : tsFail, simplesHint);
  return rules;
}

}  // namespace

std::string GetText(TPultpwdCheckCrit Value) {
  return CritText(static_cast<TCrit>(Value), PultpwdMinLength);
}
std::string GetHint(TPultpwdCheckCrit Value) {
  return CritHint(static_cast<TCrit>(Value), PultpwdMinLength);
}
std::string GetText(TAdmpwdCheckCrit Value) {
  return CritText(static_cast<TCrit>(Value), AdmpwdMinLength);
}
std::string GetHint(TAdmpwdCheckCrit Value) {
  return CritHint(static_cast<TCrit>(Value), AdmpwdMinLength);
}
std::string GetText(TJustpwdCheckCrit Value) {
  return CritText(JustCrits[Value], JustpwdMinLength);
}
std::string GetHint(TJustpwdCheckCrit Value) {
  return CritHint(JustCrits[Value], JustpwdMinLength);
}

const std::vector<std::string>& PwdSimpleCombinations() {
  static const std::vector<std::string> simples = {"administrator", "admin",    "adm",    "user",
                                                   "root",          "password", "123456", "qwerty"};
  return simples;
}

void HPwdRuleFragments::Add(std::vector<TPwdRuleFragment>& Fragments,
                            std::pair<std::int32_t, std::int32_t> ARange, TPwdRuleStatus AStatus,
                            const std::string& AHint) {
  Fragments.push_back(TPwdRuleFragment{ARange.first, ARange.second, AHint, AStatus});
}

TPultpwdCheckTest CheckPasswordCriteria(const std::string& Password) {
  TPultpwdCheckTest test{};
  test[pultpccNoSimples] = true;
  test[pultpccNoSpaces] = true;
  test[pultpccNoRepeats] = true;
  const std::string lowered = LowerAscii(Password);
  for (const std::string& simple : PwdSimpleCombinations())
    if (lowered.find(simple) != std::string::npos) test[pultpccNoSimples] = false;
  const std::u32string chars = Utf8ToChars(Password);
  test[pultpccMinLength] = chars.size() >= static_cast<std::size_t>(PultpwdMinLength);
  std::int32_t run = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U' ')
      test[pultpccNoSpaces] = false;
    else if (InClass(c, PwdUpperChars))
      test[pultpccUpper] = true;
    else if (InClass(c, PwdLowerChars))
      test[pultpccLower] = true;
    else if (InClass(c, PwdDigitChars))
      test[pultpccDigit] = true;
    else if (InClass(c, PwdSpecialChars))
      test[pultpccSpecial] = true;
    run = (i > 0 && c == chars[i - 1]) ? run + 1 : 1;
    if (run >= 3) test[pultpccNoRepeats] = false;
  }
  return test;
}

bool CheckPasswordRules(const std::string& Password, TPwdRules& Rules) {
  const TPultpwdCheckTest test = CheckPasswordCriteria(Password);
  Rules = BuildRules(&test);
  return std::all_of(test.begin(), test.end(), [](bool Passed) { return Passed; });
}

TPwdRules GetPasswordRules() { return BuildRules(nullptr); }

std::string GeneratePassword() {
  try {
    return GenerateMemorablePassword(PultpwdMinLength);
  } catch (const std::exception&) {
    return MaskToPassword(BuildMask(PultpwdMinLength, 2));
  }
}

TPwdMask BuildMask(std::int32_t Count, std::int32_t ExtraSpecials) {
  if (Count <= 0) return {};
  TPwdMask mask(static_cast<std::size_t>(Count), mcLower);
  for (std::int32_t i = 0; i <= (Count - 1) / 2; ++i) mask[i] = mcUpper;
  for (std::int32_t i = (Count - 1) / 3; i <= 2 * ((Count - 1) / 3); ++i) mask[i] = mcDigit;
  if (Count >= 3) {
    const std::uint32_t specials =
        SecureRandom(static_cast<std::uint32_t>(std::max(ExtraSpecials, 0))) + 2;
    for (std::uint32_t i = 0; i < specials; ++i)
      mask[1 + SecureRandom(static_cast<std::uint32_t>(Count - 2))] = mcSpecial;
  }
  for (std::int32_t p = Count - 1; p >= 2; --p)
    std::swap(mask[p], mask[1 + SecureRandom(static_cast<std::uint32_t>(p - 1))]);
  return mask;
}

std::string MaskToPassword(const TPwdMask& Mask) {
  static constexpr const char* Confused = "IO lo 01 ()\\/;:~[]{}<>?";
  std::string password;
  for (TPwdMaskChar kind : Mask) {
    const char* alphabet = kind == mcUpper   ? PwdUpperChars
                           : kind == mcLower ? PwdLowerChars
                           : kind == mcDigit ? PwdDigitChars
                                             : PwdSpecialChars;
    const auto size = static_cast<std::uint32_t>(std::strlen(alphabet));
    for (;;) {
      const char c = alphabet[SecureRandom(size)];
      if (std::strchr(Confused, c)) continue;
      const std::size_t n = password.size();
      if (n >= 2 && password[n - 1] == c && password[n - 2] == c) continue;
      password += c;
      break;
    }
  }
  return password;
}

bool IsSimilarPassword(const std::string& OldPassword, const std::string& NewPassword) {
  const std::u32string a = Utf8ToChars(OldPassword);
  const std::u32string b = Utf8ToChars(NewPassword);
  std::size_t difference = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (difference > 6) return false;
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    if (difference >= 5) return false;
    ++difference;
  }
  return true;
}

}  // namespace qardoa
