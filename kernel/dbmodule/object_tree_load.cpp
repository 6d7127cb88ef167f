// The start-up load of the object tree: the objects with their states, property documents,
// device memory values and last positions, then the dictionary rows of LABELS that the
// kernel keeps as tree nodes.
#include <algorithm>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/load_stopwatch.h"
#include "kernel/dbmodule/object_row.h"
#include "kernel/dbops/label_operations.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/obj_params_store.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/small_helpers.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

// Firebird 3 takes at most 1,500 values in one IN list.
constexpr std::size_t kParIdChunk = 1500;

const char* const kObjectRowsSql =
    "select objects.*, objects_states.*, objects_properties.data from (objects left outer join "
    "objects_properties on (objects_properties.id = objects.id)) left outer join objects_states on "
    "(objects_states.id = objects.id) order by objects.id";

const char* const kLabelNodesSql =
    "select Id, ParId, NCNType, Number, NCN, IsActive, Label from labels where ncntype in "
    "(260,261,262,263,280,289,281,245,273,286,279,276,272,283,284,285,287,282,269,360,278,297,400) "
    "order by id";

const char* const kLastPositionSql =
    "select first(1) CARID,DATE_TIME,TKSTATE,MSG_NUMBER,MSG_TEXT,LATITUDE,LONGITUDE,VALIDITY,SATCOUNT,"
    "HDOP,HEIGHT,METRIC_SYSTEM,DT_MES_SEND,DT_CAR,CAR_HEADING,SPEED,TRAVERSED_PATH,STATES from gpsdata "
    "where carid=:CARID order by date_time desc";

bool IsStateResetKind(std::int32_t Type) {
  switch (Type) {
    case 136: case 137: case 138: case 152: case 154: case 155: case 156: case 159: case 164:
    case 168: case 170: case 171: case 175: case 176: case 177: case 178: case 179: case 180:
    case 184: case 190: case 203: case 209: case 221:
      return true;
    default:
      return false;
  }
}

// What the object load does with the property document of a node of this kind.
enum class TDocHandling { None, Apply, ResetStateAndApply, ApplyWithPosition };

TDocHandling DocHandlingOf(std::int32_t Type, std::int16_t Subtype) {
  if (IsStateResetKind(Type)) return TDocHandling::ResetStateAndApply;
  if (Type == 157 || Type == 185) return TDocHandling::Apply;
  if (Type == 162) return IsLoopWithDocument(Subtype) ? TDocHandling::Apply : TDocHandling::None;
  if (Type == 182) return Subtype == 1 ? TDocHandling::None : TDocHandling::Apply;
  if (Type == 169) return TDocHandling::ApplyWithPosition;
  return TDocHandling::None;
}

void FillObjectColumns(const TKrnQuery& q, TKrnConfigTreeNodeRec2& node) {
  ReadObjectRowColumns(q, node);
  node.IsDeleted = false;
  node.APB = 0;
}

// The last stored position of a tracker from its newest gpsdata row; zero values and "M"
// without one.
void FillLastPosition(const TKrnQuery& q, TDATAMPOMessage& d) {
  d.metric_system = 'M';
  if (q.Eof()) return;
  d.dt = q.FieldByName("DATE_TIME").AsDateTime();
  d.TK = ObjectRowInt(q, "TKSTATE");
  d.MSG_Number = static_cast<std::uint8_t>(ObjectRowInt(q, "MSG_NUMBER"));
  d.SetMSG_Text(q.FieldByName("MSG_TEXT").AsString());
  d.Latitude = ObjectRowInt(q, "LATITUDE") / 1000000.0;
  d.Longitude = ObjectRowInt(q, "LONGITUDE") / 1000000.0;
  d.validity = static_cast<std::uint8_t>(ObjectRowInt(q, "VALIDITY"));
  d.SatCount = static_cast<std::uint8_t>(ObjectRowInt(q, "SATCOUNT"));
  d.HDOP = ObjectRowInt(q, "HDOP") / 1000.0;
  d.Height = ObjectRowInt(q, "HEIGHT") / 1000.0;
  const std::string metric = q.FieldByName("METRIC_SYSTEM").AsString();
  if (!metric.empty()) d.metric_system = static_cast<char>(StrToBytesKrn(metric, 1));
  d.DT_LatLon = ObjectRowInt(q, "DT_MES_SEND");
  d.DT_MTU = ObjectRowInt(q, "DT_CAR");
  d.heading = ObjectRowInt(q, "CAR_HEADING") / 1000.0;
  d.speed = ObjectRowInt(q, "SPEED") / 1000.0;
  d.traversed_path = ObjectRowInt(q, "TRAVERSED_PATH") / 1000.0;
  d.STATES = static_cast<std::int32_t>(ObjectRowInt(q, "STATES"));
}

std::string JoinIds(const Tabc& Ids, std::size_t From, std::size_t To) {
  std::string list;
  for (std::size_t i = From; i < To; ++i) {
    if (!list.empty()) list += ',';
    list += std::to_string(Ids[i]);
  }
  return list;
}

// The last position of a tracker: from the parameter store when the kernel keeps one,
// else from its newest gpsdata row. False when the second query cannot start.
bool LoadLastPosition(TDM_44& Dm, TKrnConfigTreeNodeRec2& Node) {
  if (ObjParamsStoreKept.load()) {
    if (ObjParamsStoreInFiles.load()) {
      xGetLastObjParamsFromFiles(Dm, -1, Node, true);
    } else {
      xGetLastObjParamsFromDB(Dm, -1, Node, true);
    }
    return true;
  }
  if (!Dm.StartTransaction(Dm.xROQuery2)) return false;
  // The tracker id is typed in by operators: bound, never quoted into the text.
  Dm.xROQuery2.SetSQL(kLastPositionSql);
  Dm.xROQuery2.SetParam("CARID", TFbValue(Node.ObjInfo.GPSDATA.GPSID.GetValue()));
  Dm.xROQuery2.Run(true);
  FillLastPosition(Dm.xROQuery2, Node.ObjInfo.GPSDATA);
  Dm.CommitTransaction(Dm.xROQuery2);
  return true;
}

// The stored device memory values of a cached device that keeps them.
void LoadRomValues(TDM_44& Dm, TkrnObjCh& Cache, const TKrnConfigTreeNodeRec2& Node) {
  if (!IsDevWithInfoRequest(Node.objType, Node.ObjSubtype)) return;
  if (!Dm.StartTransaction(Dm.xROQuery2)) return;
  Dm.Exec_Query(Dm.xROQuery2, "select * from OBJECTS_ROM where ID_OBJECT = " + std::to_string(Node.id), true, true);
  for (; !Dm.xROQuery2.Eof(); Dm.xROQuery2.Next()) {
    const auto field = static_cast<std::uint16_t>(ObjectRowInt(Dm.xROQuery2, "ID_FIELD"));
    const std::string data = Dm.xROQuery2.FieldByName("DATA").AsString();
    const TDateTime dt = Dm.xROQuery2.FieldByName("DT").AsDateTime();
    const auto offset = static_cast<std::int16_t>(ObjectRowInt(Dm.xROQuery2, "DT_OFFSET"));
    std::int32_t value = 0;
    if (dt > 0 && TryStrToInt32(data, value)) Cache.SetObjectRomField(Node.id, field, value, offset, dt);
  }
  Dm.CommitTransaction(Dm.xROQuery2);
}

// The loops of 411 devices read their documents once all devices are cached.
void SecondPropertyPass(TDM_44& Dm, TkrnObjCh& Cache, const std::string& PreviosFunction) {
  const Tabc devices = Cache.Get_ObjectsIdsByTypeSubType(157, 411, Dm.fOwnerThreadName);
  const std::string caller = PreviosFunction + "xKrnFillInMemObjects3";
  for (std::size_t from = 0; from < devices.size(); from += kParIdChunk) {
    const std::size_t to = std::min(devices.size(), from + kParIdChunk);
    Dm.Exec_Query(Dm.xROQuery,
                  "select objects.id, objects_properties.data from (objects left outer join objects_properties on "
                  "(objects_properties.id = objects.id)) where (objects.NCNType = 162) AND (objects.parid in (" +
                      JoinIds(devices, from, to) + "))order by objects.id",
                  true, true);
    TKrnConfigTreeNodeRec2 loop;
    for (; !Dm.xROQuery.Eof(); Dm.xROQuery.Next()) {
      if (!Cache.Get_ObjectById2(ObjectRowInt(Dm.xROQuery, "ID"), &loop, Dm.fOwnerThreadName)) continue;
      Dm.xGetObjectExtInfo(Dm.xROQuery.FieldByName("DATA").AsString(), loop, caller, false);
      Cache.AddObject(loop, Dm.fOwnerThreadName);
    }
  }
}

}  // namespace

std::int32_t ObjectRowInt(const TKrnQuery& Q, const char* Name) {
  const TFbField f = Q.FieldByName(Name);
  return f.IsNull() ? 0 : f.AsInteger();
}

void ReadObjectRowColumns(const TKrnQuery& q, TKrnConfigTreeNodeRec2& node) {
  node.parID = ObjectRowInt(q, "PARID");
  node.objType = ObjectRowInt(q, "NCNTYPE");
  node.ObjSubtype = static_cast<std::int16_t>(ObjectRowInt(q, "NUMBER"));
  node.LA = ObjectRowInt(q, "NCN");
  node.isActive = static_cast<std::int16_t>(ObjectRowInt(q, "ISACTIVE"));
  node.SetLABEL_(q.FieldByName("LABEL").AsString());
  node.State = ObjectRowInt(q, "STATE");
  node.state_ex = ObjectRowInt(q, "STATE_EX");
  node.state_hw = static_cast<std::int16_t>(ObjectRowInt(q, "STATE_HW"));
  node.statechanged = q.FieldByName("STATECHANGED").AsDateTime();
  node.state_hwchanged = q.FieldByName("STATE_HWCHANGED").AsDateTime();
  node.cust_id = ObjectRowInt(q, "CUST_ID");
  node.ZONE_ID = ObjectRowInt(q, "ZONE_ID");
}

bool IsLoopWithDocument(std::int16_t Subtype) {
  switch (Subtype) {
    case 4: case 11: case 16: case 17: case 20: case 22: case 23:
      return true;
    default:
      return false;
  }
}

bool TDM_44::xKrnFillInMemObjects3(const std::string& PreviosFunction) {
  KrnLogInfo("OBJECTS");
  KrnLogInfo("  Создаем кэш объектов");
  KrnLogInfo(std::to_string(sizeof(TKrnConfigTreeNodeRec2)) + " b");
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  cache->ClearAll();
  fObjectsLoaded = false;
  if (!StartTransaction(xROQuery)) return false;
  TKrnConfigTreeNodeRec2 node;
  const std::string caller = PreviosFunction + "xKrnFillInMemObjects3";
  TLoadStopwatch<7> watch(FEnableStopWatch, "Общее время заполнения кэша объектов - %s");
  std::int32_t total = 0;
  try {
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery, kObjectRowsSql, true, true);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем кэш объектов из Objects* ...");
    watch.Mark(0);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      node = TKrnConfigTreeNodeRec2{};
      node.id = ObjectRowInt(xROQuery, "ID");
      if (node.id > 0) {
        FillObjectColumns(xROQuery, node);
        const TDocHandling handling = DocHandlingOf(node.objType, node.ObjSubtype);
        if (handling == TDocHandling::ResetStateAndApply) node.State = 0;
        if (handling != TDocHandling::None)
          xGetObjectExtInfo(xROQuery.FieldByName("DATA").AsString(), node, caller, true);
        if (handling == TDocHandling::ApplyWithPosition && !LoadLastPosition(*this, node)) {
          CommitTransaction(xROQuery);
          return false;
        }
        if (IsDevWithInfoRequest(node.objType, node.ObjSubtype)) node.ObjInfo.GPSSensorSettings = {};
      }
      watch.Mark(1);
      if (cache->AddObject(node, fOwnerThreadName)) {
        ++total;
        // The memory values go into the stored node, whose layout the cache writes them in.
        LoadRomValues(*this, *cache, node);
      }
      watch.Mark(2);
    }
    watch.Mark(3);
    const std::int32_t objects = total;
    SecondPropertyPass(*this, *cache, PreviosFunction);
    KrnLogInfo("  Кэш выборок из Objects_Properties - добавлено записей: " + std::to_string(cache->propex_GetCount()));
    KrnLogInfo("  Кэш объектов из Objects* пополнен на: " + std::to_string(objects));
    KrnLogInfo("  Справка по кэшу объектов...");
    KrnLogInfo(cache->GetObjCacheBounds());
    KrnLogInfo("  Заполняем кэш объектов из Labels* ...");

    node = TKrnConfigTreeNodeRec2{};
    Exec_Query(xROQuery, kLabelNodesSql, true, true);
    watch.Mark(4);
    TKrnCacheReactexec* executors = KrnCacheReactexec();
    std::int32_t labels = 0;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      node = TKrnConfigTreeNodeRec2{};
      node.id = ObjectRowInt(xROQuery, "ID");
      if (node.id > 0 || node.id == -112) {
        node.parID = ObjectRowInt(xROQuery, "PARID");
        node.objType = ObjectRowInt(xROQuery, "NCNTYPE");
        node.ObjSubtype = static_cast<std::int16_t>(ObjectRowInt(xROQuery, "NUMBER"));
        node.LA = ObjectRowInt(xROQuery, "NCN");
        node.isActive = static_cast<std::int16_t>(ObjectRowInt(xROQuery, "ISACTIVE"));
        node.SetLABEL_(xROQuery.FieldByName("LABEL").AsString().substr(0, 70));
        node.cust_id = -1;
        node.ZONE_ID = -1;
        node.IsDeleted = false;
        if (executors != nullptr && (node.objType == 360 || node.objType == 280))
          executors->Add(static_cast<std::uint16_t>(node.objType), node.id, node.isActive, node.GetLABEL_());
      }
      watch.Mark(5);
      if (cache->AddObject(node, fOwnerThreadName)) {
        ++labels;
        ++total;
      }
      watch.Mark(6);
    }
    if (executors != nullptr) {
      Exec_Query(xROQuery, "select OBJ_ID, POSTATE from GZCUST", true, true);
      for (; !xROQuery.Eof(); xROQuery.Next())
        executors->UpdateState(ObjectRowInt(xROQuery, "OBJ_ID"), xROQuery.FieldByName("POSTATE").AsString());
    }
    KrnLogInfo("  Кэш объектов из Labels* пополнен на: " + std::to_string(labels));
    KrnLogInfo("  Кэш объектов заполнен. Количество добавленных объектов в кэш: " + std::to_string(total));
    KrnLogInfo("  Справка по кэшу объектов...");
    KrnLogInfo(cache->GetObjCacheBounds());
    watch.Report();

    const Tabc vehicles = cache->Get_ObjectsIdsByType(169, fOwnerThreadName);
    for (const std::int32_t id : vehicles) {
      const PKrnConfigTreeNodeRec2 vehicle = cache->Get_ObjectById(id, fOwnerThreadName);
      const PKrnConfigTreeNodeRec2 base = cache->Get_ForerunnerByType(id, 168, fOwnerThreadName);
      if (vehicle != nullptr && base != nullptr)
        vehicle->ObjInfo.GPSDATA.IdxLast = base->ObjInfo.GPSBASESettings.comport;
    }
    cache->RaiseVersion();
    fObjectsLoaded = true;
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") TDM_44.xKrnFillInMemObjects3(" + std::to_string(node.id) + ")  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  CommitTransaction(xROQuery2);
  return total > 0;
}

}  // namespace qardoa::krn
