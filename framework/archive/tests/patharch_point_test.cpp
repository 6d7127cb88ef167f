#include "framework/archive/patharch_point.h"

#include <gtest/gtest.h>

#include <array>

namespace qardoa {
namespace {

TObjParamsExt Param(std::int32_t Update, std::int32_t Type, std::int64_t Value,
                    TDateTime Event = 45000.25) {
  TObjParamsExt param;
  param.Id_Update = Update;
  param.Dt_Event = Event;
  param.Par_Type = Type;
  param.Par_Value = Value;
  return param;
}

TEST(PatharchPointTest, CollectsOnePointPerUpdate) {
  const TObjParamsExtArr params = {
      Param(10, 4, 55750000),
      Param(10, 5, 37620000),
      Param(10, 9, 1),
      Param(10, 16, 123456),
      Param(10, 17, 2500),
      Param(10, 19, 7),
      Param(10, 21, 8),
      Param(10, 22, 9),
      Param(10, 46, 10),
      Param(10, 112, 11),
      Param(10, 99, 12),
      Param(11, 4, 1000000, 45000.5),
      Param(11, 5, 1000000, 45000.5),
  };
  TPatharchPoint point;
  std::int32_t index = 0;
  ASSERT_TRUE(FindNextArchPath(point, params, index, 1, -1));
  EXPECT_EQ(index, 11);
  EXPECT_EQ(point.id, 10);
  EXPECT_DOUBLE_EQ(point.dt, 45000.25);
  EXPECT_TRUE(point.valid);
  EXPECT_DOUBLE_EQ(point.Lat, 55.75);
  EXPECT_DOUBLE_EQ(point.Lon, 37.62);
  EXPECT_DOUBLE_EQ(point.Dir, 123.456);
  EXPECT_EQ(point.Speed, 2);  // 2.5 rounds to the even neighbour
  EXPECT_EQ(point.States, 7);
  EXPECT_EQ(point.TK, 8);
  EXPECT_EQ(point.Path, 9);
  EXPECT_EQ(point.BKInputStates, 10);
  EXPECT_EQ(point.BKMode, 11);
  // The next update lies at latitude 1.0: it fails the coordinate test, and the records end.
  EXPECT_FALSE(FindNextArchPath(point, params, index, 0, -1));
  EXPECT_EQ(point.id, 0);
  EXPECT_EQ(index, 13);
}

TEST(PatharchPointTest, Filters) {
  TPatharchPoint point;
  point.Lat = 55.75;
  point.Lon = 1.5;
  EXPECT_FALSE(PatharchPointPasses(point, 0));
  point.Lon = 37.62;
  EXPECT_TRUE(PatharchPointPasses(point, 0));
  EXPECT_FALSE(PatharchPointPasses(point, 1));  // not valid
  point.valid = true;
  EXPECT_TRUE(PatharchPointPasses(point, 1));
  EXPECT_TRUE(PatharchPointPasses(point, 1 | 4));
  EXPECT_FALSE(PatharchPointPasses(point, 2));
  EXPECT_FALSE(PatharchPointPasses(point, 8));
  point.Lat = 0;
  EXPECT_FALSE(PatharchPointPasses(point, 1));
  EXPECT_TRUE(PatharchPointPasses(point, 3));
}

TEST(PatharchPointTest, DefaultFilterRejectsAPointWestOfTwoDegrees) {
  const TObjParamsExtArr params = {Param(5, 4, 55750000), Param(5, 5, 1500000)};
  TPatharchPoint point;
  std::int32_t index = 0;
  EXPECT_FALSE(FindNextArchPath(point, params, index, 0, -1));
  EXPECT_EQ(point.id, 0);
}

TEST(PatharchPointTest, CountLimitsTheRecordsAndSpeedRounding) {
  const TObjParamsExtArr params = {Param(1, 4, 3000000), Param(1, 5, 3000000), Param(1, 17, 3500),
                                   Param(1, 17, 3501)};
  TPatharchPoint point;
  std::int32_t index = 0;
  ASSERT_TRUE(FindNextArchPath(point, params, index, 0, 3));
  EXPECT_EQ(point.Speed, 4);  // 3.5 to the even neighbour
  EXPECT_EQ(index, 3);
  index = 0;
  ASSERT_TRUE(FindNextArchPath(point, params, index, 0, 100));  // a count past the end is held
  EXPECT_EQ(index, 4);
}

TEST(PatharchPointTest, PackedFormOf81Bytes) {
  TPatharchPoint point;
  point.id = 0x01020304;
  point.dt = 45000.5;
  point.valid = true;
  point.Lat = 55.75;
  point.Lon = 37.62;
  point.Dir = 90;
  point.Speed = -5;
  point.Path = 1;
  point.BKMode = 2;
  point.BKInputStates = 3;
  point.States = 4;
  point.TK = 0x1122334455667788;
  std::array<std::uint8_t, PatharchPointSize> bytes{};
  WritePatharchPoint(point, bytes);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[12], 1);
  EXPECT_EQ(bytes[37], 0xFB);
  EXPECT_EQ(bytes[73], 0x88);
  EXPECT_EQ(bytes[80], 0x11);
  EXPECT_EQ(ReadPatharchPoint(bytes), point);
}

}  // namespace
}  // namespace qardoa
