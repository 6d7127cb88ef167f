#include "kernel/types/corra_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(CorraCodes, TableHoldsEveryCode) {
  EXPECT_EQ(CorraCodeCount(), 701u);
  std::size_t named = 0;
  for (std::int32_t code = -5; code <= 70000; ++code) {
    const std::string_view text = CorraCodeText(code);
    if (text.empty()) continue;
    ++named;
    EXPECT_TRUE(text.starts_with("crr") || text.starts_with("lnk")) << code;
    EXPECT_EQ(CorraCodeName(code), text);
  }
  EXPECT_EQ(named, 701u);
}

TEST(CorraCodes, SampleNamesAndConstants) {
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {1, "crrNoOperationQuery"},
      {2, "crrNoOperationReply"},
      {5, "crrRegisterAppQuery"},
      {1338, "crrAlarmData2"},
      {1610, "crr_SSScriptDone"},
      {1146, "crr011_SendCmd2"},
      {2048, "crr010_Init"},
      {9760, "lnkGenMapExchange"},
      {25345, "crrSetServConf"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(CorraCodeName(code), name) << code;
  EXPECT_EQ(crrRegisterAppQuery, 5);
  EXPECT_EQ(crrUpdateStatesPacket, 1354);
  EXPECT_EQ(crrSetServConf, 25345);
}

TEST(CorraCodes, UnlistedCodesShowHexAndDecimal) {
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {0, "Неизвестный запрос ($0000000000,0)"},
      {9, "Неизвестный запрос ($0000000009,9)"},
      {12, "Неизвестный запрос ($000000000C,12)"},
      {65535, "Неизвестный запрос ($000000FFFF,65535)"},
      {65536, "Неизвестный запрос ($0000010000,65536)"},
      {-1, "Неизвестный запрос ($00FFFFFFFF,-1)"},
      {INT32_MIN, "Неизвестный запрос ($0080000000,-2147483648)"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(CorraCodeName(code), text) << code;
    EXPECT_TRUE(CorraCodeText(code).empty()) << code;
  }
}

}  // namespace
}  // namespace qardoa::krn
