// Start-up loads of the map regions with the car bindings, and of the route points.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/vehicles/map_objects.h"

namespace qardoa::krn {

namespace {

std::int32_t MapInt(const TKrnQuery& Q, const char* Name) {
  return static_cast<std::int32_t>(Q.FieldByName(Name).AsInt64());
}

void MapLog(bool WriteToKrnLog, const std::string& Text) {
  if (WriteToKrnLog) KrnLogInfo(Text);
}

// Points a car link that names a load position at the region loaded there.
void RewriteCarLink(TDM_44& Dm, std::int32_t Car, std::int32_t OldValue, std::int32_t RegionId) {
  if (!Dm.StartTransaction(Dm.X2)) return;
  Dm.Exec_SQL(Dm.X2, "delete from objects_links where Id_obj1 = " + std::to_string(Car) +
                         " and Id_obj2 = " + std::to_string(OldValue) + " and category = -27",
              true);
  Dm.Exec_SQL(Dm.X2, "insert into objects_links( id_obj1, id_obj2, category) values (" +
                         std::to_string(Car) + ", " + std::to_string(RegionId) + ", -27)",
              true);
  Dm.CommitTransaction(Dm.X2);
}

}  // namespace

bool TDM_44::xKrnFillInCarRegions(const std::string&, bool WriteToKrnLog) {
  MapLog(WriteToKrnLog, "KrnMapObjs");
  MapLog(WriteToKrnLog, "  Размер одной записи равен " + std::to_string(sizeof(TRegionPath)) + " b");
  TKrnMapObjs* maps = KrnMapObjs.load();
  if (maps == nullptr || !StartTransaction(xROQuery)) {
    KrnLogInfo("  Не смогли стартовать транзакцию. Выход. Кэш mapObjects не заполнен.");
    return false;
  }
  bool done = false;
  try {
    KrnMapNextRegionId.store(0);
    maps->ClearMapObjects();
    MapLog(WriteToKrnLog, "  Выбираем записи из БД...");
    Exec_Query(xROQuery, "select * from map_objects order by id", false, false);
    std::vector<std::int32_t> loaded;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const TKrnQuery& q = xROQuery;
      TRegionPath r;
      r.id = MapInt(q, "ID");
      if (r.id < 0) continue;
      r.Name = q.FieldByName("NAME").AsString();
      r.color = MapInt(q, "COLOR");
      r.pallette = MapInt(q, "PALLETTE");
      r.flags = q.FieldByName("FLAGS").AsInt64();
      r.Dist = MapInt(q, "DIST");
      r.group = MapInt(q, "GROUP_ID");
      r.param1 = MapInt(q, "PARAM1");
      r.param2 = MapInt(q, "PARAM2");
      r.Path = MapPointsFromBytes(q.FieldByName("DATA").AsBytes());
      if (r.id >= KrnMapNextRegionId.load() - 5) KrnMapNextRegionId.store(r.id + 5);
      maps->AddMapObject(r);
      loaded.push_back(r.id);
    }
    char added[64];
    std::snprintf(added, sizeof added, " Добавлено записей - %d.", maps->GetCount());
    MapLog(WriteToKrnLog, added);
    MapLog(WriteToKrnLog, " Выполняем привязку объектов карты.");
    Exec_Query(xROQuery, "select * from objects_links where category = -27", false, false);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const std::int32_t car = MapInt(xROQuery, "ID_OBJ1");
      const std::int32_t region = MapInt(xROQuery, "ID_OBJ2");
      if (car < 0 || region < 0) continue;
      if (maps->JoinCarMapObj(car, region, true) != 0) continue;
      if (static_cast<std::size_t>(region) >= loaded.size()) continue;
      const std::int32_t byPosition = loaded[static_cast<std::size_t>(region)];
      if (maps->JoinCarMapObj(car, byPosition, true) == 1) RewriteCarLink(*this, car, region, byPosition);
    }
    MapLog(WriteToKrnLog, " Закончили выполнение привязки объектов карты.");
    done = true;
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xKrnFillInCarRegions", E.what());
  }
  CommitTransaction(xROQuery);
  return done;
}

bool TDM_44::xKrnFillInWayPoints(const std::string&, bool WriteToKrnLog) {
  MapLog(WriteToKrnLog, "Map_waypoints");
  MapLog(WriteToKrnLog, "  Размер одной записи равен " + std::to_string(sizeof(TWayPoint)) + " b");
  TKrnMapObjs* maps = KrnMapObjs.load();
  if (maps == nullptr || !StartTransaction(xROQuery)) {
    KrnLogInfo("  Не смогли стартовать транзакцию. Выход. Кэш map_waypoints не заполнен.");
    return false;
  }
  bool done = false;
  try {
    MapLog(WriteToKrnLog, "  Выбираем записи из БД...");
    Exec_Query(xROQuery, "select * from map_waypoints order by ID_POINT", false, false);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const TKrnQuery& q = xROQuery;
      TWayPoint w;
      w.id = MapInt(q, "ID_POINT");
      w.Region_Id = MapInt(q, "ID_MAPOBJECT");
      w.Point_Number = MapInt(q, "POINT_NUMBER");
      w.StartTime = q.FieldByName("START_TIME").AsDouble();
      w.EndTime = q.FieldByName("END_TIME").AsDouble();
      w.Dist = MapInt(q, "DIST_RADIUS");
      w.DeltaTime = MapInt(q, "DELTA_TIME");
      w.param1 = MapInt(q, "PARAM1");
      w.param2 = MapInt(q, "PARAM2");
      w.Name = q.FieldByName("NAME").AsString();
      maps->AddWayPoint(w.Region_Id, w);
    }
    char added[64];
    std::snprintf(added, sizeof added, " Добавлено записей - %d.", maps->GetWPCount());
    MapLog(WriteToKrnLog, added);
    done = true;
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xKrnFillInWayPoints", E.what());
  }
  CommitTransaction(xROQuery);
  return done;
}

}  // namespace qardoa::krn
