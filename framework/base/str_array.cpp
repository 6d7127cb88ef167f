#include "framework/base/str_array.h"

#include <algorithm>

namespace qardoa {

std::string TStrarr::First(std::string_view Def) const {
  return empty() ? std::string(Def) : front();
}

std::string TStrarr::Last(std::string_view Def) const {
  return empty() ? std::string(Def) : back();
}

std::string TStrarr::Get(int AIndex, std::string_view Def) const {
  long long index = AIndex;
  if (index < 0) index += Count();
  if (index < 0 || index >= Count()) return std::string(Def);
  return (*this)[static_cast<size_t>(index)];
}

int TStrarr::Find(std::string_view AValue) const {
  const auto it = std::find(begin(), end(), AValue);
  return it == end() ? -1 : static_cast<int>(it - begin());
}

std::string TStrarr::Join(std::string_view Separator, bool NotEmpty) const {
  std::string result;
  for (const std::string& item : *this) {
    if (NotEmpty && item.empty()) continue;
    if (!result.empty()) result += Separator;
    result += item;
  }
  return result;
}

std::string TStrarr::WrapAndJoin(std::string_view LeftWrap, std::string_view RightWrap,
                                 std::string_view Separator) const {
  std::string glue(RightWrap);
  glue += Separator;
  glue += LeftWrap;
  std::string result(LeftWrap);
  result += Join(glue, false);
  result += RightWrap;
  return result;
}

bool TStrarr::Equals(const TStrarr& Arr, int AStartIndex, bool AUseTemplates) const {
  if (AStartIndex < 0 || AStartIndex > Count()) return false;
  if (Arr.size() != size() - static_cast<size_t>(AStartIndex)) return false;
  for (size_t i = 0; i < Arr.size(); ++i) {
    if (AUseTemplates && Arr[i] == "*") continue;
    if ((*this)[static_cast<size_t>(AStartIndex) + i] != Arr[i]) return false;
  }
  return true;
}

bool TStrarr::StartsWith(const TStrarr& Arr) const {
  if (Arr.size() > size()) return false;
  return std::equal(Arr.begin(), Arr.end(), begin());
}

TStrarr TStrarr::Sub(int AIndex, int ACount) const {
  if (AIndex < 0) AIndex = 0;
  if (ACount < 0) ACount = std::max(0, Count() - AIndex);
  TStrarr result(static_cast<size_t>(ACount));
  for (int i = 0; i < ACount && AIndex + i < Count(); ++i)
    result[static_cast<size_t>(i)] = (*this)[static_cast<size_t>(AIndex + i)];
  return result;
}

std::string TStringPair::ToString(std::string_view Separator) const {
  std::string result = Key;
  if (!Key.empty()) result += Separator;
  result += Value;
  return result;
}

void TStringPairs::SetOrAdd(std::string_view Key, std::string_view Value) {
  bool found = false;
  for (TStringPair& pair : *this) {
    if (pair.Key != Key) continue;
    pair.Value = Value;
    found = true;
  }
  if (!found) Add(std::string(Key), std::string(Value));
}

std::string TStringPairs::Join(std::string_view PairSeparator,
                               std::string_view ItemsSeparator) const {
  std::string result;
  for (size_t i = 0; i < size(); ++i) {
    if (i > 0) result += ItemsSeparator;
    result += (*this)[i].ToString(PairSeparator);
  }
  return result;
}

std::string Unquote(std::string_view S) {
  auto isQuote = [](char c) { return c == '"' || c == '\''; };
  if (S.size() >= 3 && isQuote(S.front()) && isQuote(S.back()))
    return std::string(S.substr(1, S.size() - 2));
  return std::string(S);
}

bool SplitForEach(std::string_view Text, std::string_view Separator,
                  const std::function<bool(std::string_view)>& Callback) {
  bool result = true;
  size_t pos = 0;
  while (true) {
    const size_t found = Separator.empty() ? std::string_view::npos : Text.find(Separator, pos);
    if (found == std::string_view::npos) {
      const std::string_view rest = Text.substr(pos);
      if (!rest.empty()) result = Callback(rest);
      return result;
    }
    result = Callback(Text.substr(pos, found - pos));
    if (!result) return false;
    pos = found + Separator.size();
  }
}

bool SameTextAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < A.size(); ++i)
    if (fold(A[i]) != fold(B[i])) return false;
  return true;
}

bool StrEquals(std::string_view A, std::string_view B, bool CaseSensitive) {
  return CaseSensitive ? A == B : SameTextAscii(A, B);
}

void StrarrAppend(std::string S, TStrarr& Arr) { Arr.Add(std::move(S)); }

}  // namespace qardoa
