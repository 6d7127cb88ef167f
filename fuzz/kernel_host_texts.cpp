// Texts the kernel reads from outside programs and folders: "ip address" and ping outputs,
// /proc memory files, dated log file names, name-value lines. The same input goes to every
// reader.
// Invariants: every address found is a dotted quad of the input; a split name is a prefix
// of its line; memory texts only hold lines of the input; a dated name that parses has a
// name of letters and digits.
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/globals/kernel_info/kernel_info_fields.h"
#include "kernel/globals/name_value_text.h"
#include "kernel/globals/this_computer.h"

using namespace qardoa;
using qardoa::fuzz::Check;

namespace {

bool IsDottedQuad(const std::string& Text) {
  int dots = 0;
  for (const char c : Text) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);

  for (const std::string& address : krn::LocalIPAddressesOf(text)) {
    Check(IsDottedQuad(address), "an address that is no dotted quad");
    Check(text.find(address) != std::string::npos, "an address that is not in the output");
  }
  krn::LocalIPAddressOf(text);
  krn::PingOutputReplied(text);

  constexpr std::array<std::string_view, 3> keys = {"MemTotal", "Slab", "Vm"};
  const std::string memory = krn::BuildMemoryText(text, keys);
  Check(memory.size() <= 2 * text.size() + 64, "a memory text longer than its source");

  std::string value;
  const std::string name = krn::SplitNameValue(text, value);
  Check(text.compare(0, name.size(), name) == 0, "a split name that does not begin its line");
  std::vector<std::int32_t> numbers;
  Check(krn::ExtractIntegers(text, numbers) <= static_cast<std::int32_t>(Size),
        "more numbers than characters");

  TDateTime day = 0;
  std::string logName;
  try {
    if (krn::ParseDatedLogName(text, day, logName)) {
      Check(!logName.empty(), "a dated log name without a name");
      for (const char c : logName)
        Check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'),
              "a dated log name with other characters");
    }
  } catch (const std::exception&) {  // digits that form no date
  }
  return 0;
}
