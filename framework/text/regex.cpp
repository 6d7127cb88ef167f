#define PCRE2_CODE_UNIT_WIDTH 8
#include "framework/text/regex.h"

#include <pcre2.h>

#include "framework/base/exceptions.h"

namespace qardoa {

struct TRegex::TCode {
  pcre2_code* Code = nullptr;
  ~TCode() { pcre2_code_free(Code); }
};

TRegex::TRegex(std::string_view Pattern, bool Multiline, bool Utf8)
    : fCode(std::make_unique<TCode>()) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::uint32_t options = Multiline ? PCRE2_MULTILINE : 0u;
  if (Utf8) options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  fCode->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern.data()), Pattern.size(),
                              options, &error, &offset, nullptr);
  if (!fCode->Code) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error, text, sizeof text);
    throw Exception(std::string(reinterpret_cast<const char*>(text)) + " at " +
                    std::to_string(offset) + " in " + std::string(Pattern));
  }
}

TRegex::~TRegex() = default;

std::optional<std::vector<std::string>> TRegex::Search(std::string_view Subject,
                                                       std::size_t Offset) const {
  std::size_t end = 0;
  return SearchAt(Subject, Offset, end);
}

std::optional<std::vector<std::string>> TRegex::SearchAt(std::string_view Subject,
                                                         std::size_t Offset,
                                                         std::size_t& End) const {
  if (Offset > Subject.size()) return std::nullopt;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(fCode->Code, nullptr);
  if (!data) return std::nullopt;
  const int rc = pcre2_match(fCode->Code, reinterpret_cast<PCRE2_SPTR>(Subject.data()),
                             Subject.size(), Offset, 0, data, nullptr);
  std::optional<std::vector<std::string>> groups;
  if (rc > 0) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    std::uint32_t count = 0;
    pcre2_pattern_info(fCode->Code, PCRE2_INFO_CAPTURECOUNT, &count);
    groups.emplace();
    for (std::uint32_t i = 0; i <= count; ++i) {
      const PCRE2_SIZE from = ovector[2 * i];
      const PCRE2_SIZE to = ovector[2 * i + 1];
      if (static_cast<int>(i) < rc && from != PCRE2_UNSET && to >= from)
        groups->emplace_back(Subject.substr(from, to - from));
      else
        groups->emplace_back();
    }
    End = ovector[1];
  }
  pcre2_match_data_free(data);
  return groups;
}

std::optional<std::vector<std::optional<std::string>>> TRegex::SearchGroups(
    std::string_view Subject) const {
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(fCode->Code, nullptr);
  if (!data) return std::nullopt;
  const int rc = pcre2_match(fCode->Code, reinterpret_cast<PCRE2_SPTR>(Subject.data()),
                             Subject.size(), 0, 0, data, nullptr);
  std::optional<std::vector<std::optional<std::string>>> groups;
  if (rc > 0) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    std::uint32_t count = 0;
    pcre2_pattern_info(fCode->Code, PCRE2_INFO_CAPTURECOUNT, &count);
    groups.emplace(count + 1);
    for (std::uint32_t i = 0; i <= count && static_cast<int>(i) < rc; ++i) {
      const PCRE2_SIZE from = ovector[2 * i];
      const PCRE2_SIZE to = ovector[2 * i + 1];
      if (from != PCRE2_UNSET && to >= from)
        (*groups)[i] = std::string(Subject.substr(from, to - from));
    }
  }
  pcre2_match_data_free(data);
  return groups;
}

std::vector<std::vector<std::string>> TRegex::SearchAll(std::string_view Subject) const {
  std::vector<std::vector<std::string>> all;
  std::size_t offset = 0;
  std::size_t end = 0;
  while (auto match = SearchAt(Subject, offset, end)) {
    const bool empty = (*match)[0].empty();
    all.push_back(std::move(*match));
    offset = empty ? end + 1 : end;
    if (offset > Subject.size()) break;
  }
  return all;
}

}  // namespace qardoa
