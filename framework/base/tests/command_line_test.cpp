#include "framework/base/command_line.h"

#include <gtest/gtest.h>

namespace qardoa {
namespace {

TEST(CommandLine, SwitchesMatchTheNameInAnyLetterCase) {
  const std::vector<std::string> args = {"-TermLog", "x", "-corraskipverX", "-"};
  EXPECT_TRUE(HasSwitch(args, "termlog"));
  EXPECT_FALSE(HasSwitch(args, "corraskipver"));  // a longer word is not the switch
  EXPECT_FALSE(HasSwitch(args, "x"));             // no dash
  EXPECT_FALSE(HasSwitch({}, "termlog"));
}

TEST(CommandLine, SwitchValues) {
  struct Case {
    std::vector<std::string> args;
    bool found;
    std::string value;
  };
  const Case cases[] = {
      {{"-loggersize:1000"}, true, "1000"},
      {{"-LOGGERSIZE1000"}, true, "1000"},
      {{"-loggersize"}, true, ""},
      {{"-loggersize::5"}, true, ":5"},
      {{"loggersize:5"}, false, ""},
      {{"-logger"}, false, ""},
      {{"-loggersize:1", "-loggersize:2"}, true, "1"},
  };
  for (const auto& c : cases) {
    std::string value = "untouched";
    EXPECT_EQ(c.found, FindSwitchValue(c.args, "loggersize", value)) << c.args[0];
    if (c.found) EXPECT_EQ(c.value, value) << c.args[0];
    else EXPECT_EQ("untouched", value);
  }
}

TEST(CommandLine, ALongerSwitchIsNotTakenForAShorterOne) {
  std::string value;
  EXPECT_FALSE(FindSwitchValue({"-config_db_path:/x"}, "config", value));
  EXPECT_TRUE(FindSwitchValue({"-config_db_path:/x", "-config:/etc/q.conf"}, "config", value));
  EXPECT_EQ("/etc/q.conf", value);
  EXPECT_TRUE(FindSwitchValue({"-CONFIG_DB_PATH:/x"}, "config_db_path", value));
  EXPECT_EQ("/x", value);
}

TEST(CommandLine, ProcessArgumentsLeaveOutTheProgram) {
  const auto all = ProcessCommandLine();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.size() - 1, ProcessArguments().size());
}

}  // namespace
}  // namespace qardoa
