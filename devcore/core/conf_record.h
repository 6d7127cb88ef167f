#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The runtime's settings in typed form: the log and six known plug-in sections.
namespace qardoa::devcore {

enum conf_section_id : int {
  conf_http = 0,
  conf_netnode = 1,
  conf_mivok = 2,
  conf_tabrix = 3,
  conf_qrd11 = 4,
  conf_ravixtcp = 5,
};
constexpr int conf_section_count = 6;
constexpr int conf_server_count = 4;
constexpr std::size_t conf_pwd_max = 199;
// The bind address that stands for every local address.
constexpr const char* kAnyAddress = "0.0.0.0";

enum class plugin_kind : int { module_only = 0, net_driver = 1, dev_driver = 2 };

struct plugin_table_entry {
  const char* name;         // section name
  plugin_kind kind;
  const char* module_file;  // nullptr: built in, no load line
  const char* driver_name;  // the name on the "dev" or "net" line
};
extern const plugin_table_entry plugin_table[conf_section_count];

// Index of a section name (letter case ignored; "bip" is ravixtcp), or -1.
int conf_section_index(std::string_view name);

// An owned copy that may be absent.
using conf_text_value = std::optional<std::string>;

struct conf_server {
  int32_t id = 0;
  int32_t enabled = 0;
  int32_t port = 0;
  conf_text_value bind;
  int32_t rcvbuf = 0;
  int32_t sndbuf = 0;
  int32_t deadtime = 0;
};

struct conf_record {
  int32_t cfver_present = 0;
  int32_t cfver = 0;
  int32_t log = 0;
  int32_t loglevel = 1;
  int32_t enabled[conf_section_count] = {};
  conf_text_value options[conf_section_count];

  struct {
    int32_t port = 0, log = 0, timeout = 0;
  } http;

  struct {
    int32_t http_enabled = 0, http_port = 0;
    int32_t time = 0, delay = 0, debug = 0, maxreq = 0;
    int32_t deadtime = 0;  // running default of the server lines
    int32_t offtimeout = 0, buffermaxdelay = 0;
    conf_text_value bind;  // running default of the server lines
    conf_server servers[conf_server_count];
    int32_t server_lines = 0;
  } netnode;

  struct {
    conf_text_value key;
    int32_t type = 0;
    int32_t deadtime = 0;
    conf_text_value bind;
    conf_server servers[conf_server_count];
    int32_t server_lines = 0;
  } mivok;

  struct {
    conf_text_value key;
    int32_t type = 0;
    conf_text_value bind;
    conf_server servers[conf_server_count];
    int32_t server_lines = 0;
  } tabrix;

  struct {
    int32_t port = 0, rtimeout = 0, stimeout = 0, window = 0, nodelay = 0, method = 0;
    std::string pwd;  // the transport's cipher key in base64, at most 199 characters
    std::string bind;   // local address to listen on; empty: every address
    std::string allow;  // peers that may connect, separated by commas; empty: every peer
  } ravixtcp;

  struct {
    conf_text_value bind;
    conf_server servers[conf_server_count];
    int32_t server_lines = 0;
  } qrd11;
};

// Clears the record and fills the defaults. Mode 1: the record's own defaults;
// mode 2 adds enabled sections, server 0 enabled and the default options.
// The device families' keys have no built-in value: they stay absent until
// dw.conf or devhub.cfg provides them.
void conf_set_defaults(conf_record& record, int mode);

}  // namespace qardoa::devcore
