#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Plug-ins: shared objects in the plug-in folder that extend the runtime. Each
// exports, by these names and with C linkage:
//   int32_t ravixGetPluginVersion(plugin_info*)  required; 0 accepts the load
//   int32_t ravixInitializePlugin(void)          optional; non-zero undoes the load
//   void    ravixTerminatePlugin(void)           optional; must stop the plug-in's threads
extern "C" {
// What a plug-in tells about itself. The texts stay the plug-in's and must
// live while it is loaded. Field order is part of the plug-in interface.
struct plugin_info {
  const char* name;
  const char* description;
  uint16_t major_version;
  uint16_t minor_version;
  uint64_t kind_flags;  // 1 network driver, 2 device driver, 4 service
};

typedef int32_t (*plugin_version_fn)(plugin_info* info);
typedef int32_t (*plugin_initialize_fn)(void);
typedef void (*plugin_terminate_fn)(void);

// Loads a file of the plug-in folder: 0; -1 when the plug-in refused or
// failed, or the name or file is not acceptable; the system error number when
// the file cannot be opened.
int32_t load_plugin(const char* file_name);
// "plugins:" and " name" for each loaded plug-in, then a line end; the result
// of writing the line end.
int32_t list_plugins(FILE* out);
}

static_assert(sizeof(plugin_info) == 32);
static_assert(offsetof(plugin_info, major_version) == 16);
static_assert(offsetof(plugin_info, kind_flags) == 24);

namespace qardoa::devcore {

constexpr int plugin_table_size = 256;
constexpr std::size_t plugin_dir_max = 259;

constexpr uint64_t plugin_kind_net = 1;
constexpr uint64_t plugin_kind_dev = 2;
constexpr uint64_t plugin_kind_service = 4;

// The module "plugin": its init copies the host's run folder into the plug-in
// folder, its cleanup unloads every plug-in, the last loaded first.
int32_t init_plugin_module();
int32_t unload_plugins();

int plugins_loaded();
const char* plugin_dir();

}  // namespace qardoa::devcore
