#include "devcore/core/conf_builder.h"

namespace qardoa::devcore {
namespace {

// The readers' own default dead time of the server lines (minutes).
constexpr int32_t kReaderDeadtime = 5;

class text_builder {
 public:
  // One line; its content is cut so that the line with its end fits the limit.
  void line(std::string content) {
    if (content.size() > conf_max_generated_line - 1) content.resize(conf_max_generated_line - 1);
    text_ += content;
    text_ += '\n';
  }
  void number(const char* keyword, int32_t value) {
    line(std::string(keyword) + ' ' + std::to_string(value));
  }
  void number_unless(const char* keyword, int32_t value, int32_t left_out) {
    if (value != left_out) number(keyword, value);
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string text_or_empty(const conf_text_value& v) { return v ? *v : std::string(); }

bool is_any_address(const conf_text_value& bind) { return !bind || *bind == kAnyAddress; }

// A "deadtime" line before a server whose dead time differs from the running one.
void deadtime_line(text_builder& out, int32_t& running, int32_t deadtime) {
  if (deadtime == running) return;
  out.number("deadtime", deadtime);
  running = deadtime;
}

void netnode_section(text_builder& out, const conf_record& r) {
  const auto& nn = r.netnode;
  out.number_unless("time", nn.time, 100);
  out.number_unless("delay", nn.delay, 0);
  out.number_unless("debug", nn.debug, 0);
  out.number_unless("maxreq", nn.maxreq, 256);
  out.number_unless("offtimeout", nn.offtimeout, 0);
  out.number_unless("buffermaxdelay", nn.buffermaxdelay, 40);
  int32_t running = kReaderDeadtime;
  for (const conf_server& s : nn.servers) {
    if (!s.enabled) continue;
    deadtime_line(out, running, s.deadtime);
    std::string line = "server " + std::to_string(s.port);
    if (!is_any_address(s.bind)) line += " bind " + *s.bind;
    if (s.rcvbuf != 0) line += " rcvbuf " + std::to_string(s.rcvbuf);
    if (s.sndbuf != 0) line += " sndbuf " + std::to_string(s.sndbuf);
    out.line(std::move(line));
  }
  if (nn.http_enabled) out.number("http", nn.http_port);
}

void mivok_section(text_builder& out, const conf_record& r) {
  const auto& mv = r.mivok;
  out.line("key " + text_or_empty(mv.key));
  out.number_unless("type", mv.type, 4);
  int32_t running = kReaderDeadtime;
  for (const conf_server& s : mv.servers) {
    if (!s.enabled) continue;
    deadtime_line(out, running, s.deadtime);
    std::string line = "server " + std::to_string(s.port);
    if (!is_any_address(s.bind)) line += ' ' + *s.bind;
    out.line(std::move(line));
  }
}

void tabrix_section(text_builder& out, const conf_record& r) {
  const auto& tb = r.tabrix;
  out.line("key " + text_or_empty(tb.key));
  out.number_unless("type", tb.type, 4);
  for (const conf_server& s : tb.servers) {
    if (!s.enabled) continue;
    std::string line = "server " + std::to_string(s.port);
    if (!is_any_address(s.bind)) line += ' ' + *s.bind;
    out.line(std::move(line));
  }
}

void qrd11_section(text_builder& out, const conf_record& r) {
  for (const conf_server& s : r.qrd11.servers) {
    if (!s.enabled) continue;
    std::string line = "server " + std::to_string(s.port);
    if (!is_any_address(s.bind)) line += " bind " + *s.bind;
    out.line(std::move(line));
  }
}

void ravixtcp_section(text_builder& out, const conf_record& r) {
  const auto& tcp = r.ravixtcp;
  out.number("port", tcp.port);
  out.number_unless("rtimeout", tcp.rtimeout, 22);
  out.number_unless("stimeout", tcp.stimeout, 7);
  if (tcp.window > 1) out.number("window", tcp.window);
  out.number_unless("nodelay", tcp.nodelay, 0);
  out.number_unless("method", tcp.method, 0);
  if (!tcp.pwd.empty()) out.line("pwd " + tcp.pwd);
  if (!tcp.bind.empty()) out.line("bind " + tcp.bind);
  if (!tcp.allow.empty()) out.line("allow " + tcp.allow);
}

void http_section(text_builder& out, const conf_record& r) {
  out.number("port", r.http.port);
  out.number_unless("timeout", r.http.timeout, 5);
  out.number_unless("log", r.http.log, 0);
}

}  // namespace

std::string conf_build_text(const conf_record& r) {
  text_builder out;
  if (r.log) {
    out.line("log on");
    out.number_unless("loglevel", r.loglevel, 1);
  }
  for (int i = 0; i < conf_section_count; ++i) {
    if (!r.enabled[i]) continue;
    const plugin_table_entry& entry = plugin_table[i];
    if (entry.module_file) out.line(std::string("load ") + entry.module_file);
    const char* verb = entry.kind == plugin_kind::dev_driver   ? "dev "
                       : entry.kind == plugin_kind::net_driver ? "net "
                                                               : nullptr;
    if (verb) out.line(verb + std::string(entry.driver_name) + ' ' + text_or_empty(r.options[i]));
  }
  using section_writer = void (*)(text_builder&, const conf_record&);
  static constexpr section_writer writers[conf_section_count] = {
      http_section, netnode_section, mivok_section, tabrix_section, qrd11_section,
      ravixtcp_section};
  for (int i = 0; i < conf_section_count; ++i) {
    if (!r.enabled[i]) continue;
    out.line("");
    out.line(std::string("[") + plugin_table[i].name + "]");
    writers[i](out, r);
  }
  return out.take();
}

}  // namespace qardoa::devcore
