#include "kernel/types/device_params.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(DeviceParams, Texts) {
  using H = THelperTypeObjROM;
  EXPECT_EQ(H::toString(300), "Баланс SIM2");
  EXPECT_EQ(H::toString(300, true), "<300>Баланс SIM2");
  EXPECT_EQ(H::toString(299, true), "<299>");
  EXPECT_EQ(H::toString(299), "");
  EXPECT_EQ(H::toString(402), "Трелкс контролировать лимит баланса SIM2");
  EXPECT_EQ(H::toString(452), "Предел нормального заряда батареи");
  EXPECT_EQ(H::toString(-1, true), "<-1>");
}

TEST(DeviceParams, Classification) {
  using H = THelperTypeObjROM;
  struct TCase {
    std::int32_t Code;
    TTypeByObjROM Type;
    TTypeOPByObjROMBalance Op;
    std::int32_t Sim;
    bool Balance, Limit, UseLimit;
  };
  const std::vector<TCase> cases = {
      {250, torSim, tpbOP, 0, true, false, false},
      {251, torSim, tpbOP, 0, false, true, false},
      {252, torSim, tpbOP, 0, false, false, true},
      {301, torSim, tpbOP, 1, false, true, false},
      {350, torSim, tpbTrelx, 0, true, false, false},
      {402, torSim, tpbTrelx, 1, false, false, true},
      {450, torBatt, tpbUnknown, -1, false, false, false},
      {452, torBatt, tpbUnknown, -1, false, false, false},
      {253, torUnknown, tpbUnknown, -1, false, false, false},
      {0, torUnknown, tpbUnknown, -1, false, false, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(H::GetType(c.Code), c.Type) << c.Code;
    EXPECT_EQ(H::GetTypeOP(c.Code), c.Op) << c.Code;
    EXPECT_EQ(H::GetNumSim(c.Code), c.Sim) << c.Code;
    EXPECT_EQ(H::isBalance(c.Code), c.Balance) << c.Code;
    EXPECT_EQ(H::isLimitBalance(c.Code), c.Limit) << c.Code;
    EXPECT_EQ(H::isUseLimitBalance(c.Code), c.UseLimit) << c.Code;
  }
  EXPECT_TRUE(H::isBattery(450));
  EXPECT_TRUE(H::isLoLimitBattery(451));
  EXPECT_TRUE(H::isHiLimitBattery(452));
  EXPECT_FALSE(H::isBattery(451));
  EXPECT_EQ(H::getObjRomByInt(351), 351);
  EXPECT_EQ(H::getObjRomByInt(353), 0);
  EXPECT_EQ(H::getObjRomByInt(65536 + 250), 0);
}

}  // namespace
}  // namespace qardoa::krn
