#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/core/conf_scanner.h"
#include "devcore/core/conf_text.h"

namespace qardoa::devcore {
namespace {

conf_record scan_from_defaults(std::string_view text) {
  conf_record r;
  conf_set_defaults(r, 1);
  conf_scan_state state{&r, -1};
  conf_text_reader reader(text);
  int number = 0;
  for (std::string line; reader.read_line(line);) conf_scan_line(++number, line.c_str(), &state);
  return r;
}

TEST(ConfScanner, DevBipEnablesTheTransportWithItsOptions) {
  const conf_record r = scan_from_defaults("dev bip -k\n");
  EXPECT_EQ(r.enabled[conf_ravixtcp], 1);
  EXPECT_EQ(r.options[conf_ravixtcp], "-k");
}

TEST(ConfScanner, LoadEnablesWithoutOptionsAndUnknownNamesAreIgnored) {
  const conf_record r = scan_from_defaults("load netnode.so\nload other.so\ndev unknown -x\nnet bip \n");
  EXPECT_EQ(r.enabled[conf_netnode], 1);
  EXPECT_FALSE(r.options[conf_netnode]);
  EXPECT_EQ(r.enabled[conf_http] + r.enabled[conf_mivok] + r.enabled[conf_tabrix] +
                r.enabled[conf_qrd11],
            0);
  EXPECT_FALSE(r.options[conf_ravixtcp]);
}

TEST(ConfScanner, LogValues) {
  for (const char* on : {"log on", "LOG 1", "log enable", "log TRUE"})
    EXPECT_EQ(scan_from_defaults(on).log, 1) << on;
  for (const char* off : {"log off", "log 0", "log yes", "log"})
    EXPECT_EQ(scan_from_defaults(std::string("log on\n") + off).log, std::string(off) == "log" ? 1 : 0) << off;
}

TEST(ConfScanner, NetnodeServersTakeTheRunningDefaults) {
  const conf_record r = scan_from_defaults(
      "[netnode]\n"
      "deadtime 7\n"
      "server 40001 rcvbuf 64 foo 5\n"
      "bind 10.1.1.1\n"
      "server 40002 sndbuf 8 bind 10.2.2.2 deadtime 9 rcvbuf\n"
      "server 40003\n"
      "time 30\n"
      "http 8090\n");
  const auto& s = r.netnode.servers;
  EXPECT_EQ(s[0].enabled, 1);
  EXPECT_EQ(s[0].port, 40001);
  EXPECT_EQ(s[0].rcvbuf, 64);
  EXPECT_EQ(s[0].sndbuf, 256);
  EXPECT_EQ(s[0].deadtime, 7);
  EXPECT_EQ(s[0].bind, "0.0.0.0");
  EXPECT_EQ(s[1].port, 40002);
  EXPECT_EQ(s[1].sndbuf, 8);
  EXPECT_EQ(s[1].rcvbuf, 0);
  EXPECT_EQ(s[1].bind, "10.2.2.2");
  EXPECT_EQ(s[1].deadtime, 9);
  EXPECT_EQ(s[2].bind, "10.1.1.1");
  EXPECT_EQ(s[2].deadtime, 7);
  EXPECT_EQ(r.netnode.time, 30);
  EXPECT_EQ(r.netnode.http_enabled, 1);
  EXPECT_EQ(r.netnode.http_port, 8090);
}

TEST(ConfScanner, AFifthServerLineIsIgnored) {
  const conf_record r = scan_from_defaults("[qrd11]\nserver 1\nserver 2\nserver 3\nserver 4\nserver 5\n");
  EXPECT_EQ(r.qrd11.servers[3].port, 4);
  EXPECT_EQ(r.qrd11.server_lines, 4);
}

TEST(ConfScanner, SectionSpecificServerLines) {
  const conf_record r = scan_from_defaults(
      "[mivok]\ndeadtime 3\nkey 00112233445566778899AABBCCDDEEFF\ntype 2\nserver 30001 10.0.0.2\n"
      "[tabrix]\nkey\nserver 41001\n"
      "[qrd11]\nserver 11001 x bind 10.0.0.1\n"
      "[bip]\nport 20001\nwindow 2\npwd " + std::string(250, 'p') + "\n");
  EXPECT_EQ(r.mivok.key, "00112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(r.mivok.type, 2);
  EXPECT_EQ(r.mivok.servers[0].bind, "10.0.0.2");
  EXPECT_EQ(r.mivok.servers[0].deadtime, 3);
  EXPECT_FALSE(r.tabrix.key);
  EXPECT_EQ(r.tabrix.servers[0].bind, "0.0.0.0");
  EXPECT_EQ(r.qrd11.servers[0].port, 11001);
  EXPECT_EQ(r.qrd11.servers[0].bind, "10.0.0.1");
  EXPECT_EQ(r.ravixtcp.port, 20001);
  EXPECT_EQ(r.ravixtcp.window, 2);
  EXPECT_EQ(r.ravixtcp.pwd, std::string(199, 'p'));
}

TEST(ConfScanner, UnknownHeaderReturnsToTopLevelAndBadHeadersAreIgnored) {
  const conf_record r = scan_from_defaults("[netnode]\n[other]\nlog on\n[x\ntime 5\n[]\n");
  EXPECT_EQ(r.log, 1);
  EXPECT_EQ(r.netnode.time, 120);
}

TEST(ConfScanner, MissingValuesLeaveSettingsUnchanged) {
  const conf_record r = scan_from_defaults("[http]\nport\ntimeout 9\n[netnode]\nserver\ntime\n");
  EXPECT_EQ(r.http.port, 8085);
  EXPECT_EQ(r.http.timeout, 9);
  EXPECT_EQ(r.netnode.server_lines, 0);
  EXPECT_EQ(r.netnode.time, 120);
}

TEST(ConfScanner, OverlongLinesAreReadInPiecesWithoutOverflow) {
  const std::string text = "dev netnode " + std::string(1000, 'o') + "\n";
  const conf_record r = scan_from_defaults(text);
  ASSERT_TRUE(r.options[conf_netnode]);
  EXPECT_EQ(r.options[conf_netnode]->size(), 256u - 12u);
}

TEST(ConfScanner, ListenerLimitsOfTheTransport) {
  const conf_record r = scan_from_defaults("[ravixtcp]\nbind 127.0.0.1\nallow 10.0.0.1 10.0.0.2\n");
  EXPECT_EQ(r.ravixtcp.bind, "127.0.0.1");
  EXPECT_EQ(r.ravixtcp.allow, "10.0.0.1,10.0.0.2");
}

// The host reads its top-level lines through these, as the scanner does.
TEST(ConfScannerWords, HostSeesTheScannersWordsAndSwitchValues) {
  struct words_case {
    const char* line;
    std::vector<std::string> words;
  };
  const words_case cases[] = {
      {"net bip -R30", {"net", "bip", "-R30"}},
      {"  service\tTSVC  -a\tb\r", {"service", "TSVC", "-a", "b"}},
      {"", {}},
      {" \t ", {}},
  };
  for (const words_case& c : cases) {
    ravix_conf_word words[8] = {};
    const int32_t count = ravix_config_words(c.line, words, 8);
    ASSERT_EQ(count, static_cast<int32_t>(c.words.size())) << c.line;
    for (int32_t i = 0; i < count; ++i)
      EXPECT_EQ(std::string(c.line + words[i].start, static_cast<std::size_t>(words[i].length)),
                c.words[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(ravix_config_words("a b c", nullptr, 0), 3) << "counts beyond what it stores";
  for (const char* on : {"1", "on", "ENABLE", "true"}) EXPECT_EQ(ravix_config_switch(on), 1) << on;
  for (const char* off : {"0", "off", "yes", ""}) EXPECT_EQ(ravix_config_switch(off), 0) << off;
}

}  // namespace
}  // namespace qardoa::devcore
