#include "devcore/core/pconfig_store.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "devcore/core/private_file.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

constexpr std::size_t kMaxLine = 255;

struct pconfig_entry {
  std::string key;
  std::string value;
};

struct pconfig_section {
  std::optional<std::string> name;  // none: the lines before the first header
  std::list<pconfig_entry> entries;
};

struct pconfig_file {
  std::string path;
  std::list<pconfig_section> sections;
};

struct pconfig_store {
  std::mutex lock;
  std::list<pconfig_file> files;  // most recently loaded first
};

pconfig_store& store() {
  static pconfig_store s;
  return s;
}

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A key or value as the file holds it: a quoted text keeps its quotes and the
// blanks inside; anything else ends at the first white space.
std::string pconfig_trim(const char* text) {
  while (*text && is_blank(*text)) ++text;
  if (*text == '"' || *text == '\'') {
    const char quote = *text;
    const char* end = std::strchr(text + 1, quote);
    return end ? std::string(text, end + 1) : std::string(text);
  }
  const char* end = text;
  while (*end && !is_blank(*end)) ++end;
  return std::string(text, end);
}

bool same_name(const std::optional<std::string>& name, const char* wanted) {
  if (!wanted) return !name;
  return name && *name == wanted;
}

pconfig_section* find_section(pconfig_file& f, const char* name) {
  for (pconfig_section& s : f.sections)
    if (same_name(s.name, name)) return &s;
  return nullptr;
}

pconfig_entry* find_entry(pconfig_section& s, const char* key) {
  for (pconfig_entry& e : s.entries)
    if (e.key == key) return &e;
  return nullptr;
}

// The unnamed section always stays first: its lines have no header, so they
// must come before every header to read back as they were written.
pconfig_section& add_section(pconfig_file& f, const char* name) {
  if (!name) {
    f.sections.push_front({});
    return f.sections.front();
  }
  f.sections.push_back({std::string(name), {}});
  return f.sections.back();
}

void put_entry(pconfig_section& s, const std::string& key, std::string value) {
  if (pconfig_entry* e = find_entry(s, key.c_str())) {
    e->value = std::move(value);
    return;
  }
  s.entries.push_back({key, std::move(value)});
}

void pconfig_load(pconfig_file& f) {
  std::FILE* in = std::fopen(f.path.c_str(), "r");
  if (!in) return;
  pconfig_section* current = &add_section(f, nullptr);
  char line[kMaxLine + 1];
  while (std::fgets(line, sizeof line, in)) {
    line[std::strcspn(line, "\n")] = '\0';
    const char* close = std::strrchr(line, ']');
    if (line[0] == '[' && close) {
      std::string name(static_cast<const char*>(line) + 1, close);
      if (name.size() > kMaxLine) name.resize(kMaxLine);
      current = find_section(f, name.c_str());
      if (!current) current = &add_section(f, name.c_str());
      continue;
    }
    char* equals = std::strchr(line, '=');
    if (!equals) continue;
    *equals = '\0';
    put_entry(*current, pconfig_trim(line), pconfig_trim(equals + 1));
  }
  std::fclose(in);
}

pconfig_file& pconfig_open(const char* path) {
  pconfig_store& s = store();
  for (pconfig_file& f : s.files)
    if (f.path == path) return f;
  s.files.push_front({std::string(path), {}});
  pconfig_load(s.files.front());
  return s.files.front();
}

std::string render(const pconfig_file& f) {
  std::string text;
  for (const pconfig_section& s : f.sections) {
    if (s.name) text += "[" + *s.name + "]\n";
    for (const pconfig_entry& e : s.entries) text += e.key + "=" + e.value + "\n";
  }
  return text;
}

// The whole file goes to a private temporary file that then replaces the old
// one, so a failed write never leaves a cut file behind.
bool pconfig_write(const pconfig_file& f) {
  const std::string text = render(f);
  const std::string tmp = f.path + ".tmp";
  std::FILE* out = open_private_file(tmp);
  if (!out) {
    log_printf(2, nullptr, "pconfig: cannot write '%s': error %d\n", tmp.c_str(), errno);
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  ok = std::fflush(out) == 0 && ok;
  ok = ::fsync(fileno(out)) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  if (ok && std::rename(tmp.c_str(), f.path.c_str()) == 0) return true;
  log_printf(2, nullptr, "pconfig: cannot write '%s': error %d\n", f.path.c_str(), errno);
  ::unlink(tmp.c_str());
  return false;
}

const char* lookup(const char* file, const char* section, const char* key) {
  pconfig_file& f = pconfig_open(file);
  pconfig_section* s = find_section(f, section);
  if (!s) return nullptr;
  const pconfig_entry* e = find_entry(*s, key);
  return e ? e->value.c_str() : nullptr;
}

int32_t leading_number(const char* text) {
  errno = 0;
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// A line end inside a name or value would turn into lines of its own at the
// next load: further entries or whole sections nobody wrote.
bool breaks_lines(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

void reset_pconfig_store() {
  pconfig_store& s = store();
  std::lock_guard guard(s.lock);
  s.files.clear();
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" const char* get_pconfig_value(const char* file, const char* section, const char* key) {
  if (!file || !key) return nullptr;
  pconfig_store& s = store();
  std::lock_guard guard(s.lock);
  try {
    return lookup(file, section, key);
  } catch (const std::bad_alloc&) {
    log_printf(2, nullptr, "get_pconfig_value(): no memory\n");
    return nullptr;
  }
}

extern "C" int32_t get_pconfig_int(const char* file, const char* section, const char* key,
                                   int32_t def) {
  if (!file || !key) return def;
  pconfig_store& s = store();
  std::lock_guard guard(s.lock);
  try {
    const char* value = lookup(file, section, key);
    return value ? leading_number(value) : def;
  } catch (const std::bad_alloc&) {
    log_printf(2, nullptr, "get_pconfig_int(): no memory\n");
    return def;
  }
}

extern "C" int32_t set_pconfig_value(const char* file, const char* section, const char* key,
                                     const char* value) {
  if (!file || !key) return -1;
  if (breaks_lines(section) || breaks_lines(key) || breaks_lines(value)) {
    log_printf(2, nullptr, "set_pconfig_value(%s): a line end in a section, key or value is refused\n",
               file);
    return -1;
  }
  pconfig_store& s = store();
  std::lock_guard guard(s.lock);
  try {
    pconfig_file& f = pconfig_open(file);
    pconfig_section* sec = find_section(f, section);
    if (!sec) sec = &add_section(f, section);
    put_entry(*sec, key, value ? value : "");
    return pconfig_write(f) ? 0 : -1;
  } catch (const std::bad_alloc&) {
    log_printf(2, nullptr, "set_pconfig_value(): no memory\n");
    return -1;
  }
}

extern "C" int32_t set_pconfig_int(const char* file, const char* section, const char* key,
                                   int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return set_pconfig_value(file, section, key, text);
}
