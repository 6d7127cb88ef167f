#include "framework/base/param_str_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qardoa {
namespace {

TEST(TParamStrList, GroupsAndParameters) {
  TParamStrList list("yes", "no");
  list.SetIndent(2);
  list.AddGroup("KRN", 0);
  list.AddParam("port", 7000, 1);
  list.AddParam("debug", true, 1);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"  [KRN]", "  | - port=7000", "  | - debug=yes"}));
  EXPECT_EQ(list.Text(), "  [KRN]\n  | - port=7000\n  | - debug=yes\n");
}

TEST(TParamStrList, ValueFormsAndMarks) {
  TParamStrList list("on", "off");
  list.AddParam("empty", "");
  list.AddParam("name", std::string("value"), 2);
  list.AddParam("flag", false, '*', 0);
  list.AddParam("count", -5, '+', 1);
  list.AddParam("text", "abc", '!', 0);
  list.AddGroup("SUB", 2);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"- empty=", "| | - name=value", "* flag=off",
                                                    "| + count=-5", "! text=abc", "| | [SUB]"}));
}

}  // namespace
}  // namespace qardoa
