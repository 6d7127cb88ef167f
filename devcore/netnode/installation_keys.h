#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The installation key file <conf>/netnode.keys: lines "name = 32 hex digits"
// that hold the plug-in's keys, so that no key lives in the program. A file
// that group or others may read or write is refused.
namespace qardoa::devcore::netnode {

using key128 = std::array<uint8_t, 16>;

constexpr const char* installation_key_file = "netnode.keys";

// The named key of the file in the folder, or none (logged when the file is
// refused or the entry is malformed; silent when the file or entry is absent).
std::optional<key128> read_installation_key(const std::string& folder, const std::string& name);

}  // namespace qardoa::devcore::netnode
