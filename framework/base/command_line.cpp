#include "framework/base/command_line.h"

#include <fstream>
#include <iterator>

#include "framework/base/str_array.h"

namespace qardoa {

namespace {

// "-<Name>…" in any letter case: the part behind the name, or false.
bool SwitchTail(const std::string& Arg, std::string_view Name, std::string_view& Tail) {
  if (Arg.size() < Name.size() + 1 || Arg[0] != '-') return false;
  if (!SameTextAscii(std::string_view(Arg).substr(1, Name.size()), Name)) return false;
  Tail = std::string_view(Arg).substr(Name.size() + 1);
  return true;
}

// Switches of the framework whose names begin with the name of a shorter one: "-config"
// must not take "-config_db_path:…" for its own.
constexpr std::string_view LongerSwitches[] = {"config_db_path"};

bool IsLongerSwitch(const std::string& Arg, std::string_view Name) {
  std::string_view tail;
  for (const std::string_view other : LongerSwitches)
    if (other.size() > Name.size() && SwitchTail(Arg, other, tail)) return true;
  return false;
}

}  // namespace

std::vector<std::string> ProcessCommandLine() {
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
  return args;
}

std::vector<std::string> ProcessArguments() {
  std::vector<std::string> args = ProcessCommandLine();
  if (!args.empty()) args.erase(args.begin());
  return args;
}

bool HasSwitch(const std::vector<std::string>& Args, std::string_view Name) {
  std::string_view tail;
  for (const auto& arg : Args)
    if (SwitchTail(arg, Name, tail) && tail.empty()) return true;
  return false;
}

bool FindSwitchValue(const std::vector<std::string>& Args, std::string_view Name,
                     std::string& Value) {
  std::string_view tail;
  for (const auto& arg : Args) {
    if (!SwitchTail(arg, Name, tail) || IsLongerSwitch(arg, Name)) continue;
    if (!tail.empty() && tail.front() == ':') tail.remove_prefix(1);
    Value = std::string(tail);
    return true;
  }
  return false;
}

bool FindSwitchValueOrNext(const std::vector<std::string>& Args, std::string_view Name,
                           std::string& Value) {
  std::string_view tail;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    if (!SwitchTail(Args[i], Name, tail) || IsLongerSwitch(Args[i], Name)) continue;
    if (!tail.empty() && tail.front() == ':') tail.remove_prefix(1);
    Value = std::string(tail);
    if (tail.empty() && i + 1 < Args.size() && !Args[i + 1].starts_with('-')) Value = Args[i + 1];
    return true;
  }
  return false;
}

}  // namespace qardoa
