// devhost: loads the device runtime libcore.so from its own folder, hands it
// the folders through the exported data symbols below, starts it, polls it
// every 100 ms and stops it in order on SIGTERM or SIGINT.
//
// Start: log, configuration, runtime thread, built-in modules (the TCP
// transport, the plug-in loader), the xapi request and confio file services, the plug-ins of
// the "load" lines, the services they registered (their "service" lines), network drivers (their
// "net" lines, then net_init), device drivers (their "dev" lines, then
// dev_init), then the configured services. Each poll also polls the services.
// Stop: the same in reverse.

#include <dlfcn.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "devcore/core/builtin_modules.h"
#include "devcore/core/conf_scanner.h"
#include "devcore/core/conf_startup.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/confio_service.h"
#include "devcore/core/dev_drivers.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/plugin_loader.h"
#include "devcore/core/rt_thread.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/service_registry.h"
#include "devcore/core/xapi_service.h"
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
  decltype(&::ravix_config_words) ravix_config_words = nullptr;
  decltype(&::ravix_config_switch) ravix_config_switch = nullptr;
  decltype(&::log_enable) log_enable = nullptr;
  decltype(&::init_rt) init_rt = nullptr;
  decltype(&::init_modules) init_modules = nullptr;
  decltype(&::init_xapi) init_xapi = nullptr;
  decltype(&::init_confio) init_confio = nullptr;
  decltype(&::load_plugin) load_plugin = nullptr;
  decltype(&::net_conf) net_conf = nullptr;
  decltype(&::net_init) net_init = nullptr;
  decltype(&::dev_conf) dev_conf = nullptr;
  decltype(&::dev_init) dev_init = nullptr;
  decltype(&::conf_service) conf_service = nullptr;
  decltype(&::init_services) init_services = nullptr;
  decltype(&::poll_services) poll_services = nullptr;
  decltype(&::exit_services) exit_services = nullptr;
  decltype(&::poll_log) poll_log = nullptr;
  decltype(&::net_poll) net_poll = nullptr;
  decltype(&::dev_poll) dev_poll = nullptr;
  decltype(&::exit_xapi) exit_xapi = nullptr;
  decltype(&::exit_confio) exit_confio = nullptr;
  decltype(&::dev_exit) dev_exit = nullptr;
  decltype(&::net_exit) net_exit = nullptr;
  decltype(&::cleanup_modules) cleanup_modules = nullptr;
  decltype(&::shutdown_rt) shutdown_rt = nullptr;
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
         bind_export(core.handle, "ravix_config_words", core.ravix_config_words) &&
         bind_export(core.handle, "ravix_config_switch", core.ravix_config_switch) &&
         bind_export(core.handle, "log_enable", core.log_enable) &&
         bind_export(core.handle, "init_rt", core.init_rt) &&
         bind_export(core.handle, "init_modules", core.init_modules) &&
         bind_export(core.handle, "init_xapi", core.init_xapi) &&
         bind_export(core.handle, "init_confio", core.init_confio) &&
         bind_export(core.handle, "load_plugin", core.load_plugin) &&
         bind_export(core.handle, "net_conf", core.net_conf) &&
         bind_export(core.handle, "net_init", core.net_init) &&
         bind_export(core.handle, "dev_conf", core.dev_conf) &&
         bind_export(core.handle, "dev_init", core.dev_init) &&
         bind_export(core.handle, "conf_service", core.conf_service) &&
         bind_export(core.handle, "init_services", core.init_services) &&
         bind_export(core.handle, "poll_services", core.poll_services) &&
         bind_export(core.handle, "exit_services", core.exit_services) &&
         bind_export(core.handle, "poll_log", core.poll_log) &&
         bind_export(core.handle, "net_poll", core.net_poll) &&
         bind_export(core.handle, "dev_poll", core.dev_poll) &&
         bind_export(core.handle, "exit_xapi", core.exit_xapi) &&
         bind_export(core.handle, "exit_confio", core.exit_confio) &&
         bind_export(core.handle, "dev_exit", core.dev_exit) &&
         bind_export(core.handle, "net_exit", core.net_exit) &&
         bind_export(core.handle, "cleanup_modules", core.cleanup_modules) &&
         bind_export(core.handle, "shutdown_rt", core.shutdown_rt) &&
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

// The words of one driver or service line: the name, then its options.
using driver_line = std::vector<std::string>;

// The host's own settings: the lines before the first section header.
struct top_level_settings {
  bool log = false;
  int loglevel = 1;
  std::vector<std::string> plugins;  // file names of the "load" lines
  std::vector<driver_line> net_lines;
  std::vector<driver_line> dev_lines;
  std::vector<driver_line> service_lines;
};

struct top_level_reading {
  const core_library& core;
  top_level_settings& settings;
};

// The words of a line as the runtime's own scanner splits them.
std::vector<std::string> split_words(const core_library& core, const char* line) {
  std::vector<ravix_conf_word> words(8);
  int32_t count = core.ravix_config_words(line, words.data(), static_cast<int32_t>(words.size()));
  if (count > static_cast<int32_t>(words.size())) {
    words.resize(static_cast<std::size_t>(count));
    count = core.ravix_config_words(line, words.data(), count);
  }
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) {
    const ravix_conf_word& w = words[static_cast<std::size_t>(i)];
    out.emplace_back(line + w.start, static_cast<std::size_t>(w.length));
  }
  return out;
}

int32_t read_top_level_line(int32_t, const char* line, void* context) {
  auto& reading = *static_cast<top_level_reading*>(context);
  top_level_settings& settings = reading.settings;
  const std::vector<std::string> words = split_words(reading.core, line);
  if (words.size() < 2) return 0;
  const char* keyword = words[0].c_str();
  if (strcasecmp(keyword, "load") == 0) {
    settings.plugins.push_back(words[1]);
  } else if (strcasecmp(keyword, "net") == 0) {
    settings.net_lines.emplace_back(words.begin() + 1, words.end());
  } else if (strcasecmp(keyword, "dev") == 0) {
    settings.dev_lines.emplace_back(words.begin() + 1, words.end());
  } else if (strcasecmp(keyword, "service") == 0) {
    settings.service_lines.emplace_back(words.begin() + 1, words.end());
  } else if (strcasecmp(keyword, "log") == 0) {
    settings.log = reading.core.ravix_config_switch(words[1].c_str()) != 0;
  } else if (strcasecmp(keyword, "loglevel") == 0) {
    settings.loglevel = std::atoi(words[1].c_str());
  }
  return 0;
}

// Hands one driver line to net_conf or dev_conf as a word list ended by none.
int32_t configure(decltype(&::net_conf) conf, const driver_line& line) {
  std::vector<const char*> words;
  for (const std::string& w : line) words.push_back(w.c_str());
  words.push_back(nullptr);
  return conf(words.data());
}

void poll_until_stopped(const core_library& core) {
  while (!g_stop) {
    core.poll_log();
    core.net_poll();
    core.dev_poll();
    core.poll_services();
    timespec pause{0, 100'000'000};
    nanosleep(&pause, nullptr);
  }
}

// The runtime thread and the drivers; false when the network drivers failed.
bool start_runtime(const core_library& core, const top_level_settings& settings) {
  if (core.init_rt() != 0) std::fprintf(stderr, "devhost: the runtime thread did not start\n");
  core.init_modules();
  if (core.init_xapi() != 0) std::fprintf(stderr, "devhost: the xapi service did not start\n");
  core.init_confio();
  for (const std::string& plugin : settings.plugins) {
    if (core.load_plugin(plugin.c_str()) != 0)
      std::fprintf(stderr, "devhost: plug-in '%s' not loaded\n", plugin.c_str());
  }
  for (const driver_line& line : settings.service_lines) {
    if (configure(core.conf_service, line) != 0)
      std::fprintf(stderr, "devhost: service '%s' not configured\n", line[0].c_str());
  }
  for (const driver_line& line : settings.net_lines) {
    if (configure(core.net_conf, line) != 0)
      std::fprintf(stderr, "devhost: network driver '%s' not configured\n", line[0].c_str());
  }
  if (core.net_init() != 0) {
    std::fprintf(stderr, "devhost: a network driver failed to start\n");
    return false;
  }
  for (const driver_line& line : settings.dev_lines) configure(core.dev_conf, line);
  core.dev_init();
  core.init_services();
  return true;
}

void stop_runtime(const core_library& core, bool started) {
  if (started) core.exit_services();
  core.exit_confio();
  core.exit_xapi();
  core.dev_exit();
  core.net_exit();
  core.cleanup_modules();
  core.shutdown_rt();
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
  top_level_reading reading{core, settings};
  core.ravix_read_config_section(nullptr, read_top_level_line, &reading);
  if (!options.debug_level) core.set_debug_level(settings.loglevel);
  core.log_enable(settings.log ? 1 : 0);

  const bool started = start_runtime(core, settings);
  if (started) poll_until_stopped(core);
  stop_runtime(core, started);

  core.cleanup_log();
  return started ? 0 : 1;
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
