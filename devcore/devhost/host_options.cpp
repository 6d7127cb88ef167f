#include "devcore/devhost/host_options.h"

#include <charconv>

namespace qardoa::devcore {
namespace {

// The runtime reads each folder as a text of at most 259 characters.
constexpr std::size_t kMaxFolder = 259;

bool take_folder(const std::string& flag, const std::string& value, std::string& field,
                 std::string& error) {
  if (value.empty() || value.size() > kMaxFolder) {
    error = "folder of " + flag + " must have 1 to 259 characters";
    return false;
  }
  field = value;
  while (field.size() > 1 && field.back() == '/') field.pop_back();
  return true;
}

}  // namespace

const char* host_usage() {
  return "usage: devhost -c <conf folder> -r <run folder> -d <data folder> -l <log folder> "
         "[-v] [-D <debug level 0-3>]";
}

std::optional<host_options> parse_host_options(const std::vector<std::string>& args,
                                               std::string& error) {
  host_options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "-v") {
      o.verbose = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = "missing value after " + flag;
      return std::nullopt;
    }
    const std::string& value = args[++i];
    bool ok = true;
    if (flag == "-c") {
      ok = take_folder(flag, value, o.conf_folder, error);
    } else if (flag == "-r") {
      ok = take_folder(flag, value, o.run_folder, error);
    } else if (flag == "-d") {
      ok = take_folder(flag, value, o.data_folder, error);
    } else if (flag == "-l") {
      ok = take_folder(flag, value, o.log_folder, error);
    } else if (flag == "-D") {
      int level = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), level);
      ok = ec == std::errc() && end == value.data() + value.size();
      if (ok) o.debug_level = level;
      else error = "bad debug level " + value;
    } else {
      error = "unknown option " + flag;
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  if (o.conf_folder.empty() || o.run_folder.empty() || o.data_folder.empty() ||
      o.log_folder.empty()) {
    error = "the four folders -c, -r, -d and -l are required";
    return std::nullopt;
  }
  return o;
}

}  // namespace qardoa::devcore
