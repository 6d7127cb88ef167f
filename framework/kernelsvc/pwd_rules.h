// Operators' password rules: the complexity criteria with their texts, the check of a
// console password, the rule list a workstation shows beside the password field, the
// similarity of an old and a new password and the random password of the mask kind.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qardoa {

// Operator console password; minimum length 12.
enum TPultpwdCheckCrit : std::uint8_t {
  pultpccMinLength,
  pultpccUpper,
  pultpccLower,
  pultpccDigit,
  pultpccSpecial,
  pultpccNoSimples,
  pultpccNoSpaces,
  pultpccNoRepeats,
};
// Administrator password; minimum length 14.
enum TAdmpwdCheckCrit : std::uint8_t {
  admpccMinLength,
  admpccUpper,
  admpccLower,
  admpccDigit,
  admpccSpecial,
  admpccNoSimples,
  admpccNoSpaces,
  admpccNoRepeats,
};
// Plain password; minimum length 6.
enum TJustpwdCheckCrit : std::uint8_t { justpccMinLength, justpccNoSpaces, justpccNoRepeats };

inline constexpr std::int32_t PultpwdMinLength = 12;
inline constexpr std::int32_t AdmpwdMinLength = 14;
inline constexpr std::int32_t JustpwdMinLength = 6;

std::string GetText(TPultpwdCheckCrit Value);
std::string GetHint(TPultpwdCheckCrit Value);
std::string GetText(TAdmpwdCheckCrit Value);
std::string GetHint(TAdmpwdCheckCrit Value);
std::string GetText(TJustpwdCheckCrit Value);
std::string GetHint(TJustpwdCheckCrit Value);

// The result of a check, indexed by TPultpwdCheckCrit.
using TPultpwdCheckTest = std::array<bool, 8>;

// Character classes of the check and of the mask generator.
inline constexpr const char* PwdUpperChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr const char* PwdLowerChars = "abcdefghijklmnopqrstuvwxyz";
inline constexpr const char* PwdDigitChars = "0123456789";
inline constexpr const char* PwdSpecialChars = "!@#$%^&*()+\\/;:=~[]{}_<>?";

// The NoSimples list, in order.
const std::vector<std::string>& PwdSimpleCombinations();

enum TPwdRuleStatus : std::uint8_t { tsNone, tsPass, tsFail };

// A part of a rule's text: characters fStpos to fEnpos (exclusive), counted from 0.
struct TPwdRuleFragment {
  std::int32_t fStpos = 0;
  std::int32_t fEnpos = 0;
  std::string fHint;
  TPwdRuleStatus fStatus = tsNone;

  bool operator==(const TPwdRuleFragment&) const = default;
};

struct HPwdRuleFragments {
  static void Add(std::vector<TPwdRuleFragment>& Fragments,
                  std::pair<std::int32_t, std::int32_t> ARange, TPwdRuleStatus AStatus,
                  const std::string& AHint = {});
};

struct TPwdRule {
  std::string fTitle;
  std::string fText;
  TPwdRuleStatus fStatus = tsNone;
  std::vector<TPwdRuleFragment> fFragments;

  void SetResult(bool Value) { fStatus = Value ? tsPass : tsFail; }
};

struct TPwdRules {
  std::vector<TPwdRule> fItems;
  TPwdRule fErrmsg;
};

// The eight console criteria of Password.
TPultpwdCheckTest CheckPasswordCriteria(const std::string& Password);
// Checks Password, fills Rules with statuses; true when all eight criteria pass.
bool CheckPasswordRules(const std::string& Password, TPwdRules& Rules);
// The rule list without statuses, as shown before anything is typed.
TPwdRules GetPasswordRules();

// A new console password of 12 characters: the memorable form when the word list is
// usable, otherwise the mask form with two or three special characters.
std::string GeneratePassword();

enum TPwdMaskChar : std::uint8_t { mcUpper, mcLower, mcDigit, mcSpecial };
using TPwdMask = std::vector<TPwdMaskChar>;

// The class of each position of a mask password; position 0 never moves in the shuffle.
TPwdMask BuildMask(std::int32_t Count, std::int32_t ExtraSpecials);
// One character per position, none of the easily confused ones and never a third equal
// character in a row.
std::string MaskToPassword(const TPwdMask& Mask);

// The new password is too close to the old one.
bool IsSimilarPassword(const std::string& OldPassword, const std::string& NewPassword);

}  // namespace qardoa
