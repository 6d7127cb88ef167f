// The exports of netnode.so: the three plug-in entry points, and the device
// table service published under mx 64 while the file is loaded.

#include <dlfcn.h>

#include <cstdint>

#include "devcore/core/mx_table.h"
#include "devcore/core/plugin_loader.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/netnode_lifecycle.h"
#include "devcore/netnode/table_service.h"

namespace {

using namespace qardoa::devcore::netnode;

void* g_mx_owner;

int32_t table_service_entry(void* data, int32_t length) { return table_service(data, length); }

// The owner token is the file's own handle: the loader removes a plug-in's mx
// by that handle when it unloads it, also when the system keeps the file
// mapped and the destructor below runs only at process exit.
void* own_handle() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&table_service_entry), &info) || !info.dli_fname)
    return nullptr;
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle;
}

__attribute__((constructor)) void init_api() {
  nn_log("init_api()\n");
  g_mx_owner = own_handle();
  if (!g_mx_owner) g_mx_owner = &g_mx_owner;
  create_mx(table_service_mx, g_mx_owner, table_service_entry);
}

__attribute__((destructor)) void shutdown_api() {
  nn_log("shutdown_api()\n");
  delete_mx(table_service_mx, g_mx_owner);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ravixGetPluginVersion(plugin_info* info) {
  info->name = "netnode";
  info->description = "netnode for GNU/Linux";
  info->major_version = 1;
  info->minor_version = 20;
  info->kind_flags = qardoa::devcore::plugin_kind_dev;
  return 0;
}

__attribute__((visibility("default"))) int32_t ravixInitializePlugin(void) {
  try {
    return netnode_initialize();
  } catch (const std::exception& e) {
    nn_log("ravixInitializePlugin(): %s\n", e.what());
    return -1;
  }
}

__attribute__((visibility("default"))) void ravixTerminatePlugin(void) {
  try {
    netnode_terminate();
  } catch (const std::exception& e) {
    nn_log("ravixTerminatePlugin(): %s\n", e.what());
  }
}

}
