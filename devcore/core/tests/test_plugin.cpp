// A plug-in for the loader and end-to-end tests. What it declares and does is
// chosen when it is built (see CMakeLists.txt); it reports through the log.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devcore/core/dev_drivers.h"
#include "devcore/core/dioc.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/plugin_loader.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/service_registry.h"

#ifndef PLUGIN_NAME
#define PLUGIN_NAME "test"
#endif
#ifndef PLUGIN_KIND
#define PLUGIN_KIND 0
#endif
#ifndef PLUGIN_VERSION_RESULT
#define PLUGIN_VERSION_RESULT 0
#endif
#ifndef PLUGIN_INIT_RESULT
#define PLUGIN_INIT_RESULT 0
#endif

namespace {

#ifdef PLUGIN_DEVICE
// Device type 77: command 1 echoes the request's data in the response and
// tells the host the same data as a host message; other commands are refused.
constexpr int32_t kDeviceType = 77;
constexpr int32_t kEcho = 1;
constexpr int32_t kNotSupported = 144;

int32_t device_conf(const char* const*) { return 0; }
int32_t device_init() { return 0; }
void device_exit() {}

int32_t device_dioc(rcb* request) {
  if (request->cmd != kEcho) return kNotSupported;
  const int16_t address[] = {1, kDeviceType};
  receive_hmsg(address, request->data, static_cast<uint32_t>(request->data_size));
  if (request->data_size > 0) {
    request->resp_data = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(request->data_size)));
    if (request->resp_data) {
      std::memcpy(request->resp_data, request->data, static_cast<std::size_t>(request->data_size));
      request->resp_size = request->data_size;
    }
  }
  complete_rcb(request, 0);
  return 0;
}

dev_driver g_device = {"tplug", kDeviceType, device_init, device_exit, nullptr,
                       device_conf, device_dioc, nullptr, 0};
#endif

#ifdef PLUGIN_SERVICE
// Service "tsvc": each step is logged, the poll only the first time.
int32_t service_conf(const char* const* words) {
  std::string text;
  for (; words && *words; ++words) text += std::string(" ") + *words;
  log_printf(2, nullptr, "service tsvc conf%s\n", text.c_str());
  return 0;
}
void service_init() { log_printf(2, nullptr, "service tsvc init\n"); }
void service_exit() { log_printf(2, nullptr, "service tsvc exit\n"); }
void service_poll() {
  static bool polled = false;
  if (!polled) log_printf(2, nullptr, "service tsvc polled\n");
  polled = true;
}

service_desc g_service = {"tsvc", nullptr, service_conf, service_init, service_exit,
                          service_poll, 0};
#endif

}  // namespace

extern "C" {

#ifndef PLUGIN_NO_VERSION
__attribute__((visibility("default"))) int32_t ravixGetPluginVersion(plugin_info* info) {
  info->name = PLUGIN_NAME;
  info->description = "test plug-in " PLUGIN_NAME;
  info->major_version = 1;
  info->minor_version = 2;
  info->kind_flags = PLUGIN_KIND;
  return PLUGIN_VERSION_RESULT;
}
#endif

#ifndef PLUGIN_NO_INIT
__attribute__((visibility("default"))) int32_t ravixInitializePlugin(void) {
  log_printf(2, nullptr, "plugin %s initialized\n", PLUGIN_NAME);
#ifdef PLUGIN_DEVICE
  if (register_dev(&g_device) < 0) return -1;
#endif
#ifdef PLUGIN_SERVICE
  if (register_service(&g_service) < 0) return -1;
#endif
  return PLUGIN_INIT_RESULT;
}
#endif

__attribute__((visibility("default"))) void ravixTerminatePlugin(void) {
#ifdef PLUGIN_SERVICE
  unregister_service(&g_service);
#endif
#ifdef PLUGIN_DEVICE
  unregister_dev(&g_device);
#endif
  log_printf(2, nullptr, "plugin %s terminated\n", PLUGIN_NAME);
}

}
