#include "devcore/core/plugin_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "devcore/core/host_symbols.h"
#include "devcore/core/mx_table.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

constexpr std::size_t kMaxLoadLine = 199;

struct loaded_plugin {
  void* handle = nullptr;
  int fd = -1;  // the file it was loaded from, held while it is loaded
  const char* name = nullptr;
  const char* description = nullptr;
  uint16_t major_version = 0;
  uint16_t minor_version = 0;
  uint64_t kind_flags = 0;
};

// Used by the host's thread at start-up and shutdown only.
struct plugin_table {
  char dir[plugin_dir_max + 1] = {};
  std::array<loaded_plugin, plugin_table_size> entries{};
  int count = 0;
};

plugin_table& table() {
  static plugin_table t;
  return t;
}

const char* text_or_empty(const char* text) { return text ? text : ""; }

// A file that others could have changed, or that another user placed, is not
// run inside the runtime.
bool trusted_file(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    log_printf(2, nullptr, "load_plugin(%s): refused: writable by others or not owned by us\n",
               path.c_str());
    return false;
  }
  return true;
}

// Whoever may write the folder may swap a plug-in in it: it must be root's or
// ours, and nobody else's to change.
bool trusted_folder(const char* dir) {
  struct stat st{};
  if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) ||
      (st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    log_printf(2, nullptr,
               "load_plugin(): plug-in folder %s refused: writable by others or not owned by "
               "root or us\n",
               dir);
    return false;
  }
  return true;
}

void log_loaded(const std::string& path, const plugin_info& info) {
  std::string line = "loaded plugin " + path + " (" + text_or_empty(info.name) + " \"" +
                     text_or_empty(info.description) + "\") ver:" +
                     std::to_string(info.major_version) + "." + std::to_string(info.minor_version);
  if (info.kind_flags & plugin_kind_net) line += " net";
  if (info.kind_flags & plugin_kind_dev) line += " dev";
  if (info.kind_flags & plugin_kind_service) line += " service";
  if (line.size() > kMaxLoadLine) line.resize(kMaxLoadLine);
  log_printf(2, nullptr, "%s\n", line.c_str());
}

// An opened plug-in: the object and the descriptor it was loaded from.
struct opened_module {
  void* handle = nullptr;
  int fd = -1;
};

// The loader knows an object by its name; while the descriptor stays open no
// other file can be loaded under the same /proc/self/fd name.
void close_module(opened_module& m) {
  if (m.handle) ::dlclose(m.handle);
  if (m.fd >= 0) ::close(m.fd);
  m = {};
}

// Opens the object; none with the error number in error. The file is opened
// once, without following a link, checked on that descriptor and loaded from
// it, so it cannot be swapped between the check and the load.
opened_module open_module(const std::string& path, int& error) {
  opened_module m;
  m.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (m.fd < 0) {
    error = errno ? errno : ENOENT;
    log_printf(2, nullptr, "OS_OPEN_MODULE(%s): error %d\n", path.c_str(), error);
    return {};
  }
  struct stat st{};
  if (::fstat(m.fd, &st) != 0 || !trusted_file(path, st)) {
    close_module(m);
    error = -1;
    return m;
  }
  const std::string own = "/proc/self/fd/" + std::to_string(m.fd);
  errno = 0;
  m.handle = ::dlopen(own.c_str(), RTLD_LAZY);
  if (m.handle) return m;
  // The loader does not always say why; a failed open must never read as 0.
  error = errno ? errno : ENOEXEC;
  log_printf(2, nullptr, "OS_OPEN_MODULE(%s): error %d\n", path.c_str(), error);
  const char* why = ::dlerror();
  log_printf(2, nullptr, "OS_OPEN_MODULE(%s): %s\n", path.c_str(), text_or_empty(why));
  close_module(m);
  return m;
}

int32_t load(const char* file_name) {
  plugin_table& t = table();
  if (!file_name || !*file_name || std::strchr(file_name, '/')) {
    log_printf(2, nullptr, "load_plugin(%s): a plug-in is named by its file name alone\n",
               text_or_empty(file_name));
    return -1;
  }
  const std::string path = std::string(t.dir) + "/" + file_name;
  if (path.size() > plugin_dir_max) {
    log_printf(2, nullptr, "load_plugin(%s): path too long\n", file_name);
    return -1;
  }
  if (t.count >= plugin_table_size) {
    log_printf(2, nullptr, "load_plugin(%s): %d plug-ins loaded, no room\n", file_name, t.count);
    return -1;
  }

  if (!trusted_folder(t.dir)) return -1;

  int error = 0;
  opened_module module = open_module(path, error);
  if (!module.handle) return error;
  void* handle = module.handle;

  auto version = reinterpret_cast<plugin_version_fn>(::dlsym(handle, "ravixGetPluginVersion"));
  if (!version) {
    log_printf(2, nullptr, "No ravixGetPluginVersion in %s.\n", path.c_str());
    close_module(module);
    return -1;
  }
  plugin_info info{};
  if (const int32_t r = version(&info); r != 0) {
    log_printf(2, nullptr, "ravixGetPluginVersion() returned %i.\n", r);
    close_module(module);
    return -1;
  }
  log_loaded(path, info);

  loaded_plugin& entry = t.entries[static_cast<std::size_t>(t.count)];
  entry = {handle, module.fd, info.name, info.description, info.major_version,
           info.minor_version, info.kind_flags};
  auto initialize =
      reinterpret_cast<plugin_initialize_fn>(::dlsym(handle, "ravixInitializePlugin"));
  if (initialize && initialize() != 0) {
    entry = {};
    close_module(module);
    return -1;
  }
  ++t.count;
  return 0;
}

}  // namespace

int32_t init_plugin_module() {
  plugin_table& t = table();
  std::snprintf(t.dir, sizeof t.dir, "%s", run_path);
  return 0;
}

int32_t unload_plugins() {
  plugin_table& t = table();
  while (t.count > 0) {
    --t.count;
    loaded_plugin& entry = t.entries[static_cast<std::size_t>(t.count)];
    log_printf(2, nullptr, "unloading plugin %i (%s)\n", t.count, text_or_empty(entry.name));
    if (auto terminate =
            reinterpret_cast<plugin_terminate_fn>(::dlsym(entry.handle, "ravixTerminatePlugin")))
      terminate();
    delete_mx_owner(entry.handle);
    opened_module module{entry.handle, entry.fd};
    close_module(module);
    entry = {};
  }
  return 0;
}

int plugins_loaded() { return table().count; }

const char* plugin_dir() { return table().dir; }

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t load_plugin(const char* file_name) {
  try {
    return load(file_name);
  } catch (const std::exception& e) {
    log_printf(2, nullptr, "load_plugin(): %s\n", e.what());
    return -1;
  }
}

extern "C" int32_t list_plugins(FILE* out) {
  if (!out) return -1;
  const plugin_table& t = table();
  std::fputs("plugins:", out);
  for (int i = 0; i < t.count; ++i)
    std::fprintf(out, " %s", text_or_empty(t.entries[static_cast<std::size_t>(i)].name));
  return std::fprintf(out, "\n");
}
