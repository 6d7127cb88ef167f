#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "devcore/core/conf_text.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

std::vector<std::string> read_all_lines(std::string_view text) {
  conf_text_reader reader(text);
  std::vector<std::string> lines;
  for (std::string line; reader.read_line(line);) lines.push_back(line);
  return lines;
}

TEST(ConfTextReader, LineEnds) {
  struct sample {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<sample> samples = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\rb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"last without end", {"last without end"}},
      {std::string("a\nb\0c\n", 6), {"a", "b"}},
      {"", {}},
  };
  for (const auto& s : samples) EXPECT_EQ(read_all_lines(s.text), s.lines) << s.text;
}

TEST(ConfTextReader, LongLinesComeInPiecesOf256) {
  const std::string exact(256, 'a');
  EXPECT_EQ(read_all_lines(exact + "\nb"), (std::vector<std::string>{exact, "b"}));
  const std::string long_line = std::string(256, 'x') + std::string(300, 'y');
  EXPECT_EQ(read_all_lines(long_line + "\n"),
            (std::vector<std::string>{std::string(256, 'x'), std::string(256, 'y'),
                                      std::string(44, 'y')}));
}

// Lines the callback saw, with their numbers; stops at the line numbered stop_at.
struct recorder {
  std::vector<std::pair<int, std::string>> seen;
  int stop_at = 0;
  static int32_t take(int32_t number, const char* line, void* context) {
    auto* self = static_cast<recorder*>(context);
    if (number == self->stop_at) return 7;
    self->seen.emplace_back(number, line);
    return 0;
  }
};

class ConfTextRead : public ::testing::Test {
 protected:
  ConfTextRead() : clock_(test::utc_seconds(2025, 1, 15, 9, 0, 0)) {
    test::set_host_folders(dir_.path(), dir_.path());
    reset_log_state();
    conf_install_text(
        "log on\r\n"
        "load netnode.so\n"
        "[netnode]\n"
        "time 10\n"
        "[broken\n"
        "server 40000\n"
        "[ravixtcp]\n"
        "port 20001\n"
        "[netnode]\n"
        "debug 1");
  }
  ~ConfTextRead() override { conf_install_text({}); }
  test::temp_dir dir_;
  test::manual_clock clock_;
};

TEST_F(ConfTextRead, SectionDeliversEveryOccurrenceAndSkipsBrokenHeaders) {
  recorder r;
  EXPECT_EQ(3, ravix_read_config_section("netnode", recorder::take, &r));
  EXPECT_EQ(r.seen, (std::vector<std::pair<int, std::string>>{
                        {4, "time 10"}, {6, "server 40000"}, {10, "debug 1"}}));
}

TEST_F(ConfTextRead, NoNameGivesTheLinesBeforeTheFirstHeader) {
  recorder r;
  EXPECT_EQ(2, ravix_read_config_section(nullptr, recorder::take, &r));
  EXPECT_EQ(r.seen.size(), 2u);
  recorder empty_name;
  EXPECT_EQ(2, ravix_read_config_section("", recorder::take, &empty_name));
}

TEST_F(ConfTextRead, SectionNamesRespectLetterCase) {
  recorder r;
  EXPECT_EQ(-2, ravix_read_config_section("NETNODE", recorder::take, &r));
  EXPECT_EQ(-2, ravix_read_config_section("absent", recorder::take, &r));
  EXPECT_TRUE(r.seen.empty());
}

TEST_F(ConfTextRead, CallbackStopEndsTheWalkWithTheAcceptedCount) {
  set_debug_level(2);
  recorder r;
  r.stop_at = 6;
  EXPECT_EQ(1, ravix_read_config_section("netnode", recorder::take, &r));
  const auto log = test::read_file(dir_ / "20250115/devhub-3.11/devhub.log");
  EXPECT_NE(log.find("conf(netnode): read() returned 7\n"), std::string::npos);
  log_enable(0);
}

TEST_F(ConfTextRead, FileDeliversHeadersToo) {
  recorder r;
  EXPECT_EQ(10, ravix_read_config_file("ignored", recorder::take, &r));
  EXPECT_EQ(r.seen[2].second, "[netnode]");
  recorder stopped;
  stopped.stop_at = 4;
  EXPECT_EQ(3, ravix_read_config_file(nullptr, recorder::take, &stopped));
}

TEST_F(ConfTextRead, ReadConfigFallsBackToTheWholeTextForAnAbsentSection) {
  recorder section_only;
  EXPECT_EQ(-2, ravix_read_config("absent", recorder::take, &section_only, 16));
  recorder whole;
  EXPECT_EQ(10, ravix_read_config("netnode", recorder::take, &whole, 8));
  recorder fallback;
  EXPECT_EQ(10, ravix_read_config("absent", recorder::take, &fallback, 0));
  recorder found;
  EXPECT_EQ(1, ravix_read_config("ravixtcp", recorder::take, &found, 0));
  EXPECT_EQ(found.seen[0].second, "port 20001");
}

}  // namespace
}  // namespace qardoa::devcore
