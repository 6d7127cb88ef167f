// A compiled PCRE2 pattern (the syntax the system's patterns are written in): unanchored
// search with capture groups, safe to share between threads. Patterns and subjects are
// bytes by default, so text from outside can never make a match fail or misbehave; a
// pattern made with Utf8 matches by characters (classes such as [А-Я]), and a subject
// that is no valid UTF-8 simply matches nowhere inside its broken sequences.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa {

class TRegex {
 public:
  // Raises Exception with the compiler's message for a bad pattern.
  explicit TRegex(std::string_view Pattern, bool Multiline = false, bool Utf8 = false);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  // The first match in Subject from Offset: group 0 is the whole match, an unset group
  // is empty. None when there is no match.
  std::optional<std::vector<std::string>> Search(std::string_view Subject,
                                                 std::size_t Offset = 0) const;
  bool IsMatch(std::string_view Subject) const { return Search(Subject).has_value(); }
  // As Search, but a group that took no part in the match is none rather than empty.
  std::optional<std::vector<std::optional<std::string>>> SearchGroups(
      std::string_view Subject) const;
  // Every non-overlapping match, in order.
  std::vector<std::vector<std::string>> SearchAll(std::string_view Subject) const;

 private:
  std::optional<std::vector<std::string>> SearchAt(std::string_view Subject, std::size_t Offset,
                                                   std::size_t& End) const;

  struct TCode;
  std::unique_ptr<TCode> fCode;
};

}  // namespace qardoa
