#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/vehicles/map_objects.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

class MapRegionLoads : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnMapObjs();
    fDm = Module();
  }
  void TearDown() override {
    fDm.reset();
    FreeKrnMapObjs();
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  void Region(std::int32_t Id, std::size_t DataBytes) {
    Exec("insert into map_objects (ID, NAME, FLAGS, DATA) values (" + std::to_string(Id) + ", 'Маршрут " +
         std::to_string(Id) + "', 2, x'" + std::string(DataBytes * 2, '1') + "')");
  }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(MapRegionLoads, OutlinesHoldWholePointsAndTheNextIdEndsFiveAbove) {
  Region(3, 40);
  Region(10, 41);
  Region(-2, 16);
  EXPECT_TRUE(fDm->xKrnFillInCarRegions("SetDBConnection", true));
  TKrnMapObjs& maps = *KrnMapObjs.load();
  EXPECT_EQ(maps.GetCount(), 2);
  EXPECT_EQ(maps.GetMapObject(3)->Path.size(), 2u);
  EXPECT_EQ(maps.GetMapObject(10)->Path.size(), 2u);
  EXPECT_EQ(maps.GetMapObject(10)->Name, "Маршрут 10");
  EXPECT_EQ(maps.GetMapObject(10)->flags, 2);
  EXPECT_EQ(KrnMapNextRegionId.load(), 15);
  EXPECT_THAT(MainLogText("app"), HasSubstr(" Добавлено записей - 2."));
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST_F(MapRegionLoads, ALinkToALoadPositionIsBoundAndRewritten) {
  Region(3, 16);
  Region(10, 16);
  Exec("insert into objects_links (ID_OBJ1, ID_OBJ2, CATEGORY) values (500, 1, -27)");
  Exec("insert into objects_links (ID_OBJ1, ID_OBJ2, CATEGORY) values (501, 3, -27)");
  Exec("insert into objects_links (ID_OBJ1, ID_OBJ2, CATEGORY) values (502, 7, -27)");
  EXPECT_TRUE(fDm->xKrnFillInCarRegions("SetDBConnection", false));
  TKrnMapObjs& maps = *KrnMapObjs.load();
  EXPECT_EQ(maps.CarRegion(500), 10);
  EXPECT_EQ(maps.CarRegion(501), 3);
  EXPECT_EQ(maps.CarRegion(502), -1);
  EXPECT_EQ(Count("select count(*) from objects_links where ID_OBJ1 = 500 and ID_OBJ2 = 10 and CATEGORY = -27"), 1);
  EXPECT_EQ(Count("select count(*) from objects_links where ID_OBJ1 = 500 and ID_OBJ2 = 1"), 0);
  EXPECT_EQ(Count("select count(*) from objects_links where ID_OBJ1 = 502 and ID_OBJ2 = 7"), 1);
}

TEST_F(MapRegionLoads, RoutePointsJoinTheirRegions) {
  Region(10, 16);
  Exec("insert into map_waypoints (ID_POINT, ID_MAPOBJECT, POINT_NUMBER, START_TIME, END_TIME, DIST_RADIUS, "
       "DELTA_TIME, NAME) values (1, 10, 2, 0.25, 0.5, 300, 60, 'Склад')");
  Exec("insert into map_waypoints (ID_POINT, ID_MAPOBJECT, NAME) values (2, 99, 'Нигде')");
  ASSERT_TRUE(fDm->xKrnFillInCarRegions("SetDBConnection", true));
  EXPECT_TRUE(fDm->xKrnFillInWayPoints("SetDBConnection", true));
  TKrnMapObjs& maps = *KrnMapObjs.load();
  EXPECT_EQ(maps.GetWPCount(), 1);
  const TRegionPath region = *maps.GetMapObject(10);
  ASSERT_EQ(region.WayPoints.size(), 1u);
  EXPECT_EQ(region.WayPoints[0].Name, "Склад");
  EXPECT_EQ(region.WayPoints[0].Dist, 300);
  EXPECT_EQ(region.WayPoints[0].StartTime, 0.25);
}

}  // namespace
}  // namespace qardoa::krn
