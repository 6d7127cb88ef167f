#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qardoa::devcore {

// What the host is told on its command line.
struct host_options {
  std::string conf_folder;
  std::string run_folder;
  std::string data_folder;
  std::string log_folder;
  bool verbose = false;
  std::optional<int> debug_level;  // overrides the configured loglevel
};

// Parses "-c conf -r run -d data -l log [-v] [-D level]". On a bad command
// line, error holds the reason and the result is empty.
std::optional<host_options> parse_host_options(const std::vector<std::string>& args,
                                               std::string& error);

const char* host_usage();

}  // namespace qardoa::devcore
