#include <gtest/gtest.h>

#include "devcore/core/conf_startup.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/syslog_file.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using test::file_exists;
using test::read_file;
using test::write_file;

int64_t enough_space_queries = 0;
int enough_space(const char*, uint64_t* bytes) {
  ++enough_space_queries;
  *bytes = uint64_t{1} << 40;
  return 0;
}

class ConfStartup : public ::testing::Test {
 protected:
  ConfStartup() : clock_(test::utc_seconds(2025, 1, 15, 10, 20, 30)) {
    test::set_host_folders(dir_.path(), dir_.path());
    reset_log_state();
    reset_syslog_state();
    set_free_space_source(enough_space);
    startup_log(1);
    set_debug_level(2);
  }
  ~ConfStartup() override {
    log_enable(0);
    reset_log_state();
    conf_install_text({});
  }

  std::string dwconf() const { return dir_ / "dw.conf"; }
  std::string log() const { return read_file(dir_ / "20250115/devhub-3.11/devhub.log"); }
  std::string section(const char* name) const {
    std::string lines;
    ravix_read_config_section(
        name,
        [](int32_t, const char* line, void* ctx) -> int32_t {
          *static_cast<std::string*>(ctx) += std::string(line) + "\n";
          return 0;
        },
        &lines);
    return lines;
  }

  test::temp_dir dir_;
  test::manual_clock clock_;
};

TEST_F(ConfStartup, NothingPresentCreatesThePrivateDefaultFile) {
  EXPECT_EQ(0, init_conf());
  EXPECT_EQ(conf_status(), conf_created);
  const std::string text = read_file(dwconf());
  EXPECT_TRUE(text.starts_with("{\n \"COMMENT\": \"default config\",\n \"CFVER\": 3,\n \"log\": true,"))
      << text;
  EXPECT_EQ(test::file_mode(dwconf()), 0600u);
  const conf_record& r = conf_current_record();
  for (int i = 0; i < conf_section_count; ++i) EXPECT_EQ(r.enabled[i], 1) << i;
  EXPECT_EQ(r.netnode.servers[0].port, 40000);
  EXPECT_EQ(r.mivok.servers[0].port, 30000);
  EXPECT_EQ(r.tabrix.servers[0].port, 41000);
  EXPECT_EQ(r.qrd11.servers[0].port, 11000);
  EXPECT_EQ(r.netnode.servers[0].enabled + r.mivok.servers[0].enabled +
                r.tabrix.servers[0].enabled + r.qrd11.servers[0].enabled,
            4);
  EXPECT_EQ(r.ravixtcp.port, 20000);
  EXPECT_EQ(r.log, 1);
  // No built-in secret: the device families' keys are empty until configured.
  EXPECT_NE(text.find("\"key\": \"\""), std::string::npos);
  EXPECT_EQ(section("ravixtcp"), "port 20000\nwindow 16\nnodelay 1\n");

  EXPECT_EQ(read_file(dir_ / "syslog.txt"),
            "2025/01/15 10:20:30\n" + (dir_ / "devhub.cfg") + ": -1\n");
  init_conf1();
  EXPECT_NE(log().find("conf status: 5 (created 'dw.conf' from scratch).\n"), std::string::npos);

  // The next start reads it and leaves it as it is.
  EXPECT_EQ(0, init_conf());
  EXPECT_EQ(conf_status(), conf_read_dwconf);
  EXPECT_EQ(read_file(dwconf()), text);
  EXPECT_FALSE(file_exists(dwconf() + ".bak"));
}

TEST_F(ConfStartup, LegacyFileIsConvertedAndStaysTheText) {
  const std::string legacy =
      "log on\r\nload netnode.so\r\ndev netnode -v\r\ndev bip -k\r\n"
      "[netnode]\r\nserver 40005\r\n[ravixtcp]\r\nport 20005\r\npwd a2V5\r\n";
  write_file(dir_ / "devhub.cfg", legacy);
  EXPECT_EQ(0, init_conf());
  EXPECT_EQ(conf_status(), conf_converted);
  EXPECT_EQ(conf_installed_text(), legacy);
  const std::string text = read_file(dwconf());
  EXPECT_TRUE(text.starts_with(
      "{\n \"COMMENT\": \"Generated automatically 15/01/2025 10:20:30\",\n \"CFVER\": 3,"))
      << text;
  EXPECT_EQ(test::file_mode(dwconf()), 0600u);
  const conf_record& r = conf_current_record();
  EXPECT_EQ(r.enabled[conf_netnode], 1);
  EXPECT_EQ(r.enabled[conf_mivok], 0);
  EXPECT_EQ(r.options[conf_ravixtcp], "-k");
  EXPECT_EQ(r.netnode.servers[0].port, 40005);
  EXPECT_EQ(r.ravixtcp.pwd, "a2V5");
  EXPECT_NE(read_file(dir_ / "syslog.txt").find("devhub.cfg: 0\n"), std::string::npos);

  // The converted file is what the next start reads.
  EXPECT_EQ(0, init_conf());
  EXPECT_EQ(conf_status(), conf_read_dwconf);
  EXPECT_EQ(section("ravixtcp"), "port 20005\nwindow 16\nnodelay 1\npwd a2V5\n");
}

TEST_F(ConfStartup, FileWithoutVersionIsRewrittenWithABackup) {
  const std::string old = R"({"log": true, "ravixtcp": {"enabled": true, "port": 20007}})";
  write_file(dwconf(), old);
  EXPECT_EQ(0, init_conf());
  EXPECT_EQ(conf_status(), conf_read_dwconf);
  EXPECT_EQ(read_file(dwconf() + ".bak"), old);
  EXPECT_FALSE(file_exists(dwconf() + ".tmp"));
  const std::string text = read_file(dwconf());
  EXPECT_TRUE(text.starts_with("{\n \"CFVER\": 3,\n \"log\": true,")) << text;
  EXPECT_EQ(text.find("COMMENT"), std::string::npos);
  EXPECT_EQ(test::file_mode(dwconf()), 0600u);
  EXPECT_EQ(section("ravixtcp"), "port 20007\nwindow 16\nnodelay 1\n");
}

TEST_F(ConfStartup, CurrentVersionIsLeftUntouched) {
  const std::string current = R"({"CFVER": 3, "ravixtcp": {"enabled": true, "port": 20008}})";
  write_file(dwconf(), current);
  EXPECT_EQ(0, init_conf());
  EXPECT_EQ(read_file(dwconf()), current);
  EXPECT_FALSE(file_exists(dwconf() + ".bak"));
  EXPECT_EQ(section("ravixtcp"), "port 20008\nwindow 16\nnodelay 1\n");
}

TEST_F(ConfStartup, InvalidFileIsMovedAsideNeverOverwritten) {
  const std::string broken = "{\"CFVER\": 3, \"ravixtcp\": {";
  write_file(dwconf(), broken);
  write_file(dwconf() + ".bak", "older backup");
  EXPECT_EQ(0, init_conf());
  EXPECT_EQ(conf_status(), conf_created);
  EXPECT_EQ(read_file(dwconf() + ".bak"), broken);
  EXPECT_TRUE(read_file(dwconf()).starts_with("{\n \"COMMENT\": \"default config\","));
}

TEST_F(ConfStartup, InvalidFileWithLegacyFileIsConverted) {
  write_file(dwconf(), "[1]");
  write_file(dir_ / "devhub.cfg", "dev bip -k\n");
  EXPECT_EQ(0, init_conf());
  EXPECT_EQ(conf_status(), conf_converted);
  EXPECT_EQ(read_file(dwconf() + ".bak"), "[1]");
}

TEST_F(ConfStartup, UnwritableFolderKeepsDefaultsInMemory) {
  write_file(dir_ / "file", "x");
  test::set_host_folders(dir_ / "file/conf", dir_.path());
  EXPECT_EQ(-1, init_conf());
  EXPECT_EQ(conf_status(), conf_create_failed);
  EXPECT_EQ(conf_current_record().ravixtcp.port, 20000);
  EXPECT_EQ(section("ravixtcp"), "port 20000\nwindow 16\nnodelay 1\n");
  init_conf1();
  EXPECT_NE(log().find("conf status: 6 (unable to create 'dw.conf' from scratch).\n"),
            std::string::npos);
}

TEST_F(ConfStartup, StatusTexts) {
  EXPECT_STREQ(conf_status_text(0), "not found");
  EXPECT_STREQ(conf_status_text(2), "read from 'devhub.cfg'");
  EXPECT_STREQ(conf_status_text(3), "read from 'devhub.cfg' and converted to 'dw.conf'");
  EXPECT_STREQ(conf_status_text(4), "unknown");
}

}  // namespace
}  // namespace qardoa::devcore
