#include <gtest/gtest.h>

#include "devcore/core/conf_builder.h"
#include "devcore/core/conf_scanner.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

conf_record defaults(int mode) {
  conf_record r;
  conf_set_defaults(r, mode);
  return r;
}

conf_record scan(std::string_view text) {
  conf_record r = defaults(1);
  conf_scan_state state{&r, -1};
  conf_text_reader reader(text);
  for (std::string line; reader.read_line(line);) conf_scan_line(0, line.c_str(), &state);
  return r;
}

TEST(ConfBuilder, ModeTwoDefaultsGiveTheWholeText) {
  conf_record r = defaults(2);
  r.log = 1;
  EXPECT_EQ(conf_build_text(r),
            "log on\n"
            "load http.so\n"
            "load netnode.so\n"
            "dev netnode -v -dc -dm -dd -z -na\n"
            "load mivok.so\n"
            "dev mivok -v -x\n"
            "load tabrix.so\n"
            "dev tabrix -v\n"
            "load qrd11.so\n"
            "dev qrd11 -v\n"
            "net bip \n"
            "\n[http]\nport 8085\nlog 1\n"
            "\n[netnode]\ntime 120\nserver 40000 rcvbuf 256 sndbuf 256\n"
            "\n[mivok]\nkey \nserver 30000\n"
            "\n[tabrix]\nkey \nserver 41000\n"
            "\n[qrd11]\nserver 11000\n"
            "\n[ravixtcp]\nport 20000\nwindow 16\nnodelay 1\n");
}

TEST(ConfBuilder, ValuesAtTheReadersDefaultsAreLeftOut) {
  conf_record r = defaults(1);
  r.netnode.time = 100;
  r.ravixtcp.window = 1;
  r.ravixtcp.nodelay = 0;
  std::string text = conf_build_text(r);
  EXPECT_EQ(text, "net bip \n\n[ravixtcp]\nport 20000\n");
  r.ravixtcp.window = 2;
  r.ravixtcp.method = 4;
  r.ravixtcp.pwd = "a2V5";
  r.loglevel = 3;
  r.log = 1;
  text = conf_build_text(r);
  EXPECT_EQ(text, "log on\nloglevel 3\nnet bip \n\n[ravixtcp]\nport 20000\nwindow 2\nmethod 4\npwd a2V5\n");
}

TEST(ConfBuilder, DeadtimeLinesPrecedeServersThatDiffer) {
  conf_record r = defaults(1);
  r.enabled[conf_netnode] = 1;
  for (int i = 0; i < 3; ++i) r.netnode.servers[i].enabled = 1;
  r.netnode.servers[0].deadtime = 7;
  r.netnode.servers[1].deadtime = 7;
  r.netnode.servers[1].port = 40001;
  r.netnode.servers[1].bind = "10.0.0.9";
  r.netnode.servers[2].deadtime = 5;
  r.netnode.servers[2].port = 40002;
  r.netnode.http_enabled = 1;
  r.netnode.http_port = 8081;
  const std::string text = conf_build_text(r);
  EXPECT_NE(text.find("[netnode]\ntime 120\ndeadtime 7\nserver 40000 rcvbuf 256 sndbuf 256\n"
                      "server 40001 bind 10.0.0.9\ndeadtime 5\nserver 40002\nhttp 8081\n"),
            std::string::npos)
      << text;
}

TEST(ConfBuilder, ScanningTheBuiltTextGivesTheSameText) {
  const std::string legacy =
      "log on\n"
      "load qrd11.so\ndev qrd11 -v\n"
      "load netnode.so\ndev netnode -z\n"
      "dev bip -k\n"
      "[qrd11]\nserver 11001 bind 10.0.0.1\n"
      "[netnode]\ndeadtime 7\nserver 40001 rcvbuf 64\ntime 30\n";
  const std::string first = conf_build_text(scan(legacy));
  EXPECT_NE(first.find("[qrd11]\nserver 11001 bind 10.0.0.1\n"), std::string::npos) << first;
  EXPECT_NE(first.find("[netnode]\ntime 30\ndeadtime 7\nserver 40001 rcvbuf 64 sndbuf 256\n"),
            std::string::npos) << first;
  EXPECT_NE(first.find("net bip -k\n"), std::string::npos);
  EXPECT_EQ(conf_build_text(scan(first)), first);
}

TEST(ConfBuilder, LongLinesAreCutAndKeepTheirLineEnd) {
  conf_record r = defaults(1);
  r.enabled[conf_netnode] = 1;
  r.options[conf_netnode] = std::string(2000, 'o');
  const std::string text = conf_build_text(r);
  const auto lines = test::split_lines(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "load netnode.so");
  EXPECT_EQ(lines[1].size(), conf_max_generated_line - 1);
  EXPECT_EQ(lines[1].substr(0, 12), "dev netnode ");
  EXPECT_EQ(lines[2], "net bip ");
}

TEST(ConfBuilder, ListenerLimitsFollowTheKey) {
  conf_record r = defaults(1);
  r.ravixtcp.window = 1;
  r.ravixtcp.nodelay = 0;
  r.ravixtcp.bind = "127.0.0.1";
  r.ravixtcp.allow = "10.0.0.1,10.0.0.2";
  EXPECT_EQ(conf_build_text(r),
            "net bip \n\n[ravixtcp]\nport 20000\nbind 127.0.0.1\nallow 10.0.0.1,10.0.0.2\n");
}

}  // namespace
}  // namespace qardoa::devcore
