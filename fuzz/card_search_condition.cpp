// A workstation's selection condition for the card search. Invariants: every call ends; a
// condition accepted holds no ";" at all when it holds no quote, and appending a ";" to an
// accepted condition without quotes gets it refused.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kernel/feeds/search_condition.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  if (!krn::IsSingleCondition(text)) return 0;
  if (text.find_first_of("'\"") != std::string_view::npos) return 0;
  Check(text.find(';') == std::string_view::npos, "a bare semicolon accepted");
  Check(text.find("--") == std::string_view::npos, "a bare comment accepted");
  std::string extended(text);
  extended += ';';
  Check(!krn::IsSingleCondition(extended), "a trailing semicolon accepted");
  return 0;
}
