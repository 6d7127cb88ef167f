// The netnode plug-in's settings as the configuration text gives them: each line of section
// "netnode" through the line reader, and the first line's words also as the option words of
// the device's "dev" line.
// Invariants: at most 16 servers, each of them defined and on a port other than 0.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/netnode_config.h"
#include "devcore/netnode/udp_servers.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore::netnode;
using qardoa::fuzz::Check;

namespace {

std::vector<std::string> Words(std::string_view Line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : Line) {
    if (c != ' ' && c != '\t') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  netnode_settings settings;
  server_list servers;
  adapter_list adapters;
  adapters.count = 1;
  adapters.entries[0].address = 0x0100007F;
  config_context context;
  context.settings = &settings;
  context.servers = &servers;
  context.adapters = &adapters;

  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // The configuration reader hands over C strings: a line ends at its first NUL.
    lines.emplace_back(text.c_str() + at, std::min(end - at, std::strlen(text.c_str() + at)));
    at = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i)
    netnode_config_line(static_cast<std::int32_t>(i + 1), lines[i].c_str(), &context);

  const std::vector<std::string> words = Words(lines.front());
  std::vector<const char*> options;
  for (const std::string& w : words) options.push_back(w.c_str());
  options.push_back(nullptr);
  apply_options(settings, options.data());

  Check(servers.count >= 0 && servers.count <= max_servers, "a server count out of range");
  for (int i = 0; i < servers.count; ++i) {
    Check(servers.at(i) != nullptr, "a server counted but not defined");
    Check(servers.at(i)->port >= 1, "a server on port 0");
  }
  servers.clear();
  return 0;
}
