#include <gtest/gtest.h>

#include "framework/archive/entity_cust.h"
#include "framework/archive/entity_device.h"
#include "framework/archive/entity_report.h"

namespace qardoa {
namespace {

TEST(EntityRecords, DeviceTypePair) {
  const TDeviceTS half = TDeviceTS::Create(5, 0);
  EXPECT_FALSE(half.IsValid());
  EXPECT_FALSE(half.Equals(5, 0));
  TDeviceTS full = TDeviceTS::Create(5, 2);
  EXPECT_TRUE(full.IsValid());
  EXPECT_TRUE(full.Equals(5, 2));
  EXPECT_FALSE(full.Equals(5, 3));
  full.Invalidate();
  EXPECT_FALSE(full.IsValid());
  EXPECT_FALSE(TDeviceTS::Empty().IsValid());
  EXPECT_TRUE(TDeviceTS::Equals(1, 0, 1, 0));
  struct Case {
    TDeviceTS a, b;
    int result;
  } cases[] = {{{1, 9}, {2, 0}, -1}, {{2, 3}, {2, 1}, 1}, {{2, 3}, {2, 3}, 0}, {{-1, 5}, {0, 0}, -1}};
  for (const auto& c : cases) EXPECT_EQ(TDeviceTS::CompareOrdinal(c.a, c.b), c.result);
}

TEST(EntityRecords, DeviceStateFlag) {
  struct Case {
    std::int32_t type, v46;
    std::int64_t v19;
    std::int32_t v112;
    bool force, result;
  } cases[] = {
      {99, 0, 0, 0, true, true},          {2, 0, 0x40000, 0, false, true},  {12, 0, 0x3FFFF, 0, false, false},
      {6, 1, 0, 0x200, false, true},      {18, 0, 0, 0x200, false, false},  {6, 1, 0, -1, false, false},
      {6, 0xFF, 0, -1, false, false},     {7, 1, 0x40000, 0x200, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DeviceStateFlag(c.type, c.v46, c.v19, c.v112, c.force), c.result) << c.type << " " << c.v112;
}

TEST(EntityRecords, CustomerKeyAndGuardParams) {
  struct Case {
    std::int32_t cust, zone;
    const char* text;
  } cases[] = {{15, -1, "15"}, {15, 2, "15.2"}, {-1, 2, ""}, {0, 0, "0.0"}};
  for (const auto& c : cases) EXPECT_EQ(CustNumToStr(c.cust, c.zone), c.text);

  const auto g = TInfoCustGuardParams::Create(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  EXPECT_EQ(g.fTimeCallWait, 1);
  EXPECT_EQ(g.fTzId, 6);
  EXPECT_EQ(g.fDeltaTime, 10);
  EXPECT_EQ(static_cast<int>(cnsEnabled), 3);
  const TOperReportRec r{};
  EXPECT_EQ(r.Param3, 0u);
}

}  // namespace
}  // namespace qardoa
