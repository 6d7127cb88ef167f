#include "kernel/types/user_roles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"

namespace qardoa::krn {
namespace {

TSetBitMaskRoleUser Roles(std::initializer_list<TBitMaskRoleUser> Values) {
  TSetBitMaskRoleUser set;
  for (const TBitMaskRoleUser v : Values) set.Include(v);
  return set;
}

TEST(UserRoles, TextsAndKeys) {
  EXPECT_EQ(TBitMaskRoleUserHelper::toString(1), "Пульт");
  EXPECT_EQ(TBitMaskRoleUserHelper::GetName(2), "Gz");
  EXPECT_EQ(TBitMaskRoleUserHelper::toString(16), "Реагирование");
  EXPECT_EQ(TBitMaskRoleUserHelper::GetName(16), "Reactions");
  EXPECT_EQ(TBitMaskRoleUserHelper::toString(3), "");
  EXPECT_EQ(TBitMaskRoleUserHelper::GetName(32), "");
  EXPECT_EQ(TBitMaskDeviceUserHelper::toString(2), "Обсл. орг.");
  EXPECT_EQ(TBitMaskDeviceUserHelper::GetName(4), "assignedByGZ");
  EXPECT_EQ(TBitMaskDeviceUserHelper::toString(8), "");
}

TEST(UserRoles, SetFromMask) {
  using H = TSetBitMaskRoleUserHelper;
  EXPECT_EQ(H::GetSetTypeUsersByInt(7), Roles({1, 2, 4}));
  EXPECT_EQ(H::GetSetTypeUsersByInt(7).Bits, 0x16u);  // member v at bit v
  EXPECT_TRUE(H::GetSetTypeUsersByInt(0).empty());
  EXPECT_EQ(H::GetSetTypeUsersByInt(31), Roles({1, 2, 4, 8, 16}));
  EXPECT_EQ(H::GetSetTypeUsersByInt(0x7FFE0 | 16), Roles({16}));
  EXPECT_EQ(H::GetSetTypeUsersByInt(-1), Roles({1, 2, 4, 8, 16}));

  using D = TSetBitMaskDeviceUserHelper;
  EXPECT_TRUE(D::GetSetTypeUsersByInt(8).empty());
  EXPECT_EQ(D::GetSetTypeUsersByInt(7).Bits, 0x16u);
  EXPECT_EQ(D::GetSetTypeUsersByInt(5).Bits, 0x12u);
}

TEST(UserRoles, SetTexts) {
  EXPECT_EQ(TSetBitMaskRoleUserHelper::toString(Roles({})), "");
  EXPECT_EQ(TSetBitMaskRoleUserHelper::toString(Roles({16, 1})), "Пульт, Реагирование");
  EXPECT_EQ(TSetBitMaskRoleUserHelper::toString(Roles({3, 32})), "");
  TSetBitMaskDeviceUser devices;
  devices.Include(4);
  devices.Include(1);
  EXPECT_EQ(TSetBitMaskDeviceUserHelper::toString(devices), "Мониторинг, Экипаж");
}

TEST(UserRoles, IteratorsWalkTheValuesOnce) {
  TItteratorBitMask roles;
  roles.Init();
  std::vector<int> seen;
  TBitMaskRoleUser value = 0;
  while (roles.Next(value)) seen.push_back(value);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 8, 16}));
  EXPECT_TRUE(roles.fIsEOF);
  EXPECT_FALSE(roles.Next(value));

  TItteratorBitMaskDeviceUser devices;
  devices.Init();
  seen.clear();
  while (devices.Next(value)) seen.push_back(value);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 4}));
}

TEST(UserRoles, SteppingAnUninitialisedIteratorRaises) {
  TItteratorBitMask roles;
  TBitMaskRoleUser value = 0;
  try {
    roles.Next(value);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "not init TItteratorBitMask");
  }
  TItteratorBitMaskDeviceUser devices;
  try {
    devices.Next(value);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "not init TItteratorBitMaskDeviceUser");
  }
}

}  // namespace
}  // namespace qardoa::krn
