#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/netnode/netnode_config.h"
#include "devcore/netnode/tests/netnode_test_support.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode {
namespace {

class NetnodeConfig : public test::netnode_test {
 protected:
  NetnodeConfig() {
    context_.settings = &settings();
    context_.servers = &state().servers;
    context_.adapters = &adapters_;
  }

  netnode_settings& settings() { return state().settings; }

  void parse(const std::vector<std::string>& lines) {
    int number = 1;
    for (const std::string& line : lines) netnode_config_line(number++, line.c_str(), &context_);
  }

  int32_t server_line(const std::string& words_text) {
    std::vector<std::string> words;
    std::string w;
    for (char c : words_text + " ") {
      if (c != ' ') {
        w += c;
      } else if (!w.empty()) {
        words.push_back(w);
        w.clear();
      }
    }
    std::vector<const char*> ptrs;
    for (const auto& s : words) ptrs.push_back(s.c_str());
    return define_server(context_, ptrs.data(), static_cast<int>(ptrs.size()));
  }

  void options(std::vector<const char*> words) {
    words.push_back(nullptr);
    apply_options(settings(), words.data());
  }

  netnode_server& server(int i) { return *state().servers.at(i); }

  adapter_list adapters_;
  config_context context_;
};

TEST_F(NetnodeConfig, OfftimeoutIsStoredInSecondsAndItsKeyRespectsLetterCase) {
  parse({"offtimeout 30", "OFFTIMEOUT 30"});
  EXPECT_EQ(settings().offtimeout, 600u);
  EXPECT_EQ(lines_with("linkofftimeout=").size(), 1u);
  EXPECT_TRUE(log_.contains("linkofftimeout=600s\n"));
  EXPECT_TRUE(log_.contains("error in line 2\n"));
  parse({"offtimeout 3"});
  EXPECT_EQ(settings().offtimeout, 180u);
}

TEST_F(NetnodeConfig, DeadtimeGivesTheFollowingServersTheirDeadTime) {
  parse({"server 4000", "deadtime 0", "server 4001", "deadtime 2", "server 4002",
         "server 4003 deadtime 7"});
  ASSERT_EQ(state().servers.count, 4);
  EXPECT_EQ(server(0).dead_time, 300u);
  EXPECT_EQ(server(1).dead_time, 300u);
  EXPECT_EQ(server(2).dead_time, 120u);
  EXPECT_EQ(server(3).dead_time, 420u);
  EXPECT_EQ(server(2).number, 2u);
  EXPECT_EQ(server(2).port, 4002);
  EXPECT_EQ(server(2).socket, -1);
  EXPECT_EQ(server(2).state, 1);
  EXPECT_EQ(server(2).report_pending, 1);
}

TEST_F(NetnodeConfig, ServerPortsOutsideTheRangeAreRefused) {
  EXPECT_EQ(server_line("0"), -1);
  EXPECT_EQ(server_line("70000"), -1);
  EXPECT_EQ(server_line("port"), -1);
  EXPECT_EQ(server_line(""), -1);
  EXPECT_EQ(state().servers.count, 0);
  parse({"server 70000"});
  EXPECT_TRUE(log_.contains("netnode: define_server(): -1\n"));
  EXPECT_TRUE(log_.contains("error in line 1\n"));
  EXPECT_TRUE(log_.contains("define_server(): -1\n"));
}

TEST_F(NetnodeConfig, TheSeventeenthServerIsRefused) {
  for (int i = 0; i < max_servers; ++i) ASSERT_EQ(server_line(std::to_string(5000 + i)), i);
  EXPECT_EQ(server_line("6000"), -2);
  EXPECT_TRUE(log_.contains("maximum number of servers created\n"));
  EXPECT_EQ(state().servers.count, max_servers);
}

TEST_F(NetnodeConfig, ABindPairNamesTheAdapterOfItsAddress) {
  adapters_.count = 2;
  adapters_.entries[0].address = inet_addr("10.9.8.7");
  adapters_.entries[1].address = inet_addr("127.0.0.1");
  EXPECT_EQ(server_line("4000 bind 127.0.0.1"), 0);
  EXPECT_EQ(server(0).adapter, 1);
  EXPECT_EQ(server(0).bind, inet_addr("127.0.0.1"));
  EXPECT_TRUE(log_.contains("server adap = 1\n"));
  EXPECT_EQ(server_line("4001 bind 192.0.2.1"), 1);
  EXPECT_EQ(server(1).adapter, -1);
  EXPECT_EQ(server_line("4002"), 2);
  EXPECT_EQ(server(2).adapter, -1);
}

TEST_F(NetnodeConfig, TheLoopbackInterfaceIsFoundAmongTheLocalAdapters) {
  const int query = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(query, 0);
  enumerate_adapters(query, adapters_);
  ::close(query);
  const int32_t loopback = adapters_.index_of(inet_addr("127.0.0.1"));
  ASSERT_GE(loopback, 0);
  EXPECT_EQ(adapters_.entries[static_cast<std::size_t>(loopback)].up, 1u);
  EXPECT_EQ(server_line("4000 bind 127.0.0.1"), 0);
  EXPECT_EQ(server(0).adapter, loopback);
}

TEST_F(NetnodeConfig, ServerPairsInAnyOrderAndBadWordsAreSkipped) {
  parse({"bind 127.0.0.2", "server 4000 RCVBUF 64 bogus sndbuf 32 Bind 127.0.0.1 deadtime"});
  ASSERT_EQ(state().servers.count, 1);
  EXPECT_EQ(server(0).rcvbuf, 64u);
  EXPECT_EQ(server(0).sndbuf, 32u);
  EXPECT_EQ(server(0).bind, inet_addr("127.0.0.1"));
  EXPECT_EQ(server(0).dead_time, 300u);
  EXPECT_TRUE(log_.contains("netnode config: invalid parameter to 'server': bogus\n"));
  parse({"server 4001"});
  EXPECT_EQ(server(1).bind, inet_addr("127.0.0.2"));
}

TEST_F(NetnodeConfig, KeysTakeTheirValuesAndIgnoreMissingOnes) {
  parse({"VERBOSE", "time 30", "time 0", "delay 5", "debug 1", "debug 256", "maxreq 0",
         "maxreq 12", "http 8099", "buffermaxdelay -3", "time", "deadtime", "http", "bind",
         "# comment", "; comment", "   ", "offtimeout 99"});
  EXPECT_EQ(settings().verbosity, 1);
  EXPECT_EQ(settings().time, 30u);
  EXPECT_EQ(settings().delay, 5u);
  EXPECT_EQ(settings().debug, 257u);
  EXPECT_EQ(settings().maxreq, 12);
  EXPECT_EQ(context_.http_port, 8099);
  EXPECT_EQ(settings().buffermaxdelay, 0u);
  EXPECT_EQ(settings().deadtime, 300u);
  EXPECT_EQ(settings().default_bind, 0u);
  EXPECT_EQ(settings().offtimeout, 600u);
  EXPECT_TRUE(lines_with("error in line").empty());
  parse({"verbose 3", "bind nonsense", "unknown 1"});
  EXPECT_EQ(settings().verbosity, 3);
  EXPECT_EQ(settings().default_bind, 0xFFFFFFFFu);
  EXPECT_TRUE(log_.contains("error in line 3\n"));
}

TEST_F(NetnodeConfig, TimeSettingsBeyondTheirRangeSaturateInsteadOfOverflowing) {
  struct {
    const char* line;
    uint32_t buffermaxdelay, deadtime, server_dead_time;
  } const cases[] = {
      {"99999999999999999999", 4294967000u, 4294967280u, 4294967280u},
      {"4294968", 4294967000u, 257698080u, 257698080u},
      {"-99999999999999999999", 0u, 300u, 0u},
  };
  for (const auto& c : cases) {
    settings().reset();
    state().servers.clear();
    const std::string v = c.line;
    parse({"buffermaxdelay " + v, "deadtime " + v, "server 4000 deadtime " + v});
    EXPECT_EQ(settings().buffermaxdelay, c.buffermaxdelay) << v;
    EXPECT_EQ(settings().deadtime, c.deadtime) << v;
    ASSERT_EQ(state().servers.count, 1) << v;
    EXPECT_EQ(server(0).dead_time, c.server_dead_time) << v;
  }
}

TEST_F(NetnodeConfig, TheDefaultOptionWordsOfTheRuntime) {
  options({"-v", "-dc", "-dm", "-dd", "-z", "-na"});
  EXPECT_EQ(settings().verbosity, 1);
  EXPECT_TRUE(settings().trace_commands);
  EXPECT_TRUE(settings().trace_messages);
  EXPECT_FALSE(settings().trace_buffers);
  EXPECT_TRUE(settings().resets_disabled);
  EXPECT_TRUE(settings().udata_filter);
  EXPECT_EQ(settings().filter_type, 2);
  EXPECT_FALSE(settings().no_addr_reports || settings().no_port_reports ||
               settings().no_session_reports);
  EXPECT_TRUE(log_.contains("udata filter enabled, type 2\n"));
  EXPECT_TRUE(log_.contains("netnode: verbose = 1\n"));
}

struct option_case {
  std::vector<const char*> words;
  int verbosity;
  bool filter;
  int type;
  bool ni, np, ns;
};

TEST_F(NetnodeConfig, OptionWords) {
  const option_case cases[] = {
      {{"-vvv"}, 3, false, 2, false, false, false},
      {{"-v", "/vv"}, 3, false, 2, false, false, false},
      {{"a7"}, 0, true, 7, false, false, false},
      {{"a7", "a0"}, 0, true, 7, false, false, false},
      {{"-ns"}, 0, true, 2, false, false, true},
      {{"-NI"}, 0, true, 2, true, false, false},
      {{"-np5"}, 0, true, 5, false, false, false},
      {{"-nix"}, 0, true, 2, false, false, false},
      {{"-nq"}, 0, true, 2, false, false, false},
      {{"-n"}, 0, true, 2, false, false, false},
      {{"-x", "-q"}, 0, false, 2, false, false, false},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    settings().reset();
    options(c.words);
    EXPECT_EQ(settings().verbosity, c.verbosity);
    EXPECT_EQ(settings().udata_filter, c.filter);
    EXPECT_EQ(settings().filter_type, c.type);
    EXPECT_EQ(settings().no_addr_reports, c.ni);
    EXPECT_EQ(settings().no_port_reports, c.np);
    EXPECT_EQ(settings().no_session_reports, c.ns);
  }
}

TEST_F(NetnodeConfig, TraceOptions) {
  options({"-d"});
  EXPECT_TRUE(settings().trace_commands && settings().trace_d && settings().trace_messages &&
              settings().trace_buffers);
  settings().reset();
  options({"-dxp"});
  EXPECT_TRUE(settings().trace_buffers);
  EXPECT_FALSE(settings().trace_commands || settings().trace_messages);
  settings().reset();
  options({"-dxy"});
  EXPECT_FALSE(settings().trace_commands || settings().trace_d || settings().trace_messages ||
               settings().trace_buffers);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
