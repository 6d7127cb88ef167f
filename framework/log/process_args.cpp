#include "framework/log/process_args.h"

#include <fstream>
#include <iterator>

namespace qardoa {

std::vector<std::string> ProcessArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t from = 0;
  while (from < all.size()) {
    auto end = all.find('\0', from);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(from, end - from));
    from = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

}  // namespace qardoa
