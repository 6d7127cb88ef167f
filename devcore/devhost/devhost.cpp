// devhost: loads the device runtime libcore.so from its own folder, hands it
// the folders through the exported data symbols below, starts it, polls it
// every 100 ms and stops it in order on SIGTERM or SIGINT.

#include <dlfcn.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "devcore/core/conf_startup.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/runtime_log.h"
#include "devcore/devhost/host_options.h"

extern "C" {
char conf_path[260];
char run_path[260];
char data_path[260];
char log_path[260];
char ravix_version[32] = "3.11";
int verbose = 0;
}

namespace qardoa::devcore {
namespace {

std::atomic<bool> g_stop{false};

extern "C" void on_stop_signal(int) { g_stop = true; }

void install_stop_handlers() {
  struct sigaction sa{};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: the poll pause ends at once
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

// The exports of libcore.so the host calls, in the order it calls them.
struct core_library {
  void* handle = nullptr;
  decltype(&::startup_log) startup_log = nullptr;
  decltype(&::set_debug_level) set_debug_level = nullptr;
  decltype(&::init_conf) init_conf = nullptr;
  decltype(&::init_conf1) init_conf1 = nullptr;
  decltype(&::ravix_read_config_section) ravix_read_config_section = nullptr;
  decltype(&::log_enable) log_enable = nullptr;
  decltype(&::poll_log) poll_log = nullptr;
  decltype(&::cleanup_log) cleanup_log = nullptr;

  ~core_library() {
    if (handle) dlclose(handle);
  }
};

template <class Fn>
bool bind_export(void* handle, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (fn) return true;
  std::fprintf(stderr, "devhost: libcore.so has no export %s\n", name);
  return false;
}

std::string own_folder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

bool load_core(core_library& core) {
  const std::string path = own_folder() + "/libcore.so";
  core.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!core.handle) {
    std::fprintf(stderr, "devhost: %s\n", dlerror());
    return false;
  }
  return bind_export(core.handle, "startup_log", core.startup_log) &&
         bind_export(core.handle, "set_debug_level", core.set_debug_level) &&
         bind_export(core.handle, "init_conf", core.init_conf) &&
         bind_export(core.handle, "init_conf1", core.init_conf1) &&
         bind_export(core.handle, "ravix_read_config_section", core.ravix_read_config_section) &&
         bind_export(core.handle, "log_enable", core.log_enable) &&
         bind_export(core.handle, "poll_log", core.poll_log) &&
         bind_export(core.handle, "cleanup_log", core.cleanup_log);
}

bool prepare_folder(const std::string& folder, char (&symbol)[260]) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "devhost: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
  std::snprintf(symbol, sizeof symbol, "%s", folder.c_str());
  return true;
}

// The host's own settings: the lines before the first section header.
struct top_level_settings {
  bool log = false;
  int loglevel = 1;
};

int32_t read_top_level_line(int32_t, const char* line, void* context) {
  auto& settings = *static_cast<top_level_settings*>(context);
  char keyword[32] = {};
  char value[32] = {};
  if (std::sscanf(line, " %31s %31s", keyword, value) < 2) return 0;
  if (strcasecmp(keyword, "log") == 0) {
    settings.log = std::strcmp(value, "1") == 0 || strcasecmp(value, "on") == 0 ||
                   strcasecmp(value, "enable") == 0 || strcasecmp(value, "true") == 0;
  } else if (strcasecmp(keyword, "loglevel") == 0) {
    settings.loglevel = std::atoi(value);
  }
  return 0;
}

void poll_until_stopped(const core_library& core) {
  while (!g_stop) {
    core.poll_log();
    timespec pause{0, 100'000'000};
    nanosleep(&pause, nullptr);
  }
}

int run(const host_options& options) {
  if (!prepare_folder(options.conf_folder, conf_path) ||
      !prepare_folder(options.run_folder, run_path) ||
      !prepare_folder(options.data_folder, data_path) ||
      !prepare_folder(options.log_folder, log_path))
    return 1;
  verbose = options.verbose ? 1 : 0;

  core_library core;
  if (!load_core(core)) return 1;

  core.startup_log(1);
  if (options.debug_level) core.set_debug_level(*options.debug_level);
  if (core.init_conf() != 0)
    std::fprintf(stderr, "devhost: dw.conf could not be written; running on defaults\n");
  core.init_conf1();

  top_level_settings settings;
  core.ravix_read_config_section(nullptr, read_top_level_line, &settings);
  if (!options.debug_level) core.set_debug_level(settings.loglevel);
  core.log_enable(settings.log ? 1 : 0);

  poll_until_stopped(core);

  core.cleanup_log();
  return 0;
}

}  // namespace
}  // namespace qardoa::devcore

int main(int argc, char** argv) {
  using namespace qardoa::devcore;
  install_stop_handlers();
  std::string error;
  const auto options = parse_host_options(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "devhost: %s\n%s\n", error.c_str(), host_usage());
    return 2;
  }
  return run(*options);
}
