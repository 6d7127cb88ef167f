#include "devcore/netnode/netnode_config.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "devcore/core/rt_clock.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr int kMaxValueWords = 20;

std::vector<std::string> split(const char* line) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = line;; ++p) {
    if (*p && !std::strchr(" \t\r\n", *p)) {
      word += *p;
      continue;
    }
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
    if (!*p) return words;
  }
}

// The C library's rule: leading digits, anything else 0.
long number(const char* text) { return std::strtol(text, nullptr, 10); }

// A count of seconds in the unit of its setting; beyond what the setting holds it saturates
// rather than overflow, and below 0 it is 0.
uint32_t in_units(long count, uint32_t unit) {
  const long most = static_cast<long>(UINT32_MAX / unit);
  return static_cast<uint32_t>(std::clamp(count, 0L, most)) * unit;
}

uint32_t address_of(const char* text) { return ::inet_addr(text); }

bool is(const std::string& word, const char* name) { return strcasecmp(word.c_str(), name) == 0; }

void define_server_line(config_context& c, int32_t line_number, const char* const* words,
                        int count) {
  const int32_t result = define_server(c, words, count);
  nn_log("netnode: define_server(): %d\n", result);
  if (result >= 0) return;
  nn_log("error in line %d\n", line_number);
  nn_log("define_server(): %d\n", result);
}

// One setting line; the words after the key are values.
void apply_key(config_context& c, int32_t line_number, const std::string& key,
               const std::vector<const char*>& values) {
  netnode_settings& s = *c.settings;
  const char* value = values.empty() ? nullptr : values[0];
  if (is(key, "verbose")) {
    s.verbosity = value ? static_cast<int>(number(value)) : 1;
  } else if (is(key, "bind")) {
    if (value) s.default_bind = address_of(value);
  } else if (is(key, "server")) {
    define_server_line(c, line_number, values.data(), static_cast<int>(values.size()));
  } else if (is(key, "http")) {
    if (value && number(value) != 0) c.http_port = static_cast<int32_t>(number(value));
  } else if (is(key, "time")) {
    if (value && number(value) != 0) s.time = static_cast<uint32_t>(number(value));
  } else if (is(key, "delay")) {
    if (value && number(value) != 0) s.delay = static_cast<uint32_t>(number(value));
  } else if (is(key, "debug")) {
    if (value && number(value) != 0) s.debug |= static_cast<uint32_t>(number(value));
  } else if (is(key, "maxreq")) {
    if (value && number(value) > 0) s.maxreq = static_cast<int32_t>(number(value));
  } else if (is(key, "deadtime")) {
    if (value && number(value) > 0) s.deadtime = in_units(number(value), 60);
  } else if (key == "offtimeout") {
    if (!value) return;
    s.offtimeout = static_cast<uint32_t>(std::clamp(number(value), 0L, 10L) * 60);
    nn_log("linkofftimeout=%ds\n", static_cast<int>(s.offtimeout));
  } else if (key == "buffermaxdelay") {
    if (value) s.buffermaxdelay = in_units(number(value), 1000);
  } else if (key == "maxcandidates") {
    if (value) s.max_candidates = static_cast<uint32_t>(std::max(number(value), 0L));
  } else {
    nn_log("error in line %d\n", line_number);
  }
}

// Digits directly after the letter switch the filter type when not 0.
void switch_filter_on(netnode_settings& s, const char* digits) {
  s.udata_filter = true;
  if (std::isdigit(static_cast<unsigned char>(*digits))) {
    const long type = number(digits);
    if (type != 0) s.filter_type = static_cast<int>(type);
  }
  nn_log("udata filter enabled, type %d\n", s.filter_type.load());
}

void option_n(netnode_settings& s, const char* rest) {
  const char second = static_cast<char>(std::tolower(static_cast<unsigned char>(*rest)));
  const bool alone = *rest && !rest[1];
  if (alone && second == 'i') s.no_addr_reports = true;
  if (alone && second == 'p') s.no_port_reports = true;
  if (alone && second == 's') s.no_session_reports = true;
  switch_filter_on(s, *rest ? rest + 1 : rest);
}

void option_d(netnode_settings& s, const char* rest) {
  if (!*rest) {
    s.trace_commands = s.trace_d = s.trace_messages = s.trace_buffers = true;
    return;
  }
  for (const char* p = rest; *p; ++p) {
    if (*p == 'c') s.trace_commands = true;
    if (*p == 'd') s.trace_d = true;
    if (*p == 'm') s.trace_messages = true;
    if (*p == 'p') s.trace_buffers = true;
  }
}

}  // namespace

void netnode_settings::reset() {
  verbosity = 0;
  default_bind = 0;
  time = 100;
  delay = 0;
  debug = 0;
  maxreq = 256;
  deadtime = 300;
  offtimeout = 0;
  buffermaxdelay = 40000;
  max_candidates = 1000;
  resets_disabled = false;
  udata_filter = false;
  filter_type = 2;
  no_addr_reports = no_port_reports = no_session_reports = false;
  trace_commands = trace_d = trace_messages = trace_buffers = false;
}

int32_t define_server(config_context& c, const char* const* words, int count) {
  const long port = count > 0 ? number(words[0]) : 0;
  if (port < 1 || port > 65535) return -1;
  server_list& list = *c.servers;
  if (list.count >= max_servers) {
    nn_log("maximum number of servers created\n");
    return -2;
  }
  auto server = std::unique_ptr<netnode_server>(new (std::nothrow) netnode_server);
  if (!server) {
    nn_log("not enough memory for server\n");
    return -3;
  }
  nn_log("create_server(): %p\n", static_cast<void*>(server.get()));
  uint32_t bind = c.settings->default_bind;
  uint32_t dead_time = c.settings->deadtime;
  for (int i = 1; i < count; ++i) {
    const std::string word = words[i];
    const bool known = is(word, "bind") || is(word, "rcvbuf") || is(word, "sndbuf") ||
                       is(word, "deadtime");
    if (!known) {
      nn_log("netnode config: invalid parameter to 'server': %s\n", word.c_str());
      continue;
    }
    if (i + 1 >= count) break;
    const char* value = words[++i];
    if (is(word, "bind")) bind = address_of(value);
    if (is(word, "rcvbuf")) server->rcvbuf = static_cast<uint32_t>(number(value));
    if (is(word, "sndbuf")) server->sndbuf = static_cast<uint32_t>(number(value));
    if (is(word, "deadtime")) dead_time = in_units(number(value), 60);
  }
  server->number = static_cast<uint32_t>(list.count);
  server->port = static_cast<uint16_t>(port);
  server->bind = bind;
  server->dead_time = dead_time;
  server->adapter = c.adapters ? c.adapters->index_of(bind) : -1;
  nn_log("server adap = %d\n", server->adapter);
  server->socket = -1;
  server->last_rx = OS_GetTickCount();
  server->state = 1;
  server->report_pending = 1;
  server->last_activity = wall_now().seconds;
  list.slots[static_cast<std::size_t>(list.count)] = std::move(server);
  return list.count++;
}

int32_t netnode_config_line(int32_t line_number, const char* line, void* context) {
  auto& c = *static_cast<config_context*>(context);
  if (!line) return 0;
  std::vector<std::string> words = split(line);
  if (words.empty() || words[0][0] == '#' || words[0][0] == ';') return 0;
  if (words.size() > kMaxValueWords + 1) words.resize(kMaxValueWords + 1);
  std::vector<const char*> values;
  for (std::size_t i = 1; i < words.size(); ++i) values.push_back(words[i].c_str());
  apply_key(c, line_number, words[0], values);
  return 0;
}

int32_t apply_options(netnode_settings& s, const char* const* words) {
  for (int i = 0; words && words[i]; ++i) {
    const char* w = words[i];
    if (*w == '-' || *w == '/') ++w;
    switch (*w) {
      case 'v': {
        int add = 1;
        while (w[add] == 'v') ++add;
        s.verbosity += add;
        break;
      }
      case 'z': s.resets_disabled = true; break;
      case 'a': switch_filter_on(s, w + 1); break;
      case 'n':
      case 'N': option_n(s, w + 1); break;
      case 'd': option_d(s, w + 1); break;
      default: break;
    }
  }
  nn_log("netnode: verbose = %d\n", s.verbosity.load());
  return 0;
}

}  // namespace qardoa::devcore::netnode
