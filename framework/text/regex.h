// A compiled PCRE2 pattern (the syntax the system's patterns are written in): unanchored
// search with capture groups, safe to share between threads. Patterns and subjects are
// bytes (no UTF-8 mode), so text from outside can never make a match fail or misbehave.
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
  explicit TRegex(std::string_view Pattern, bool Multiline = false);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  // The first match in Subject from Offset: group 0 is the whole match, an unset group
  // is empty. None when there is no match.
  std::optional<std::vector<std::string>> Search(std::string_view Subject,
                                                 std::size_t Offset = 0) const;
  bool IsMatch(std::string_view Subject) const { return Search(Subject).has_value(); }
  // Every non-overlapping match, in order.
  std::vector<std::vector<std::string>> SearchAll(std::string_view Subject) const;

 private:
  std::optional<std::vector<std::string>> SearchAt(std::string_view Subject, std::size_t Offset,
                                                   std::size_t& End) const;

  struct TCode;
  std::unique_ptr<TCode> fCode;
};

}  // namespace qardoa
