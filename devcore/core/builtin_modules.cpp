#include "devcore/core/builtin_modules.h"

#include "devcore/core/bip_server.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/plugin_loader.h"

namespace qardoa::devcore {

const module_entry builtin_modules[builtin_module_count] = {
    {"bip", register_bip_driver, unregister_bip_driver, nullptr},
    {"plugin", init_plugin_module, unload_plugins, nullptr},
};

namespace {

enum class module_step { init, cleanup };

void run_modules(module_step step) {
  for (const module_entry& m : builtin_modules) {
    if (verbose)
      std::printf(step == module_step::init ? "initializing module %s..." : "cleaning up module %s...",
                  m.name);
    std::fflush(stdout);
    const int32_t result = step == module_step::init ? m.init() : m.cleanup();
    if (!verbose) continue;
    if (result == 0)
      std::printf("ok\n");
    else
      std::printf("error(%d)\n", static_cast<int>(result));
  }
}

}  // namespace
}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t init_modules(void) {
  run_modules(module_step::init);
  return 0;
}

extern "C" int32_t cleanup_modules(void) {
  run_modules(module_step::cleanup);
  return 0;
}

extern "C" int32_t list_modules(FILE* out) {
  if (!out) return -1;
  std::fputs("Modules:", out);
  for (const module_entry& m : builtin_modules) std::fprintf(out, " %s", m.name);
  std::fputs("\n", out);
  return 0;
}
