#include "framework/database/sql_script_splitter.h"

#include <algorithm>
#include <optional>

#include "framework/base/format.h"

namespace qardoa {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsScriptBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

bool IsScriptIdentChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' ||
         C == '$';
}

char ScriptClosingDelimiter(char Open) {
  switch (Open) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return Open;
  }
}

bool ScriptStartsWithWord(std::string_view Text, std::string_view Word) {
  if (Text.size() < Word.size()) return false;
  for (std::size_t I = 0; I < Word.size(); ++I) {
    char C = Text[I];
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    if (C != Word[I]) return false;
  }
  return Text.size() == Word.size() || IsScriptBlank(Text[Word.size()]);
}

std::string_view ScriptTrimLeft(std::string_view Text) {
  while (!Text.empty() && IsScriptBlank(Text.front())) Text.remove_prefix(1);
  return Text;
}

// The new terminator of a "SET TERM x" statement; nothing for any other statement.
std::optional<std::string> ScriptSetTermArgument(std::string_view Text) {
  if (!ScriptStartsWithWord(Text, "SET")) return std::nullopt;
  Text = ScriptTrimLeft(Text.substr(3));
  if (!ScriptStartsWithWord(Text, "TERM")) return std::nullopt;
  return std::string(ScriptTrimLeft(Text.substr(4)));
}

std::size_t ScriptLineOf(std::string_view Script, std::size_t Pos) {
  return 1 + static_cast<std::size_t>(
                 std::count(Script.begin(), Script.begin() + static_cast<std::ptrdiff_t>(Pos), '\n'));
}

}  // namespace

std::size_t TSqlScriptSplitter::SkipQuoted(std::size_t Pos) const {
  const std::string_view S = fScript;
  const char C = S[Pos];
  const char Next = Pos + 1 < S.size() ? S[Pos + 1] : '\0';
  if (C == '\'' || C == '"') {
    for (std::size_t From = Pos + 1;;) {
      const std::size_t Close = S.find(C, From);
      if (Close == npos)
        throw ESqlScriptSyntax(Format("Unterminated quote at line %d of the script", ScriptLineOf(S, Pos)));
      if (Close + 1 < S.size() && S[Close + 1] == C) {
        From = Close + 2;
        continue;
      }
      return Close + 1;
    }
  }
  if ((C == 'q' || C == 'Q') && Next == '\'' && Pos + 2 < S.size() &&
      (Pos == 0 || !IsScriptIdentChar(S[Pos - 1]))) {
    const char Close = ScriptClosingDelimiter(S[Pos + 2]);
    for (std::size_t From = Pos + 3;;) {
      const std::size_t At = S.find(Close, From);
      if (At == npos || At + 1 >= S.size())
        throw ESqlScriptSyntax(Format("Unterminated quote at line %d of the script", ScriptLineOf(S, Pos)));
      if (S[At + 1] == '\'') return At + 2;
      From = At + 1;
    }
  }
  if (C == '/' && Next == '*') {
    const std::size_t Close = S.find("*/", Pos + 2);
    if (Close == npos)
      throw ESqlScriptSyntax(Format("Unterminated comment at line %d of the script", ScriptLineOf(S, Pos)));
    return Close + 2;
  }
  if (C == '-' && Next == '-') {
    const std::size_t Eol = S.find('\n', Pos + 2);
    return Eol == npos ? S.size() : Eol + 1;
  }
  return Pos;
}

std::size_t TSqlScriptSplitter::SkipBlanksAndComments(std::size_t From) const {
  const std::string_view S = fScript;
  while (From < S.size()) {
    if (IsScriptBlank(S[From])) {
      ++From;
      continue;
    }
    const bool Comment = S[From] == '/' || S[From] == '-';
    const std::size_t After = Comment ? SkipQuoted(From) : From;
    if (After == From) break;
    From = After;
  }
  return From;
}

bool TSqlScriptSplitter::Next(TSqlScriptStatement& Statement) {
  const std::string_view S = fScript;
  for (;;) {
    const std::size_t Start = SkipBlanksAndComments(fPos);
    if (Start >= S.size()) {
      fPos = S.size();
      return false;
    }
    std::size_t End = S.size();
    std::size_t After = S.size();
    for (std::size_t I = Start; I < S.size();) {
      const std::size_t Skipped = SkipQuoted(I);
      if (Skipped != I) {
        I = Skipped;
      } else if (S.compare(I, fTerminator.size(), fTerminator) == 0) {
        End = I;
        After = I + fTerminator.size();
        break;
      } else {
        ++I;
      }
    }
    while (End > Start && IsScriptBlank(S[End - 1])) --End;
    fPos = After;
    std::string_view Text = S.substr(Start, End - Start);
    if (std::optional<std::string> Term = ScriptSetTermArgument(Text)) {
      if (Term->empty())
        throw ESqlScriptSyntax(Format("SET TERM without a terminator at line %d of the script",
                                      ScriptLineOf(S, Start)));
      fTerminator = std::move(*Term);
      continue;
    }
    // A terminator with nothing before it ends no statement; the server would refuse an
    // empty one and fail the whole script.
    if (Text.empty()) continue;
    Statement.Text.assign(Text);
    Statement.End = After;
    return true;
  }
}

}  // namespace qardoa
