#include "kernel/types/app_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

const std::vector<TAppCode> kNamedCodes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                           14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                           27, 28, 29, 30, 31, 40, 77, 99, 100, 155, 333};

TEST(AppCodes, EveryNamedCodeHasItsOwnName) {
  std::set<std::string> names;
  for (const TAppCode code : kNamedCodes) {
    const std::string name = TAppCodeHelper::toString(code, "?");
    EXPECT_NE(name, "?") << code;
    names.insert(name);
  }
  // 26 and 27 share one name.
  EXPECT_EQ(TAppCodeHelper::toString(26), TAppCodeHelper::toString(27));
  EXPECT_EQ(names.size(), kNamedCodes.size() - 1);
  std::size_t named = 0;
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    if (!TAppCodeHelper::toString(static_cast<TAppCode>(code)).empty()) ++named;
  }
  EXPECT_EQ(named, kNamedCodes.size());
}

TEST(AppCodes, DefaultAndUserendNames) {
  EXPECT_EQ(TAppCodeHelper::toString(0, "нет"), "нет");
  EXPECT_EQ(TAppCodeHelper::toString(32), "");
  EXPECT_EQ(TAppCodeHelper::toString(7), "Репликатор");
  EXPECT_EQ(TAppCodeHelper::toUserend(20), "Веб-интерфейс инженера");
  EXPECT_NE(TAppCodeHelper::toUserend(20), TAppCodeHelper::toString(20));
  for (const TAppCode code : kNamedCodes) {
    if (code == 20) continue;
    EXPECT_EQ(TAppCodeHelper::toUserend(code), TAppCodeHelper::toString(code));
  }
  EXPECT_EQ(TAppCodeHelper::toUserend(32, "нет"), "нет");
  EXPECT_EQ(TAppCodeHelper::toInteger(333), 333);
}

TEST(AppCodes, WorkstationListsAndRightMask) {
  const auto sorted = TAppCodeHelper::getArmsWithSomeDevices(true);
  EXPECT_EQ(std::vector<TAppCode>(sorted.begin(), sorted.end()),
            (std::vector<TAppCode>{1, 4, 8, 20, 24, 25}));
  const auto listed = TAppCodeHelper::getArmsWithSomeDevices(false);
  EXPECT_EQ(std::vector<TAppCode>(listed.begin(), listed.end()),
            (std::vector<TAppCode>{1, 8, 20, 4, 24, 25}));
  const auto custom = TAppCodeHelper::getArmsWithCustomProfile();
  EXPECT_EQ(std::vector<TAppCode>(custom.begin(), custom.end()), (std::vector<TAppCode>{4, 25}));
  const auto noRights = TAppCodeHelper::getAppNotHavingRight();
  EXPECT_EQ(std::vector<TAppCode>(noRights.begin(), noRights.end()),
            (std::vector<TAppCode>{11, 6, 7, 9, 3, 2}));

  for (std::uint32_t code = 0; code <= 400; ++code) {
    std::int32_t expected = 0;
    if (code == 4 || code == 24 || code == 25) expected = 2;
    if (code == 1 || code == 8 || code == 20) expected = 6;
    EXPECT_EQ(TAppCodeHelper::GetMaskRightWithSomeDevices(static_cast<TAppCode>(code)), expected)
        << code;
  }
}

}  // namespace
}  // namespace qardoa::krn
