#include "devcore/core/conf_json.h"

#include <cjson/cJSON.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "devcore/core/conf_builder.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/private_file.h"

namespace qardoa::devcore {
namespace {

constexpr int kCurrentVersion = 3;

// ---- reading ---------------------------------------------------------------

using json_ptr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Members inside a section are found with letter case ignored.
const cJSON* member(const cJSON* object, const char* name) {
  return cJSON_GetObjectItem(object, name);
}

void read_number(const cJSON* object, const char* name, int32_t& field) {
  if (const cJSON* m = member(object, name); cJSON_IsNumber(m)) field = m->valueint;
}

// A number, or a boolean taken as 1 or 0.
void read_flag(const cJSON* object, const char* name, int32_t& field) {
  const cJSON* m = member(object, name);
  if (cJSON_IsNumber(m))
    field = m->valueint;
  else if (cJSON_IsBool(m))
    field = cJSON_IsTrue(m) ? 1 : 0;
}

void read_text(const cJSON* object, const char* name, conf_text_value& field) {
  if (const cJSON* m = member(object, name); cJSON_IsString(m)) field = std::string(m->valuestring);
}

enum server_extras { extras_none = 0, extras_buffers = 1, extras_deadtime = 2 };

void read_servers(const cJSON* section, conf_server (&servers)[conf_server_count], int extras) {
  const cJSON* array = member(section, "server");
  if (!cJSON_IsArray(array)) return;
  int index = 0;
  for (const cJSON* entry = array->child; entry && index < conf_server_count;
       entry = entry->next, ++index) {
    if (!cJSON_IsObject(entry)) break;
    conf_server& s = servers[index];
    read_number(entry, "id", s.id);
    if (cJSON_IsTrue(member(entry, "enabled"))) s.enabled = 1;
    read_number(entry, "port", s.port);
    read_text(entry, "bind", s.bind);
    if (extras & extras_buffers) {
      read_number(entry, "rcvbuf", s.rcvbuf);
      read_number(entry, "sndbuf", s.sndbuf);
    }
    if (extras & extras_deadtime) read_number(entry, "deadtime", s.deadtime);
  }
}

void read_http(const cJSON* o, conf_record& r) {
  read_number(o, "port", r.http.port);
  read_flag(o, "log", r.http.log);
  read_number(o, "timeout", r.http.timeout);
}

void read_netnode(const cJSON* o, conf_record& r) {
  auto& nn = r.netnode;
  if (const cJSON* http = member(o, "http"); cJSON_IsObject(http)) {
    if (cJSON_IsTrue(member(http, "enabled"))) nn.http_enabled = 1;
    read_number(http, "port", nn.http_port);
  }
  read_text(o, "bind", nn.bind);
  read_number(o, "time", nn.time);
  read_number(o, "delay", nn.delay);
  read_number(o, "debug", nn.debug);
  read_number(o, "maxreq", nn.maxreq);
  read_number(o, "deadtime", nn.deadtime);
  read_number(o, "offtimeout", nn.offtimeout);
  read_number(o, "buffermaxdelay", nn.buffermaxdelay);
  read_servers(o, nn.servers, extras_buffers | extras_deadtime);
}

void read_mivok(const cJSON* o, conf_record& r) {
  read_text(o, "key", r.mivok.key);
  read_number(o, "type", r.mivok.type);
  read_servers(o, r.mivok.servers, extras_deadtime);
}

void read_tabrix(const cJSON* o, conf_record& r) {
  read_text(o, "key", r.tabrix.key);
  read_number(o, "type", r.tabrix.type);
  read_servers(o, r.tabrix.servers, extras_none);
}

void read_qrd11(const cJSON* o, conf_record& r) { read_servers(o, r.qrd11.servers, extras_none); }

void read_ravixtcp(const cJSON* o, conf_record& r) {
  auto& tcp = r.ravixtcp;
  read_number(o, "port", tcp.port);
  read_number(o, "rtimeout", tcp.rtimeout);
  read_number(o, "stimeout", tcp.stimeout);
  read_number(o, "window", tcp.window);
  read_number(o, "method", tcp.method);
  read_flag(o, "nodelay", tcp.nodelay);
  if (const cJSON* m = member(o, "pwd"); cJSON_IsString(m))
    tcp.pwd = std::string(m->valuestring).substr(0, conf_pwd_max);
  if (const cJSON* m = member(o, "bind"); cJSON_IsString(m)) tcp.bind = m->valuestring;
  if (const cJSON* m = member(o, "allow"); cJSON_IsString(m)) tcp.allow = m->valuestring;
}

void read_section(int index, const cJSON* o, conf_record& r) {
  if (!cJSON_IsTrue(member(o, "enabled"))) return;  // keeps its defaults
  r.enabled[index] = 1;
  read_text(o, "options", r.options[index]);
  using section_reader = void (*)(const cJSON*, conf_record&);
  static constexpr section_reader readers[conf_section_count] = {
      read_http, read_netnode, read_mivok, read_tabrix, read_qrd11, read_ravixtcp};
  readers[index](o, r);
}

bool is_loglevel_name(const char* name) {
  const std::string_view n(name);
  return n == "loglevel" || n == "log level" || n == "log-level" || n == "log_level";
}

// ---- writing ---------------------------------------------------------------

// The runtime's own layout: one member per line, one space of indent per open
// object or array, "," at the end of a member's line when another follows.
class json_writer {
 public:
  json_writer() { open_value('{'); }

  void number(const char* name, int32_t value) {
    begin(name);
    out_ += std::to_string(value);
  }
  void boolean(const char* name, bool value) {
    begin(name);
    out_ += value ? "true" : "false";
  }
  void string(const char* name, const conf_text_value& value) {
    begin(name);
    append_string(value ? *value : std::string());
  }
  void open_object(const char* name) {
    begin(name);
    open_value('{');
  }
  void open_array(const char* name) {
    begin(name);
    open_value('[');
  }
  void close(char bracket) {
    --depth_;
    out_ += '\n';
    out_.append(depth_, ' ');
    out_ += bracket;
  }
  std::string finish() {
    close('}');
    return std::move(out_);
  }

 private:
  static constexpr int kMaxDepth = 8;

  void open_value(char bracket) {
    out_ += bracket;
    ++depth_;
    members_[depth_] = 0;
  }
  void begin(const char* name) {
    out_ += members_[depth_]++ ? ",\n" : "\n";
    out_.append(depth_, ' ');
    if (!name) return;
    out_ += '"';
    out_ += name;
    out_ += "\": ";
  }
  // Surrounding double quotes of the value are dropped; what remains is escaped
  // so that any pwd or key reads back as it was.
  void append_string(std::string_view v) {
    if (!v.empty() && v.front() == '"') v.remove_prefix(1);
    if (!v.empty() && v.back() == '"') v.remove_suffix(1);
    out_ += '"';
    for (const char c : v) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
            out_ += esc;
          } else {
            out_ += c;
          }
      }
    }
    out_ += '"';
  }

  std::string out_;
  int depth_ = 0;
  int members_[kMaxDepth] = {};
};

void write_servers(json_writer& w, const conf_server (&servers)[conf_server_count], int extras) {
  w.open_array("server");
  for (const conf_server& s : servers) {
    w.open_object(nullptr);
    w.number("id", s.id);
    w.boolean("enabled", s.enabled != 0);
    w.number("port", s.port);
    w.string("bind", s.bind);
    if (extras & extras_buffers) {
      w.number("rcvbuf", s.rcvbuf);
      w.number("sndbuf", s.sndbuf);
    }
    if (extras & extras_deadtime) w.number("deadtime", s.deadtime);
    w.close('}');
  }
  w.close(']');
}

void open_section(json_writer& w, const conf_record& r, int index) {
  w.open_object(plugin_table[index].name);
  w.boolean("enabled", r.enabled[index] != 0);
  if (index != conf_http) w.string("options", r.options[index]);
}

std::string comment_text(conf_json_comment comment, const rt_datetime& now) {
  if (comment == conf_json_comment::defaults) return "default config";
  char text[64];
  std::snprintf(text, sizeof text, "Generated automatically %02d/%02d/%04d %02d:%02d:%02d", now.day,
                now.month, now.year, now.hour, now.minute, now.second);
  return text;
}

bool read_whole_file(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  content = std::move(buffer).str();
  return true;
}

}  // namespace

bool conf_parse_json(std::string_view document, conf_record& r) {
  conf_set_defaults(r, 1);
  json_ptr root(cJSON_ParseWithLength(document.data(), document.size()), cJSON_Delete);
  if (!root || !cJSON_IsObject(root.get())) return false;
  for (const cJSON* m = root->child; m; m = m->next) {
    if (!m->string) continue;
    if (cJSON_IsObject(m)) {
      if (const int index = conf_section_index(m->string); index >= 0) {
        read_section(index, m, r);
        continue;
      }
    }
    const std::string_view name(m->string);
    if (name == "CFVER") {
      r.cfver_present = 1;
      r.cfver = m->valueint;
    } else if (name == "log") {
      if (cJSON_IsTrue(m)) r.log = 1;
    } else if (is_loglevel_name(m->string) && cJSON_IsNumber(m)) {
      r.loglevel = m->valueint < 0 ? 0 : (m->valueint > 3 ? 3 : m->valueint);
    }
  }
  return true;
}

std::string conf_render_json(const conf_record& r, conf_json_comment comment,
                             const rt_datetime& now) {
  json_writer w;
  if (comment != conf_json_comment::none) w.string("COMMENT", comment_text(comment, now));
  w.number("CFVER", kCurrentVersion);
  w.boolean("log", r.log != 0);
  w.number("loglevel", r.loglevel);

  open_section(w, r, conf_http);
  w.number("port", r.http.port);
  w.boolean("log", r.http.log != 0);
  w.number("timeout", r.http.timeout);
  w.close('}');

  const auto& nn = r.netnode;
  open_section(w, r, conf_netnode);
  w.number("time", nn.time);
  w.number("debug", nn.debug);
  w.number("offtimeout", nn.offtimeout);
  w.number("buffermaxdelay", nn.buffermaxdelay);
  write_servers(w, nn.servers, extras_buffers | extras_deadtime);
  w.open_object("http");
  w.boolean("enabled", nn.http_enabled != 0);
  w.number("port", nn.http_port);
  w.close('}');
  w.close('}');

  open_section(w, r, conf_mivok);
  w.string("key", r.mivok.key);
  w.number("type", r.mivok.type);
  write_servers(w, r.mivok.servers, extras_deadtime);
  w.close('}');

  open_section(w, r, conf_tabrix);
  w.string("key", r.tabrix.key);
  w.number("type", r.tabrix.type);
  write_servers(w, r.tabrix.servers, extras_none);
  w.close('}');

  open_section(w, r, conf_qrd11);
  write_servers(w, r.qrd11.servers, extras_none);
  w.close('}');

  const auto& tcp = r.ravixtcp;
  open_section(w, r, conf_ravixtcp);
  w.number("port", tcp.port);
  w.number("rtimeout", tcp.rtimeout);
  w.number("stimeout", tcp.stimeout);
  w.number("window", tcp.window);
  w.boolean("nodelay", tcp.nodelay != 0);
  w.number("method", tcp.method);
  w.string("pwd", tcp.pwd);
  // The listener's limits appear only once they are set.
  if (!tcp.bind.empty()) w.string("bind", tcp.bind);
  if (!tcp.allow.empty()) w.string("allow", tcp.allow);
  w.close('}');
  return w.finish();
}

int conf_write_json(const std::string& path, const conf_record& record,
                    conf_json_comment comment) {
  const std::string text = conf_render_json(record, comment, rt_datetime_from(wall_now()));
  std::FILE* f = open_private_file(path);
  if (!f) return -1;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return 0;
  ::unlink(path.c_str());
  return -1;
}

int conf_read_json(const std::string& path, conf_record& record) {
  std::string content;
  if (!read_whole_file(path, content)) return -1;
  conf_record parsed;
  if (!conf_parse_json(content, parsed)) return -1;
  record = std::move(parsed);
  conf_install_text(conf_build_text(record));
  conf_upgrade_file(path, record);
  return 0;
}

int conf_upgrade_file(const std::string& path, const conf_record& record) {
  if (record.cfver_present && record.cfver == kCurrentVersion) return 0;
  const std::string tmp = path + ".tmp";
  const std::string bak = path + ".bak";
  ::unlink(tmp.c_str());
  if (conf_write_json(tmp, record, conf_json_comment::none) != 0) return -1;
  ::unlink(bak.c_str());
  if (std::rename(path.c_str(), bak.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return -1;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : -1;
}

}  // namespace qardoa::devcore
