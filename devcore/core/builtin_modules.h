#pragma once

#include <cstdint>
#include <cstdio>

// The parts of the runtime that are set up before anything else runs, in this
// order: "bip" (the TCP transport's network driver) and "plugin" (the loader).
extern "C" {
// Runs each module's init in table order; 0.
int32_t init_modules(void);
// Runs each module's cleanup in table order ("bip", then "plugin"); 0.
int32_t cleanup_modules(void);
// "Modules:", " name" for each module, a line end; 0.
int32_t list_modules(FILE* out);
}

namespace qardoa::devcore {

struct module_entry {
  const char* name;
  int32_t (*init)();
  int32_t (*cleanup)();
  void* reserved;
};

constexpr int builtin_module_count = 2;
extern const module_entry builtin_modules[builtin_module_count];

}  // namespace qardoa::devcore
