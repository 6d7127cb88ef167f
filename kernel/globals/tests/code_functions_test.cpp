#include "kernel/globals/code_functions.h"

#include <gtest/gtest.h>

#include <vector>

namespace qardoa::krn {
namespace {

TEST(CodeFunctions, RightCategories) {
  EXPECT_EQ(THelperCatRightWardex::getByInt(2), 2);
  EXPECT_EQ(THelperCatRightWardex::getByInt(0), 255);
  EXPECT_EQ(THelperCatRightWardex::GetByName("Указать вручную"), 3);
  EXPECT_EQ(THelperCatRightWardex::GetByName("шрифт"), 255);
  EXPECT_EQ(THelperCatRightWardex::toString(1), "Действия для тревог");
  EXPECT_EQ(THelperCatRightWardex::toString(4), "");
}

TEST(CodeFunctions, HistoryFilterBits) {
  EXPECT_FALSE(IsCodeInFlagMask(287, 0));
  EXPECT_TRUE(IsCodeInFlagMask(287, 1));
  EXPECT_TRUE(IsCodeInFlagMask(358, 1 << 11));
  EXPECT_FALSE(IsCodeInFlagMask(358, 1 << 10));
  EXPECT_TRUE(IsCodeInFlagMask(99, 1 << 10));
  EXPECT_FALSE(IsCodeInFlagMask(100, -1));
}

TEST(CodeFunctions, ModuleFlags) {
  struct Case {
    std::int32_t Type;
    bool Flag;
    std::int32_t Flags;
  };
  for (const Case& c : std::vector<Case>{{709, false, 1}, {710, false, 1}, {709, true, 3},
                                         {718, false, 31}, {700, true, 15}, {706, false, 15},
                                         {701, false, 3}}) {
    EXPECT_EQ(ModuleFlagsForType(c.Type, c.Flag), c.Flags) << c.Type;
  }
}

TEST(CodeFunctions, SpecialPinOnlyWhenConfigured) {
  SetKrnSpecialPin(std::nullopt);
  EXPECT_FALSE(IsSpecialPin(0));
  EXPECT_FALSE(IsSpecialPin(-1));
  EXPECT_FALSE(IsSpecialPin(1234567));
  SetKrnSpecialPin(1234567);
  EXPECT_TRUE(IsSpecialPin(1234567));
  EXPECT_FALSE(IsSpecialPin(1234568));
  SetKrnSpecialPin(-5);
  EXPECT_FALSE(IsSpecialPin(-5));
  SetKrnSpecialPin(std::nullopt);
}

}  // namespace
}  // namespace qardoa::krn
