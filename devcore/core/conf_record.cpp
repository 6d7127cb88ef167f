#include "devcore/core/conf_record.h"

#include <strings.h>

namespace qardoa::devcore {

const plugin_table_entry plugin_table[conf_section_count] = {
    {"http", plugin_kind::module_only, "http.so", "http"},
    {"netnode", plugin_kind::dev_driver, "netnode.so", "netnode"},
    {"mivok", plugin_kind::dev_driver, "mivok.so", "mivok"},
    {"tabrix", plugin_kind::dev_driver, "tabrix.so", "tabrix"},
    {"qrd11", plugin_kind::dev_driver, "qrd11.so", "qrd11"},
    {"ravixtcp", plugin_kind::net_driver, nullptr, "bip"},
};

int conf_section_index(std::string_view name) {
  auto equals = [&](const char* word) {
    const std::string_view w(word);
    return w.size() == name.size() && strncasecmp(w.data(), name.data(), w.size()) == 0;
  };
  for (int i = 0; i < conf_section_count; ++i)
    if (equals(plugin_table[i].name)) return i;
  return equals("bip") ? conf_ravixtcp : -1;
}

namespace {

void reset_servers(conf_server (&servers)[conf_server_count]) {
  for (int i = 0; i < conf_server_count; ++i) {
    servers[i] = conf_server{};
    servers[i].id = i;
    servers[i].bind = kAnyAddress;
  }
}

}  // namespace

void conf_set_defaults(conf_record& r, int mode) {
  r = conf_record{};
  r.loglevel = 1;
  r.enabled[conf_ravixtcp] = 1;

  r.http.port = 8085;
  r.http.log = 1;
  r.http.timeout = 5;

  auto& nn = r.netnode;
  nn.time = 120;
  nn.maxreq = 256;
  nn.deadtime = 5;
  nn.buffermaxdelay = 40;
  nn.bind = kAnyAddress;
  reset_servers(nn.servers);
  nn.servers[0].port = 40000;
  nn.servers[0].rcvbuf = 256;
  nn.servers[0].sndbuf = 256;
  nn.servers[0].deadtime = 5;

  auto& mv = r.mivok;
  mv.type = 4;
  mv.deadtime = 5;
  mv.bind = kAnyAddress;
  reset_servers(mv.servers);
  mv.servers[0].port = 30000;
  mv.servers[0].deadtime = 5;

  auto& tb = r.tabrix;
  tb.type = 4;
  tb.bind = kAnyAddress;
  reset_servers(tb.servers);
  tb.servers[0].port = 41000;

  auto& q = r.qrd11;
  q.bind = kAnyAddress;
  reset_servers(q.servers);
  q.servers[0].port = 11000;

  auto& tcp = r.ravixtcp;
  tcp.port = 20000;
  tcp.rtimeout = 22;
  tcp.stimeout = 7;
  tcp.window = 16;
  tcp.nodelay = 1;
  tcp.method = 0;

  if (mode != 2) return;
  for (int i = conf_http; i <= conf_qrd11; ++i) r.enabled[i] = 1;
  nn.servers[0].enabled = 1;
  mv.servers[0].enabled = 1;
  tb.servers[0].enabled = 1;
  q.servers[0].enabled = 1;
  r.options[conf_netnode] = "-v -dc -dm -dd -z -na";
  r.options[conf_mivok] = "-v -x";
  r.options[conf_tabrix] = "-v";
  r.options[conf_qrd11] = "-v";
}

}  // namespace qardoa::devcore
