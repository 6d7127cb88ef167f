#pragma once

#include <cstdint>

// The plug-in profile store: small INI-like files of settings and counters
// ("[section]" headers, "key=value" lines), named by their full path, loaded
// once and cached for the life of the process. Every write rewrites the whole
// file. One lock serialises all calls.
extern "C" {
// The stored text, or none when the file, section or key is absent. Section
// none is the part before the first header. The text stays valid until the
// same key is set again.
const char* get_pconfig_value(const char* file, const char* section, const char* key);
// The value's leading decimal number (0 when it has none), or def when absent.
int32_t get_pconfig_int(const char* file, const char* section, const char* key, int32_t def);
// Sets the value, creating section and entry when needed, and rewrites the
// file. 0; -1 when memory is short or the file could not be written (the value
// is kept in memory all the same and goes to disk with the next write), or
// when the section, key or value holds a CR or LF (nothing changes).
int32_t set_pconfig_value(const char* file, const char* section, const char* key,
                          const char* value);
int32_t set_pconfig_int(const char* file, const char* section, const char* key, int32_t value);
}

namespace qardoa::devcore {

// Forgets every cached file (tests).
void reset_pconfig_store();

}  // namespace qardoa::devcore
