#pragma once

#include <string>

// The library's own log, switched by ravix_log_enable. Lines name lengths and numbers,
// never the bytes of commands or messages: commands carry device passwords and keys.
namespace qardoa::ravix {

// The previous switch.
bool set_log_enabled(bool on);
bool log_enabled();
void log_line(const std::string& text);

}  // namespace qardoa::ravix
