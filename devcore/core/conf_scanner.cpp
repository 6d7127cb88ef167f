#include "devcore/core/conf_scanner.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

namespace qardoa::devcore {
namespace {

struct word {
  std::string_view text;
  std::size_t end;  // offset just after the word in the line
};

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<word> split_words(std::string_view line) {
  std::vector<word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_separator(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_separator(line[i])) ++i;
    if (i > start) words.push_back({line.substr(start, i - start), i});
  }
  return words;
}

bool is(std::string_view w, const char* keyword) {
  const std::size_t n = std::strlen(keyword);
  return w.size() == n && strncasecmp(w.data(), keyword, n) == 0;
}

// Decimal with the C library's rule: optional sign, leading digits, else 0.
int32_t to_number(std::string_view w) {
  std::size_t i = 0;
  bool negative = false;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
  long long value = 0;
  for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) {
    value = value * 10 + (w[i] - '0');
    if (value > INT_MAX) {
      value = static_cast<long long>(INT_MAX) + 1;
      break;
    }
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(value);
}

// Value word of a keyword line, or nullptr when the line has none.
const std::string_view* value_of(const std::vector<word>& words) {
  return words.size() > 1 ? &words[1].text : nullptr;
}

// "keyword n": the setting stays when the value is missing.
bool set_number(const std::vector<word>& words, const char* keyword, int32_t& field) {
  if (!is(words[0].text, keyword)) return false;
  if (const auto* v = value_of(words)) field = to_number(*v);
  return true;
}

// "keyword text": a missing value makes the text absent.
bool set_text(const std::vector<word>& words, const char* keyword, conf_text_value& field) {
  if (!is(words[0].text, keyword)) return false;
  if (const auto* v = value_of(words))
    field = std::string(*v);
  else
    field.reset();
  return true;
}

// The next server record of a section, or nullptr after the fourth.
conf_server* next_server(conf_server (&servers)[conf_server_count], int32_t& lines) {
  if (lines >= conf_server_count) return nullptr;
  return &servers[lines++];
}

bool switched_on(std::string_view v) {
  return v == "1" || is(v, "on") || is(v, "enable") || is(v, "true");
}

void scan_top_level(conf_record& r, std::string_view line, const std::vector<word>& words) {
  const std::string_view key = words[0].text;
  if (is(key, "log")) {
    if (const auto* v = value_of(words)) r.log = switched_on(*v) ? 1 : 0;
    return;
  }
  if (is(key, "load")) {
    if (words.size() < 2) return;
    std::string_view file = words[1].text;
    if (const std::size_t dot = file.rfind('.'); dot != std::string_view::npos)
      file = file.substr(0, dot);
    if (const int index = conf_section_index(file); index >= 0) r.enabled[index] = 1;
    return;
  }
  if (is(key, "dev") || is(key, "net")) {
    if (words.size() < 2) return;
    const int index = conf_section_index(words[1].text);
    if (index < 0) return;
    r.enabled[index] = 1;
    // The options are the rest of the line after the name's separator.
    const std::size_t rest = words[1].end + 1;
    if (rest < line.size())
      r.options[index] = std::string(line.substr(rest));
    else
      r.options[index].reset();
  }
}

void scan_http(conf_record& r, const std::vector<word>& w) {
  set_number(w, "port", r.http.port) || set_number(w, "log", r.http.log) ||
      set_number(w, "timeout", r.http.timeout);
}

void scan_netnode_server(conf_record& r, const std::vector<word>& w) {
  auto& nn = r.netnode;
  if (w.size() < 2) return;
  conf_server* s = next_server(nn.servers, nn.server_lines);
  if (!s) return;
  s->enabled = 1;
  s->port = to_number(w[1].text);
  s->bind = nn.bind;
  s->deadtime = nn.deadtime;
  for (std::size_t i = 2; i + 1 < w.size(); ++i) {
    const std::string_view key = w[i].text;
    const std::string_view value = w[i + 1].text;
    if (is(key, "rcvbuf"))
      s->rcvbuf = to_number(value);
    else if (is(key, "sndbuf"))
      s->sndbuf = to_number(value);
    else if (is(key, "bind"))
      s->bind = std::string(value);
    else if (is(key, "deadtime"))
      s->deadtime = to_number(value);
    else
      continue;  // not a pair: skip this word only
    ++i;
  }
}

void scan_netnode(conf_record& r, const std::vector<word>& w) {
  auto& nn = r.netnode;
  if (is(w[0].text, "server")) return scan_netnode_server(r, w);
  if (is(w[0].text, "http")) {
    if (const auto* v = value_of(w)) {
      nn.http_enabled = 1;
      nn.http_port = to_number(*v);
    }
    return;
  }
  set_text(w, "bind", nn.bind) || set_number(w, "time", nn.time) ||
      set_number(w, "delay", nn.delay) || set_number(w, "debug", nn.debug) ||
      set_number(w, "maxreq", nn.maxreq) || set_number(w, "offtimeout", nn.offtimeout) ||
      set_number(w, "buffermaxdelay", nn.buffermaxdelay) ||
      set_number(w, "deadtime", nn.deadtime);
}

void scan_mivok(conf_record& r, const std::vector<word>& w) {
  auto& mv = r.mivok;
  if (is(w[0].text, "server")) {
    if (w.size() < 2) return;
    conf_server* s = next_server(mv.servers, mv.server_lines);
    if (!s) return;
    s->enabled = 1;
    s->port = to_number(w[1].text);
    s->deadtime = mv.deadtime;
    s->bind = w.size() > 2 ? conf_text_value(std::string(w[2].text)) : mv.bind;
    return;
  }
  set_text(w, "key", mv.key) || set_number(w, "type", mv.type) ||
      set_number(w, "deadtime", mv.deadtime);
}

void scan_tabrix(conf_record& r, const std::vector<word>& w) {
  auto& tb = r.tabrix;
  if (is(w[0].text, "server")) {
    if (w.size() < 2) return;
    conf_server* s = next_server(tb.servers, tb.server_lines);
    if (!s) return;
    s->enabled = 1;
    s->port = to_number(w[1].text);
    s->bind = w.size() > 2 ? conf_text_value(std::string(w[2].text)) : tb.bind;
    return;
  }
  set_text(w, "key", tb.key) || set_number(w, "type", tb.type);
}

void scan_qrd11(conf_record& r, const std::vector<word>& w) {
  auto& q = r.qrd11;
  if (!is(w[0].text, "server") || w.size() < 2) return;
  conf_server* s = next_server(q.servers, q.server_lines);
  if (!s) return;
  s->enabled = 1;
  s->port = to_number(w[1].text);
  s->bind = q.bind;
  for (std::size_t i = 2; i + 1 < w.size(); ++i) {
    if (is(w[i].text, "bind")) {
      s->bind = std::string(w[i + 1].text);
      break;
    }
  }
}

void scan_ravixtcp(conf_record& r, const std::vector<word>& w) {
  auto& tcp = r.ravixtcp;
  if (is(w[0].text, "pwd")) {
    tcp.pwd = w.size() > 1 ? std::string(w[1].text.substr(0, conf_pwd_max)) : std::string();
    return;
  }
  if (is(w[0].text, "bind")) {
    tcp.bind = w.size() > 1 ? std::string(w[1].text) : std::string();
    return;
  }
  if (is(w[0].text, "allow")) {
    tcp.allow.clear();
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (!tcp.allow.empty()) tcp.allow += ',';
      tcp.allow += w[i].text;
    }
    return;
  }
  set_number(w, "port", tcp.port) || set_number(w, "rtimeout", tcp.rtimeout) ||
      set_number(w, "stimeout", tcp.stimeout) || set_number(w, "window", tcp.window) ||
      set_number(w, "nodelay", tcp.nodelay) || set_number(w, "method", tcp.method);
}

}  // namespace

int32_t conf_scan_line(int32_t, const char* line, void* context) {
  auto* state = static_cast<conf_scan_state*>(context);
  if (!state || !state->record || !line) return 0;
  const std::string_view text(line);
  const std::vector<word> words = split_words(text);
  if (words.empty()) return 0;

  const std::string_view first = words[0].text;
  if (first[0] == '[') {
    if (first.size() < 3 || first.back() != ']') return 0;
    state->section = conf_section_index(first.substr(1, first.size() - 2));
    return 0;
  }

  conf_record& r = *state->record;
  switch (state->section) {
    case conf_http: scan_http(r, words); break;
    case conf_netnode: scan_netnode(r, words); break;
    case conf_mivok: scan_mivok(r, words); break;
    case conf_tabrix: scan_tabrix(r, words); break;
    case conf_qrd11: scan_qrd11(r, words); break;
    case conf_ravixtcp: scan_ravixtcp(r, words); break;
    default: scan_top_level(r, text, words); break;
  }
  return 0;
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t ravix_config_words(const char* line, ravix_conf_word* words, int32_t max) {
  if (!line) return 0;
  const std::vector<word> found = split_words(line);
  for (std::size_t i = 0; i < found.size() && words && static_cast<int32_t>(i) < max; ++i) {
    const std::size_t length = found[i].text.size();
    words[i] = {static_cast<int32_t>(found[i].end - length), static_cast<int32_t>(length)};
  }
  return static_cast<int32_t>(found.size());
}

extern "C" int32_t ravix_config_switch(const char* value) {
  return value && switched_on(value) ? 1 : 0;
}
