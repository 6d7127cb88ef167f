// The database layer's script splitter over any text, as the update library and the
// creation step feed it a whole script.
// Invariants: every statement ends further on than the one before and inside the script;
// a statement is never empty; the walk ends; a syntax fault is the splitter's own error.
#include <cstdint>
#include <string_view>

#include "framework/database/sql_script_splitter.h"
#include "fuzz/fuzz_support.h"

using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view script(reinterpret_cast<const char*>(Data), Size);
  qardoa::TSqlScriptSplitter splitter(script);
  qardoa::TSqlScriptStatement statement;
  std::size_t last = 0;
  try {
    while (splitter.Next(statement)) {
      Check(statement.End > last, "a statement that does not move on");
      Check(statement.End <= Size, "a statement ending behind the script");
      Check(!statement.Text.empty(), "an empty statement handed out");
      Check(statement.Text.size() <= statement.End - last, "a statement longer than its span");
      Check(!splitter.Terminator().empty(), "an empty terminator");
      last = statement.End;
    }
  } catch (const qardoa::ESqlScriptSyntax&) {
  }
  Check(splitter.Position() <= Size, "a position behind the script");
  return 0;
}
