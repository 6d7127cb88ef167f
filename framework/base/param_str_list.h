// TParamStrList: builds indented "name=value" text with group headings, the console form
// of a program's settings and run information:
//   "  [KRN]"
//   "  | - port=7000"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa {

class TParamStrList {
 public:
  TParamStrList(std::string ABoolStrTrue, std::string ABoolStrFalse);

  // Every line starts with Count blanks.
  void SetIndent(std::uint32_t Count);
  // The prefix, "| " Level times, then "[AName]".
  void AddGroup(std::string_view AName, std::uint8_t Level = 0);
  // The prefix, "| " Level times, Mark, one blank, AName, "=", AValue.
  void AddParam(std::string_view AName, std::string_view AValue, char Mark, std::uint8_t Level);
  void AddParam(std::string_view AName, const char* AValue, char Mark, std::uint8_t Level);
  void AddParam(std::string_view AName, bool AValue, char Mark, std::uint8_t Level);
  void AddParam(std::string_view AName, std::int32_t AValue, char Mark, std::uint8_t Level);
  // The same with Mark "-".
  void AddParam(std::string_view AName, std::string_view AValue, std::uint8_t Level = 0);
  void AddParam(std::string_view AName, const char* AValue, std::uint8_t Level = 0);
  void AddParam(std::string_view AName, bool AValue, std::uint8_t Level = 0);
  void AddParam(std::string_view AName, std::int32_t AValue, std::uint8_t Level = 0);

  const std::vector<std::string>& Lines() const noexcept { return fList; }
  // The lines, each ended by a line break.
  std::string Text() const;

 private:
  std::string LinePrefix(std::uint8_t Level) const;

  std::string fTab;
  std::vector<std::string> fList;
  std::string fBoolStrTrue;
  std::string fBoolStrFalse;
};

}  // namespace qardoa
