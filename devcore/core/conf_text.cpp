#include "devcore/core/conf_text.h"

#include <cstring>
#include <exception>

#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

// Written only by init_conf, before other threads read it.
std::string g_text;

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

bool ends_text(std::string_view text, std::size_t pos) {
  return pos >= text.size() || text[pos] == '\0';
}

}  // namespace

bool conf_text_reader::read_line(std::string& line) {
  line.clear();
  if (ends_text(text_, pos_)) return false;
  while (!ends_text(text_, pos_) && !is_line_end(text_[pos_]) && line.size() < max_line)
    line.push_back(text_[pos_++]);
  if (!ends_text(text_, pos_) && is_line_end(text_[pos_])) {
    const char first = text_[pos_++];
    // The other character of the pair belongs to the same line end.
    if (!ends_text(text_, pos_) && is_line_end(text_[pos_]) && text_[pos_] != first) ++pos_;
  }
  return true;
}

void conf_install_text(std::string text) { g_text = std::move(text); }

const std::string& conf_installed_text() { return g_text; }

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

namespace {

const char* printable(const char* name) { return name ? name : ""; }

int32_t read_section(const char* section, ravix_config_callback callback, void* context) {
  const bool top_level = !section || !*section;
  conf_text_reader reader(conf_installed_text());
  std::string line;
  int32_t line_number = 0;
  int32_t accepted = 0;
  bool inside = top_level;
  bool found = top_level;
  while (reader.read_line(line)) {
    ++line_number;
    if (!line.empty() && line[0] == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string::npos) continue;  // neither header nor content
      if (top_level) break;
      inside = line.compare(1, close - 1, section) == 0;
      found = found || inside;
      continue;
    }
    if (!inside) continue;
    if (const int32_t r = callback(line_number, line.c_str(), context); r != 0) {
      log_printf(2, nullptr, "conf(%s): read() returned %d\n", printable(section), r);
      return accepted;
    }
    ++accepted;
  }
  return found ? accepted : -2;
}

int32_t read_file(ravix_config_callback callback, void* context) {
  conf_text_reader reader(conf_installed_text());
  std::string line;
  int32_t line_number = 0;
  while (reader.read_line(line)) {
    ++line_number;
    if (callback(line_number, line.c_str(), context) != 0) return line_number - 1;
  }
  return line_number;
}

}  // namespace

extern "C" int32_t ravix_read_config_section(const char* section, ravix_config_callback callback,
                                             void* context) {
  if (!callback) return -1;
  try {
    return read_section(section, callback, context);
  } catch (const std::exception& e) {
    log_printf(2, nullptr, "ravix_read_config_section(): %s\n", e.what());
    return -1;
  }
}

extern "C" int32_t ravix_read_config_file(const char*, ravix_config_callback callback,
                                          void* context) {
  if (!callback) return -1;
  try {
    return read_file(callback, context);
  } catch (const std::exception& e) {
    log_printf(2, nullptr, "ravix_read_config_file(): %s\n", e.what());
    return -1;
  }
}

extern "C" int32_t ravix_read_config(const char* section, ravix_config_callback callback,
                                     void* context, int32_t flags) {
  if (flags & RAVIX_CONF_SECTION_ONLY) return ravix_read_config_section(section, callback, context);
  if (flags & RAVIX_CONF_WHOLE_TEXT) return ravix_read_config_file(section, callback, context);
  int32_t r = ravix_read_config_section(section, callback, context);
  log_printf(2, nullptr, "read_config_section(%s): %d\n", printable(section), r);
  if (r >= 0) return r;
  r = ravix_read_config_file(section, callback, context);
  log_printf(2, nullptr, "read_config_file(%s): %d\n", printable(section), r);
  return r;
}
