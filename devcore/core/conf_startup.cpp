#include "devcore/core/conf_startup.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "devcore/core/conf_builder.h"
#include "devcore/core/conf_json.h"
#include "devcore/core/conf_scanner.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/syslog_file.h"

namespace qardoa::devcore {
namespace {

// Written only by init_conf, before other threads read them.
conf_record g_record;
int g_status = conf_not_found;

// Result codes of reading devhub.cfg, as the system log records them.
enum legacy_read : int { legacy_read_ok = 0, legacy_no_file = -1, legacy_no_memory = -2,
                         legacy_short_read = -3 };

int read_legacy_file(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return legacy_no_file;
  const std::streamoff size = in.tellg();
  if (size < 0) return legacy_short_read;
  try {
    content.assign(static_cast<std::size_t>(size), '\0');
  } catch (const std::bad_alloc&) {
    return legacy_no_memory;
  }
  in.seekg(0);
  in.read(content.data(), size);
  if (in.gcount() != size) return legacy_short_read;
  return legacy_read_ok;
}

// An unreadable dw.conf goes to dw.conf.bak before a new one is written, so it
// is never overwritten; false when it is there and cannot be moved.
bool set_aside_unreadable(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return true;
  return std::rename(path.c_str(), (path + ".bak").c_str()) == 0;
}

int init_conf_unguarded() {
  const std::string folder = conf_path;
  const std::string json_path = folder + "/dw.conf";
  const std::string legacy_path = folder + "/devhub.cfg";

  if (conf_read_json(json_path, g_record) == 0) {
    g_status = conf_read_dwconf;
    return 0;
  }

  std::string legacy;
  const int code = read_legacy_file(legacy_path, legacy);
  syslog_printf("%s: %d\n", legacy_path.c_str(), code);
  if (code == legacy_read_ok) {
    conf_install_text(std::move(legacy));
    const bool written = set_aside_unreadable(json_path) && conf_convert(1, json_path) == 0;
    g_status = written ? conf_converted : conf_read_legacy;
    return 0;
  }

  conf_from_defaults();
  if (set_aside_unreadable(json_path) && conf_convert(2, json_path) == 0) {
    g_status = conf_created;
    return 0;
  }
  g_status = conf_create_failed;
  return -1;
}

}  // namespace

int conf_status() { return g_status; }

const char* conf_status_text(int status) {
  switch (status) {
    case conf_not_found: return "not found";
    case conf_read_dwconf: return "read from 'dw.conf'";
    case conf_read_legacy: return "read from 'devhub.cfg'";
    case conf_converted: return "read from 'devhub.cfg' and converted to 'dw.conf'";
    case conf_created: return "created 'dw.conf' from scratch";
    case conf_create_failed: return "unable to create 'dw.conf' from scratch";
    default: return "unknown";
  }
}

const conf_record& conf_current_record() { return g_record; }

int conf_convert(int mode, const std::string& path) {
  conf_set_defaults(g_record, 1);
  conf_scan_state scan{&g_record, -1};
  ravix_read_config_file(nullptr, conf_scan_line, &scan);
  const auto comment = mode == 2 ? conf_json_comment::defaults : conf_json_comment::generated;
  return conf_write_json(path, g_record, comment);
}

void conf_from_defaults() {
  conf_set_defaults(g_record, 2);
  g_record.log = 1;
  conf_install_text(conf_build_text(g_record));
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t init_conf(void) {
  try {
    return init_conf_unguarded();
  } catch (const std::exception& e) {
    log_printf(-1, nullptr, "init_conf(): %s\n", e.what());
  } catch (...) {
    log_printf(-1, nullptr, "init_conf(): unknown error\n");
  }
  return -1;
}

extern "C" int32_t init_conf1(void) {
  return log_printf(2, nullptr, "conf status: %d (%s).\n", g_status, conf_status_text(g_status));
}
