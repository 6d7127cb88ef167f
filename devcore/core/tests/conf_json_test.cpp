#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "devcore/core/conf_builder.h"
#include "devcore/core/conf_json.h"

namespace qardoa::devcore {
namespace {

const rt_datetime kNow{2025, 1, 15, 10, 20, 30, 0};

conf_record record_defaults(int mode) {
  conf_record r;
  conf_set_defaults(r, mode);
  return r;
}

conf_record parse(std::string_view doc) {
  conf_record r;
  EXPECT_TRUE(conf_parse_json(doc, r)) << doc;
  return r;
}

TEST(ConfJson, LayoutOneMemberPerLineIndentedByDepth) {
  conf_record r = record_defaults(1);
  r.ravixtcp.pwd = "a2V5";
  const std::string text = conf_render_json(r, conf_json_comment::generated, kNow);
  EXPECT_TRUE(text.starts_with(
            "{\n"
            " \"COMMENT\": \"Generated automatically 15/01/2025 10:20:30\",\n"
            " \"CFVER\": 3,\n"
            " \"log\": false,\n"
            " \"loglevel\": 1,\n")) << text;
  EXPECT_NE(text.find(" \"http\": {\n  \"enabled\": false,\n  \"port\": 8085,\n  \"log\": true,\n"
                      "  \"timeout\": 5\n },\n"),
            std::string::npos);
  EXPECT_NE(text.find("  \"server\": [\n   {\n    \"id\": 0,\n    \"enabled\": false,\n"
                      "    \"port\": 11000,\n    \"bind\": \"0.0.0.0\"\n   },\n   {\n    \"id\": 1,"),
            std::string::npos);
  const std::string tail =
      " \"ravixtcp\": {\n  \"enabled\": true,\n  \"options\": \"\",\n  \"port\": 20000,\n"
      "  \"rtimeout\": 22,\n  \"stimeout\": 7,\n  \"window\": 16,\n  \"nodelay\": true,\n"
      "  \"method\": 0,\n  \"pwd\": \"a2V5\"\n }\n}";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_TRUE(conf_render_json(r, conf_json_comment::none, kNow).starts_with("{\n \"CFVER\": 3,\n"));
  EXPECT_TRUE(conf_render_json(r, conf_json_comment::defaults, kNow)
                  .starts_with("{\n \"COMMENT\": \"default config\",\n"));
}

TEST(ConfJson, WrittenRecordReadsBackTheSame) {
  conf_record r = record_defaults(2);
  r.log = 1;
  r.loglevel = 3;
  r.http.log = 0;
  r.ravixtcp.nodelay = 0;
  r.ravixtcp.pwd = "c2VjcmV0";
  r.mivok.key = "00112233445566778899AABBCCDDEEFF";
  r.netnode.servers[1] = {1, 1, 40001, std::string("10.0.0.5"), 64, 32, 9};
  r.netnode.http_enabled = 1;
  r.netnode.http_port = 8081;
  const conf_record back = parse(conf_render_json(r, conf_json_comment::none, kNow));
  EXPECT_EQ(back.cfver_present, 1);
  EXPECT_EQ(back.cfver, 3);
  EXPECT_EQ(back.http.log, 0);
  EXPECT_EQ(back.ravixtcp.nodelay, 0);
  // The configuration text is what the readers see: it must be the same.
  EXPECT_EQ(conf_build_text(back), conf_build_text(r));
  EXPECT_EQ(back.netnode.servers[1].rcvbuf, 64);
  EXPECT_EQ(back.netnode.servers[1].deadtime, 9);
  EXPECT_EQ(back.loglevel, 3);
}

TEST(ConfJson, StringsAreEscapedAndSurroundingQuotesDropped) {
  conf_record r = record_defaults(1);
  r.ravixtcp.pwd = "pa\"ss\\word";
  r.enabled[conf_mivok] = 1;
  r.mivok.key = "k\"\\\n\x01";
  r.options[conf_mivok] = "\"-v -x\"";
  const std::string text = conf_render_json(r, conf_json_comment::none, kNow);
  EXPECT_NE(text.find("\"pwd\": \"pa\\\"ss\\\\word\""), std::string::npos) << text;
  const conf_record back = parse(text);
  EXPECT_EQ(back.ravixtcp.pwd, "pa\"ss\\word");
  EXPECT_EQ(back.mivok.key, "k\"\\\n\x01");
  EXPECT_EQ(back.options[conf_mivok], "-v -x");
}

TEST(ConfJson, ServerArrayFillsFourAndStopsAtANonObject) {
  const conf_record six = parse(R"({"qrd11": {"enabled": true, "server": [
      {"port": 1, "enabled": true}, {"port": 2}, {"port": 3}, {"port": 4},
      {"port": 5}, {"port": 6}]}})");
  EXPECT_EQ(six.qrd11.servers[0].port, 1);
  EXPECT_EQ(six.qrd11.servers[0].enabled, 1);
  EXPECT_EQ(six.qrd11.servers[1].enabled, 0);
  EXPECT_EQ(six.qrd11.servers[3].port, 4);
  const conf_record broken = parse(R"({"qrd11": {"enabled": true, "server": [
      {"port": 1}, 7, {"port": 3}]}})");
  EXPECT_EQ(broken.qrd11.servers[0].port, 1);
  EXPECT_EQ(broken.qrd11.servers[2].port, 0);
}

TEST(ConfJson, PwdIsCutTo199) {
  const std::string doc =
      R"({"ravixtcp": {"enabled": true, "pwd": ")" + std::string(250, 'q') + "\"}}";
  EXPECT_EQ(parse(doc).ravixtcp.pwd, std::string(199, 'q'));
}

TEST(ConfJson, DisabledSectionKeepsItsDefaultsAndGivesNoDriverLine) {
  const conf_record r = parse(R"({"netnode": {"enabled": false, "options": "-z", "time": 9,
      "server": [{"port": 1, "enabled": true}]}, "ravixtcp": {"port": 1}})");
  EXPECT_EQ(r.enabled[conf_netnode], 0);
  EXPECT_FALSE(r.options[conf_netnode]);
  EXPECT_EQ(r.netnode.time, 120);
  EXPECT_EQ(r.netnode.servers[0].port, 40000);
  EXPECT_EQ(r.enabled[conf_ravixtcp], 1);
  EXPECT_EQ(r.ravixtcp.port, 20000);
  EXPECT_EQ(conf_build_text(r).find("netnode"), std::string::npos);
}

TEST(ConfJson, TopLevelMembersAndNamesInOtherCase) {
  const conf_record r = parse(R"({"log": true, "log_level": 9, "NetNode": {"Enabled": true,
      "TIME": 9, "delay": "x", "HTTP": {"enabled": true, "port": 8081}}, "cfver": 3})");
  EXPECT_EQ(r.log, 1);
  EXPECT_EQ(r.loglevel, 3);
  EXPECT_EQ(r.enabled[conf_netnode], 1);
  EXPECT_EQ(r.netnode.time, 9);
  EXPECT_EQ(r.netnode.delay, 0);
  EXPECT_EQ(r.netnode.http_enabled, 1);
  EXPECT_EQ(r.netnode.http_port, 8081);
  EXPECT_EQ(r.cfver_present, 0);  // "CFVER" is matched exactly
  EXPECT_EQ(parse(R"({"log": false, "log level": -2})").loglevel, 0);
  EXPECT_EQ(parse(R"({"log": false})").log, 0);
}

TEST(ConfJson, EmptyObjectGivesModeOneDefaults) {
  const conf_record r = parse("{}");
  EXPECT_EQ(conf_build_text(r), conf_build_text(record_defaults(1)));
  EXPECT_EQ(r.cfver_present, 0);
}

TEST(ConfJson, InvalidDocumentsAreRefused) {
  conf_record r;
  for (const char* doc : {"", "{", "[1, 2]", "\"text\"", "{\"a\": 1,}", "garbage"})
    EXPECT_FALSE(conf_parse_json(doc, r)) << doc;
}

TEST(ConfJson, ListenerLimitsReadBackAndAreWrittenOnlyWhenSet) {
  const conf_record r = parse(R"({"ravixtcp": {"enabled": true, "bind": "127.0.0.1",
      "allow": "10.0.0.1,10.0.0.2"}})");
  EXPECT_EQ(r.ravixtcp.bind, "127.0.0.1");
  EXPECT_EQ(r.ravixtcp.allow, "10.0.0.1,10.0.0.2");
  const conf_record back = parse(conf_render_json(r, conf_json_comment::none, kNow));
  EXPECT_EQ(back.ravixtcp.bind, "127.0.0.1");
  EXPECT_EQ(back.ravixtcp.allow, "10.0.0.1,10.0.0.2");
  const std::string plain = conf_render_json(record_defaults(1), conf_json_comment::none, kNow);
  EXPECT_EQ(plain.find("\"allow\""), std::string::npos);
}

}  // namespace
}  // namespace qardoa::devcore
