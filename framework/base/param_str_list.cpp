#include "framework/base/param_str_list.h"

namespace qardoa {

TParamStrList::TParamStrList(std::string ABoolStrTrue, std::string ABoolStrFalse)
    : fBoolStrTrue(std::move(ABoolStrTrue)), fBoolStrFalse(std::move(ABoolStrFalse)) {}

void TParamStrList::SetIndent(std::uint32_t Count) { fTab.assign(Count, ' '); }

std::string TParamStrList::LinePrefix(std::uint8_t Level) const {
  std::string line = fTab;
  for (std::uint8_t i = 0; i < Level; ++i) line += "| ";
  return line;
}

void TParamStrList::AddGroup(std::string_view AName, std::uint8_t Level) {
  std::string line = LinePrefix(Level);
  line += '[';
  line += AName;
  line += ']';
  fList.push_back(std::move(line));
}

void TParamStrList::AddParam(std::string_view AName, std::string_view AValue, char Mark,
                             std::uint8_t Level) {
  std::string line = LinePrefix(Level);
  line += Mark;
  line += ' ';
  line += AName;
  line += '=';
  line += AValue;
  fList.push_back(std::move(line));
}

void TParamStrList::AddParam(std::string_view AName, const char* AValue, char Mark,
                             std::uint8_t Level) {
  AddParam(AName, std::string_view(AValue != nullptr ? AValue : ""), Mark, Level);
}

void TParamStrList::AddParam(std::string_view AName, bool AValue, char Mark, std::uint8_t Level) {
  AddParam(AName, std::string_view(AValue ? fBoolStrTrue : fBoolStrFalse), Mark, Level);
}

void TParamStrList::AddParam(std::string_view AName, std::int32_t AValue, char Mark,
                             std::uint8_t Level) {
  AddParam(AName, std::string_view(std::to_string(AValue)), Mark, Level);
}

void TParamStrList::AddParam(std::string_view AName, std::string_view AValue, std::uint8_t Level) {
  AddParam(AName, AValue, '-', Level);
}

void TParamStrList::AddParam(std::string_view AName, const char* AValue, std::uint8_t Level) {
  AddParam(AName, AValue, '-', Level);
}

void TParamStrList::AddParam(std::string_view AName, bool AValue, std::uint8_t Level) {
  AddParam(AName, AValue, '-', Level);
}

void TParamStrList::AddParam(std::string_view AName, std::int32_t AValue, std::uint8_t Level) {
  AddParam(AName, AValue, '-', Level);
}

std::string TParamStrList::Text() const {
  std::string text;
  for (const std::string& line : fList) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace qardoa
