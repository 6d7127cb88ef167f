// The process's command line and its switches. A switch is written after "-", its name
// in any letter case; a value follows the name directly or after ":".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qardoa {

// The arguments the process was started with, program path excluded, as the operating
// system keeps them (so modules can read their switches while they start).
std::vector<std::string> ProcessArguments();

// The program path followed by the arguments.
std::vector<std::string> ProcessCommandLine();

// True when Args hold exactly "-<Name>" (name in any letter case).
bool HasSwitch(const std::vector<std::string>& Args, std::string_view Name);

// The value of the first "-<Name>[:]<value>" in Args (name in any letter case, the
// value as written); false when no argument starts with "-<Name>". A longer switch of the
// framework that begins with Name ("-config_db_path" for "config") is not taken for it.
bool FindSwitchValue(const std::vector<std::string>& Args, std::string_view Name,
                     std::string& Value);

// As FindSwitchValue, except that a switch with nothing appended takes the next argument
// as its value when that one does not begin with "-".
bool FindSwitchValueOrNext(const std::vector<std::string>& Args, std::string_view Name,
                           std::string& Value);

}  // namespace qardoa
