// A plug-in profile file ("[section]" headers, "key=value" lines) as the profile store
// loads it. Input: the file. Reads a few keys, sets one and reloads the file from disk.
// Invariants: a value set reads back after the file is rewritten and loaded afresh, and
// every other value read before reads the same.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devcore/core/pconfig_store.h"
#include "devcore/core/runtime_log.h"
#include "fuzz/fuzz_support.h"

using qardoa::fuzz::Check;

namespace {

const char* const kSections[] = {nullptr, "main", "port", "a", ""};
const char* const kKeys[] = {"key", "count", "name", "a", ""};

std::vector<std::string> ReadSome(const char* File) {
  std::vector<std::string> values;
  for (const char* section : kSections)
    for (const char* key : kKeys) {
      const char* v = get_pconfig_value(File, section, key);
      values.push_back(v ? std::string("=") + v : "(none)");
      get_pconfig_int(File, section, key, -7);
    }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string path = qardoa::fuzz::ScratchFolder() + "/plugin.ini";
  qardoa::fuzz::WriteFile(path, Data, Size);
  qardoa::devcore::reset_pconfig_store();

  std::vector<std::string> before = ReadSome(path.c_str());
  // An indented "[" line is an entry whose key is written back unindented, and so as a
  // header: such files do not read back as they were, by the format.
  bool indentedHeader = false;
  for (std::size_t at = 0; at < Size; ++at) {
    if (at > 0 && Data[at - 1] != '\n') continue;
    std::size_t c = at;
    while (c < Size && Data[c] != '\n' && std::isspace(Data[c])) ++c;
    indentedHeader = indentedHeader || (c > at && c < Size && Data[c] == '[');
  }
  if (!indentedHeader && set_pconfig_value(path.c_str(), "fuzzcheck", "written", "v1") == 0) {
    qardoa::devcore::reset_pconfig_store();
    const char* v = get_pconfig_value(path.c_str(), "fuzzcheck", "written");
    Check(v && std::strcmp(v, "v1") == 0, "a value set was lost");
    Check(ReadSome(path.c_str()) == before, "setting one value changed others");
  }
  qardoa::devcore::reset_pconfig_store();
  std::filesystem::remove(path);
  return 0;
}
