#include <gtest/gtest.h>

#include "kernel/globals/device_versions.h"

namespace qardoa::krn {
namespace {

TEST(VersionChecks, TextAndEmptiness) {
  TVersion v;
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(v.ToString(), "");
  v.Init(3, 8, 0);
  EXPECT_FALSE(v.IsEmpty());
  EXPECT_EQ(v.ToString(), "3.8");
  v.Init(2, 5, 17);
  EXPECT_EQ(v.ToString(), "2.5(17)");
  v.Init(0, 0, 4);
  EXPECT_EQ(v.ToString(), "0.0(4)");
}

TEST(VersionChecks, Order) {
  const TVersion v{2, 5, 17};
  EXPECT_TRUE(v.IsNotAbove(2, 5, 17));
  EXPECT_TRUE(v.IsNotAbove(2, 5, 18));
  EXPECT_TRUE(v.IsNotAbove(2, 6, 0));
  EXPECT_TRUE(v.IsNotAbove(3, 0, 0));
  EXPECT_FALSE(v.IsNotAbove(2, 5, 16));
  EXPECT_FALSE(v.IsNotAbove(2, 4, 99));
  EXPECT_FALSE(v.IsNotAbove(1, 9, 99));
  TDeviceVersionInfo info;
  info.major = 2;
  info.minor = 5;
  info.rel = 16;
  EXPECT_FALSE(v.IsNotAboveDevice(info));
  info.rel = 17;
  EXPECT_TRUE(v.IsNotAboveDevice(info));
}

TEST(VersionChecks, DeviceTextAgainstRequired) {
  const TVersion required{1, 2, 3};
  EXPECT_TRUE(HDeviceVersionInfo::Check(required, "Прошивка V1.2.3"));
  EXPECT_TRUE(HDeviceVersionInfo::Check(required, "V1.3.0"));
  EXPECT_TRUE(HDeviceVersionInfo::Check(required, "V2.0."));
  EXPECT_FALSE(HDeviceVersionInfo::Check(required, "V1.2.2"));
  EXPECT_FALSE(HDeviceVersionInfo::Check(required, "1.2.3"));  // no 'V'
  EXPECT_TRUE(HDeviceVersionInfo::Check(TVersion{}, "no version"));
}

}  // namespace
}  // namespace qardoa::krn
