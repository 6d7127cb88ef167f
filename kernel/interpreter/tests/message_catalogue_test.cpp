#include "kernel/interpreter/message_catalogue.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "kernel/interpreter/message_handlers.h"

namespace qardoa::krn {
namespace {

// The codes that only run the common tail.
std::set<std::int32_t> UnhandledCodes() {
  std::set<std::int32_t> codes{7, 63, 71, 79, 99, 119, 137, 149, 186, 214, 340};
  const std::pair<std::int32_t, std::int32_t> runs[] = {
      {83, 88}, {151, 171}, {204, 209}, {224, 292}, {316, 319}, {342, 398}};
  for (const auto& [first, last] : runs)
    for (std::int32_t code = first; code <= last; ++code) codes.insert(code);
  return codes;
}

TEST(MessageCatalogue, HandledCodesAreThoseListed) {
  const std::set<std::int32_t> unhandled = UnhandledCodes();
  ASSERT_EQ(unhandled.size(), 174u);
  std::int32_t handled = 0;
  for (std::int32_t code = 0; code < kMsgCodeCount; ++code) {
    const TMsgCodeEntry entry = KrnMsgCatalogue()[static_cast<std::size_t>(code)];
    EXPECT_EQ(entry.Handler == nullptr, unhandled.count(code) == 1) << code;
    if (entry.Handler) {
      ++handled;
    } else {
      EXPECT_TRUE(entry.Name.empty()) << code;
    }
  }
  EXPECT_EQ(handled, 226);
}

TEST(MessageCatalogue, NamesAndSharedHandlers) {
  const auto& table = KrnMsgCatalogue();
  struct Case {
    std::int32_t code;
    std::string_view name;
  };
  const Case cases[] = {{0, ""},          {1, "pmArmed"},           {5, "pmArmed"},
                        {35, "pmDeviceSubstituted"}, {82, "pmLoopShortCircuit"},
                        {180, "pmBreaking"}, {192, "pmRIPFail"},     {321, "pmBranchFailed"},
                        {181, "pmDeviceCaseClosed"}, {320, "pmTrelx_GotMessage"},
                        {36, ""},         {399, ""}};
  for (const Case& c : cases) EXPECT_EQ(table[static_cast<std::size_t>(c.code)].Name, c.name) << c.code;
  EXPECT_EQ(table[1].Handler, table[5].Handler);
  EXPECT_EQ(table[2].Handler, table[197].Handler);
  EXPECT_EQ(table[131].Handler, table[179].Handler);
  EXPECT_EQ(table[35].Handler, &pmDeviceSubstituted);
  EXPECT_EQ(table[192].Handler, &pmRIPFail);
  EXPECT_NE(table[10].Handler, table[11].Handler);
}

TEST(MessageCatalogue, CodesOutsideTheTableHaveNoEntry) {
  for (const std::int32_t code : {-1, 400, 1000, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(KrnMsgCodeEntry(code).Handler, nullptr) << code;
  }
  EXPECT_EQ(KrnMsgCodeEntry(192).Handler, &pmRIPFail);
}

}  // namespace
}  // namespace qardoa::krn
