// Text arrays and key/value pairs: how the framework builds command lines, message
// texts, query strings and header lists. Comparisons are exact (byte by byte) unless
// named otherwise; indices are zero-based; nothing raises on out-of-range requests.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/base/format.h"

namespace qardoa {

// A growable array of texts.
class TStrarr : public std::vector<std::string> {
 public:
  using std::vector<std::string>::vector;
  TStrarr() = default;
  TStrarr(std::initializer_list<std::string> Items) : std::vector<std::string>(Items) {}

  void Add(std::string Item) { push_back(std::move(Item)); }
  void Add(const char* Item) { emplace_back(Item ? Item : ""); }
  void Add(std::string_view Item) { emplace_back(Item); }
  void Add(const TStrarr& Items) { insert(end(), Items.begin(), Items.end()); }
  // Appends the formatted text.
  template <class A0, class... A>
  void Add(std::string_view Text, const A0& Arg0, const A&... Args) {
    push_back(Format(Text, Arg0, Args...));
  }

  void Clear() { clear(); }
  int Count() const { return static_cast<int>(size()); }
  bool IsEmpty() const { return empty(); }
  std::string First(std::string_view Def = {}) const;
  std::string Last(std::string_view Def = {}) const;
  // A negative index counts from the end once; Def outside the array.
  std::string Get(int AIndex, std::string_view Def = {}) const;
  bool Contains(std::string_view Str) const { return Find(Str) >= 0; }
  int Find(std::string_view AValue) const;
  // Separator goes in only when the text built so far is not empty; NotEmpty skips empty
  // elements.
  std::string Join(std::string_view Separator, bool NotEmpty = false) const;
  std::string WrapAndJoin(std::string_view LeftWrap, std::string_view RightWrap,
                          std::string_view Separator) const;
  // Compares the tail from AStartIndex with Arr; with AUseTemplates "*" in Arr matches any.
  // A start outside 0..Count gives false.
  bool Equals(const TStrarr& Arr, int AStartIndex = 0, bool AUseTemplates = false) const;
  bool StartsWith(const TStrarr& Arr) const;
  // Exactly ACount elements from AIndex, padded with empty texts past the end.
  TStrarr Sub(int AIndex, int ACount) const;
};

// One key/value pair.
struct TStringPair {
  std::string Key;
  std::string Value;
  // Key, Separator only when Key is not empty, Value.
  std::string ToString(std::string_view Separator) const;
  bool operator==(const TStringPair&) const = default;
};

// Key/value pairs in insertion order; keys are not unique.
class TStringPairs : public std::vector<TStringPair> {
 public:
  using std::vector<TStringPair>::vector;

  void Add(std::string Key, std::string Value) {
    push_back({std::move(Key), std::move(Value)});
  }
  // Sets Value in every pair with Key; appends only when none matched.
  void SetOrAdd(std::string_view Key, std::string_view Value);
  void Clear() { clear(); }
  bool IsEmpty() const { return empty(); }
  std::string Join(std::string_view PairSeparator, std::string_view ItemsSeparator) const;
};

// Prepend/append shortcuts on an ordered string list (any sequence of texts with insert).
namespace HStringList {

template <class TList>
void Prepend(TList& List, std::string_view Str) {
  List.insert(List.begin(), std::string(Str));
}

template <class TList>
void Append(TList& List, std::string_view Str) {
  List.insert(List.end(), std::string(Str));
}

// The elements go to the top in their given order.
template <class TList, class TItems>
  requires(!std::is_convertible_v<const TItems&, std::string_view>)
void Prepend(TList& List, const TItems& Str) {
  for (auto it = std::rbegin(Str); it != std::rend(Str); ++it) Prepend(List, *it);
}

}  // namespace HStringList

// S without its first and last character when it has at least 3 characters and both
// ends are a double quote or an apostrophe (not necessarily the same); else S.
std::string Unquote(std::string_view S);

// Hands Callback each piece of Text between separators; stops when it answers false.
// The trailing piece is handed only when not empty. Answers the last answer, or true
// when Callback was never called.
bool SplitForEach(std::string_view Text, std::string_view Separator,
                  const std::function<bool(std::string_view)>& Callback);

// Equal apart from the letter case of ASCII letters; every other byte must match (no
// locale is consulted).
bool SameTextAscii(std::string_view A, std::string_view B);
// With CaseSensitive byte equality, else SameTextAscii.
bool StrEquals(std::string_view A, std::string_view B, bool CaseSensitive);

void StrarrAppend(std::string S, TStrarr& Arr);

}  // namespace qardoa
