// Splits an SQL script into statements in one pass over its text, the way the Firebird
// tools read a script: a statement ends at the current terminator (";" at the start)
// outside quotes and comments, and "SET TERM <new> <current>" changes the terminator.
// Quotes are '…' and "…" (a doubled quote stays inside) and q'<…>' with any delimiter;
// comments are /*…*/ and -- to the end of the line. An unterminated quote or block
// comment raises ESqlScriptSyntax.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/base/exceptions.h"

namespace qardoa {

class ESqlScriptSyntax : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ESqlScriptSyntax)
  using Exception::Exception;
};

struct TSqlScriptStatement {
  // The statement without its terminator, the comments and blanks before it and the blanks
  // after it (comments inside and at its end stay).
  std::string Text;
  // Offset just behind the statement's terminator (or the end of the script).
  std::size_t End = 0;
};

class TSqlScriptSplitter {
 public:
  // The script must outlive the splitter.
  explicit TSqlScriptSplitter(std::string_view Script) : fScript(Script) {}

  // The next statement; false when only blanks and comments remain. SET TERM statements
  // are obeyed here and never handed out.
  bool Next(TSqlScriptStatement& Statement);

  const std::string& Terminator() const noexcept { return fTerminator; }
  // Offset of the first character not yet read.
  std::size_t Position() const noexcept { return fPos; }
  std::size_t Size() const noexcept { return fScript.size(); }

 private:
  // Offset of the first character that is no blank and no comment, from From on.
  std::size_t SkipBlanksAndComments(std::size_t From) const;
  // Offset just behind the quote or comment starting at Pos; Pos when none starts there.
  std::size_t SkipQuoted(std::size_t Pos) const;

  std::string_view fScript;
  std::size_t fPos = 0;
  std::string fTerminator = ";";
};

}  // namespace qardoa
