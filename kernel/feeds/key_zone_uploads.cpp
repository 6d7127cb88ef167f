#include "kernel/feeds/key_zone_uploads.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "kernel/channels/mixor_handler.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

TPredList PredList;

namespace {

constexpr std::int32_t kControllerType = 159;
constexpr std::int32_t kDeviceType164 = 164;
constexpr std::int32_t kTimeZoneType = 220;

// The moment holiday minutes count from: 3 January 2005, midnight.
TDateTime HolidayBase() { return EncodeDate(2005, 1, 3); }

TkrnObjCh& Objects() {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) throw std::runtime_error("no object cache");
  return *cache;
}

// Runs Fn; an exception is logged under Where and 0 answered.
template <class F>
std::int32_t Counted(std::string_view Where, F&& Fn) noexcept {
  return KrnGuarded(Where, std::int32_t{0}, std::forward<F>(Fn));
}

// The device of an object: the nearest type-164 node from the object up, else the
// nearest controller of subtype 7, then 10, then 14.
PKrnConfigTreeNodeRec2 DeviceOf(std::int32_t ObjId, const std::string& Label) {
  TkrnObjCh& c = Objects();
  if (PKrnConfigTreeNodeRec2 dev = c.Get_ForerunnerByType(ObjId, kDeviceType164, Label)) return dev;
  for (const std::int32_t sub : {7, 10, 14})
    if (PKrnConfigTreeNodeRec2 dev = c.Get_ForerunnerByTypeSubtype(ObjId, kControllerType, sub, Label)) return dev;
  return nullptr;
}

// Commands go to the Mixor thread only for a device of a Mixor channel while it runs.
TMixorMsgHandler* SendGate(PKrnConfigTreeNodeRec2 Device) {
  if (Device == nullptr || NodeLoad(Device->objType) != kControllerType) return nullptr;
  switch (NodeLoad(Device->ObjSubtype)) {
    case 8: case 9: case 10: case 12: case 13: case 14:
      return MixorMsgHandler.load();
    default:
      return nullptr;
  }
}

// Hands one command over when the gate lets it; the dates and extra value belong to 226.
void SendCmd(PKrnConfigTreeNodeRec2 Device, std::int32_t ObjectId, std::int32_t Code, std::int32_t Param1,
             std::int32_t Param2, const std::string& Text, TDateTime From = 0, TDateTime To = 0,
             std::int32_t Extra = 0) {
  TMixorMsgHandler* mixor = SendGate(Device);
  if (mixor == nullptr) return;
  const bool withParams = Code == kCmdWriteKeyWithParams;
  mixor->AddMixorCmd(Device->id, ObjectId, Code, Param1, Param2, Text, 0, withParams ? From : 0,
                     withParams ? To : 0, withParams ? Extra : 0);
}

// Step(device, controller, first child) for every active access controller of subtype 6
// or 15 whose first child has a device; the steps' counts are summed.
template <class F>
std::int32_t EachController(const std::string& Label, F&& Step) {
  TkrnObjCh& c = Objects();
  std::int32_t count = 0;
  for (const std::int32_t id : c.Get_ObjectsIdsByType(kControllerType, Label)) {
    const PKrnConfigTreeNodeRec2 ctrl = c.Get_ObjectById(id, Label);
    if (ctrl == nullptr) continue;
    const std::int16_t sub = NodeLoad(ctrl->ObjSubtype);
    if ((sub != 6 && sub != 15) || (NodeLoad(ctrl->isActive) & 0x01) == 0) continue;
    const PKrnConfigTreeNodeRec2 child = c.Get_FirstChild(id, Label);
    if (child == nullptr || child->id <= 0) continue;
    const PKrnConfigTreeNodeRec2 device = DeviceOf(child->id, Label);
    if (device == nullptr) continue;
    count += Step(device, id, child->id);
  }
  return count;
}

// The time-zone object of a number: the top-level type-220 node whose LA is the number.
// The tree's child index holds no top level, so the type index is walked.
std::int32_t TimeZoneObjectId(std::int32_t TzNumber, const std::string& Label) {
  TkrnObjCh& c = Objects();
  for (const std::int32_t id : c.Get_ObjectsIdsByType(kTimeZoneType, Label)) {
    const PKrnConfigTreeNodeRec2 node = c.Get_ObjectById(id, Label);
    if (node != nullptr && NodeLoad(node->parID) == 0 && NodeLoad(node->LA) == TzNumber) return id;
  }
  return -1;
}

std::string IntervalText(const TKrnTzRec& Rec, std::int32_t TzNumber) {
  const std::array<std::uint8_t, 12> bytes =
      ConvertIntervalToHex(static_cast<std::int16_t>(TzNumber), Rec.STHOUR, Rec.ENDHOUR, Rec.STMINUTE,
                           Rec.ENDMINUTE, Rec.WEEKDAYS, Rec.HOLIDAY1, Rec.HOLIDAY2);
  return std::string(bytes.begin(), bytes.end());
}

TDM_44& ModuleOf(TDM_44* DM) {
  if (DM == nullptr) throw std::runtime_error("no data module");
  return *DM;
}

bool PassTypeUploads(std::int32_t PassType) {
  if (PassType == SinglePassTypeId1.load()) return true;
  if (parLoadTemporaryKeys.load() && PassType == SinglePassTypeId2.load()) return true;
  return parLoadOneTimeKeys.load() && PassType == SinglePassTypeId3.load();
}

std::string Num(std::int32_t V) { return std::to_string(V); }

}  // namespace

std::string TCmdListRec::Param3() const {
  return std::string(reinterpret_cast<const char*>(fParam3.Bytes.data() + 1), fParam3.Bytes[0]);
}

void TPredList::Add(const TCmdListRec& Rec) {
  std::lock_guard lock(fLock);
  fRecs.push_back(Rec);
}

bool TPredList::HasTimeZone(std::int32_t Id_Server, std::int32_t id_Dev, std::int32_t TzNumber) {
  std::lock_guard lock(fLock);
  for (const TCmdListRec& r : fRecs)
    if (r.Id_Server == Id_Server && r.id_Dev == id_Dev && r.pcCode == kCmdAddTimeZone && r.Param1 == TzNumber)
      return true;
  return false;
}

std::vector<TCmdListRec> TPredList::Take() {
  std::lock_guard lock(fLock);
  return std::exchange(fRecs, {});
}

std::array<std::uint8_t, 12> ConvertIntervalToHex(std::int16_t TzNumber, std::int16_t StHour, std::int16_t EndHour,
                                                 std::int16_t StMinute, std::int16_t EndMinute, std::int16_t WeekDays,
                                                 std::int16_t Holiday1, std::int16_t) {
  std::array<std::uint8_t, 12> b{};
  const auto put32 = [&b](std::size_t At, std::int32_t V) {
    for (int i = 0; i < 4; ++i) b[At + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(V) >> (8 * i));
  };
  b[0] = static_cast<std::uint8_t>(TzNumber & 0xFF);
  b[1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(TzNumber) >> 8) & 0xFF);
  b[2] = static_cast<std::uint8_t>(WeekDays & 0xFF);
  put32(3, StHour * 60 + StMinute);
  put32(7, EndHour * 60 + EndMinute);
  b[11] = Holiday1 > 0 ? 1 : 0;
  return b;
}

std::string KeyCodeText(std::int64_t XoKey) {
  char text[24];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(XoKey));
  return text;
}

bool HolidayMinutes(TDateTime DT, std::int32_t& Start, std::int32_t& End) {
  const TDateTime base = HolidayBase();
  if (DT < base) return false;
  // Whole milliseconds first, so that 06:00 is never read as 05:59.
  const long long ms = std::llround((DT - base) * 86400000.0);
  Start = static_cast<std::int32_t>(ms / 60000);
  End = Start + 1440;
  return true;
}

void AddCmdToPredList(std::int32_t DeviceId, std::int32_t ObjectId, std::int32_t Code, std::int32_t Param1,
                      std::int32_t Param2, const std::string& Text, TDateTime ValidFrom, TDateTime ValidTo,
                      std::int32_t PassType) {
  KrnGuarded("AddCmdToPredList", 0, [&] {
    if (Text.size() > 150) throw std::length_error("command text longer than 150 bytes");
    TCmdListRec rec;
    rec.Id_Server = DeviceId;
    rec.id_Dev = ObjectId;
    rec.pcCode = Code;
    rec.Param1 = Param1;
    rec.Param2 = Param2;
    rec.fParam3.Bytes.fill(0);
    rec.fParam3.Bytes[0] = static_cast<std::uint8_t>(Text.size());
    std::memcpy(rec.fParam3.Bytes.data() + 1, Text.data(), Text.size());
    rec.ValStartDT = ValidFrom;
    rec.ValEndDT = ValidTo;
    rec.PassType = PassType;
    PredList.Add(rec);
    return 0;
  });
}

std::int32_t AddTZbyNCN(std::int32_t DeviceId, std::int32_t ObjectId, std::int32_t TzNumber, TDM_44*,
                        bool ToPredList, const std::string& Label) {
  return Counted("AddTZbyNCN", [&] {
    TkrnObjCh& c = Objects();
    const std::int32_t tzId = TimeZoneObjectId(TzNumber, Label);
    if (tzId <= 0) return 0;
    const std::int32_t number = TzNumber & 0xFFFF;
    const PKrnConfigTreeNodeRec2 device = ToPredList ? nullptr : c.Get_ObjectById(DeviceId, Label);
    if (ToPredList) {
      if (PredList.HasTimeZone(DeviceId, ObjectId, number)) return 0;
      AddCmdToPredList(DeviceId, ObjectId, kCmdAddTimeZone, number, -1, "", 0, 0, 0);
    } else {
      SendCmd(device, ObjectId, kCmdAddTimeZone, number, -1, "");
    }
    std::int32_t count = 1;
    TkrnTzCache* tz = krnTzCache.load();
    if (tz == nullptr) return count;
    for (const std::int32_t num : tz->Get_TzIntsNums(tzId)) {
      const TKrnTzRec rec = tz->Get_TzInterval(tzId, num);
      if (rec.ID_TZ <= 0) continue;
      const std::string text = IntervalText(rec, TzNumber);
      if (ToPredList)
        AddCmdToPredList(DeviceId, ObjectId, kCmdAddInterval, -1, -1, text, 0, 0, 0);
      else
        SendCmd(device, ObjectId, kCmdAddInterval, -1, -1, text);
      ++count;
    }
    return count;
  });
}

std::int32_t AddTZbyNCNToAllDevices(std::int32_t NCN, TDM_44* DM, const std::string& ThrName) {
  return Counted("TCorraNetServerMsgHandler.AddTZbyNCNToAllDevices", [&] {
    return EachController(ThrName, [&](PKrnConfigTreeNodeRec2 device, std::int32_t, std::int32_t child) {
      return AddTZbyNCN(device->id, child, NCN, DM, false, ThrName);
    });
  });
}

std::int32_t DelTZbyNCNFromAllDevices(std::int32_t NCN, const std::string& ThrName) {
  return Counted("TKeysUploaderThread.DelTZbyNCNFromAllDevices", [&] {
    return EachController(ThrName, [&](PKrnConfigTreeNodeRec2 device, std::int32_t, std::int32_t child) {
      SendCmd(device, child, kCmdDeleteTimeZone, NCN & 0xFFFF, -1, "");
      return 1;
    });
  });
}

std::int32_t AddAllHolydaysById_Dev(std::int32_t DeviceId, std::int32_t ObjectId) {
  return Counted("AddAllHolydaysById_Dev", [&] {
    TkrnTzCache* tz = krnTzCache.load();
    if (tz == nullptr) return 0;
    const PKrnConfigTreeNodeRec2 device = Objects().Get_ObjectById(DeviceId, "AddAllHolydaysById_Dev");
    std::int32_t count = 0;
    for (const TKrnHolidayRec& h : tz->GetAllHoliday(std::floor(Now()))) {
      std::int32_t start = 0, end = 0;
      if (!HolidayMinutes(h.DT_H, start, end)) continue;
      SendCmd(device, ObjectId, kCmdAddHoliday, start, end, Num(h.ID_H));
      ++count;
    }
    return count;
  });
}

std::int32_t AddHolydayByIdToAllDevices(std::int32_t Id, TDM_44* DM, const std::string& ThrName) {
  return Counted("AddHolydayByIdToAllDevices", [&] {
    TkrnTzCache* tz = krnTzCache.load();
    if (tz == nullptr) return 0;
    TDM_44& dm = ModuleOf(DM);
    bool found = false;
    TDateTime date = 0;
    if (dm.StartTransaction(dm.xROQuery)) {
      try {
        dm.Exec_Query(dm.xROQuery, "select ID,HOLIDAY_DATE,STATUS from HOLIDAYS where ID=" + Num(Id), true, false);
        if (!dm.xROQuery.Eof()) {
          found = true;
          date = FeedDateTime(dm.xROQuery, "HOLIDAY_DATE");
          tz->UpdateHoliday(Id, date, static_cast<std::int16_t>(FeedInt(dm.xROQuery, "STATUS")));
        }
      } catch (...) {
        dm.CommitTransaction(dm.xROQuery);
        throw;
      }
      dm.CommitTransaction(dm.xROQuery);
    }
    if (!found) return 0;
    std::int32_t start = 0, end = 0;
    const bool sendable = HolidayMinutes(date, start, end);
    return EachController(ThrName, [&](PKrnConfigTreeNodeRec2 device, std::int32_t, std::int32_t child) {
      if (!sendable) return 0;
      SendCmd(device, child, kCmdAddHoliday, start, end, Num(Id));
      return 1;
    });
  });
}

std::int32_t DeleteHolydayByIdFromAllDevices(std::int32_t Id, const std::string& ThrName) {
  return Counted("DeleteHolydayByIdFromAllDevices", [&] {
    if (TkrnTzCache* tz = krnTzCache.load()) tz->DeleteHoliday(Id);
    return EachController(ThrName, [&](PKrnConfigTreeNodeRec2 device, std::int32_t, std::int32_t child) {
      SendCmd(device, child, kCmdDeleteHoliday, Id, -1, "");
      return 1;
    });
  });
}

void ChangeKeysIntoDevs(std::vector<TKrnKeysUploaderEvent>& List, TDM_44* DM) {
  if (List.empty()) return;
  const bool done = KrnGuarded("ChangeKeysIntoDevs", false, [&] {
    for (const TKrnKeysUploaderEvent& ev : List) {
      WriteToNamedLog("KeysList", "acclvl#" + Num(ev.id_level) + " dev#" + Num(ev.Id_Dev), true, 0);
      const std::string key = KeyCodeText(ev.XoKey);
      if (ev.Command == kucAddKeyByLevelId) {
        if (PassTypeUploads(ev.PassType))
          AddKeyById_Level(ev.id_level, key, DM, ev.PassType, "ChangeKeysIntoDevs", ev.ValidityStartDT,
                           ev.ValidityEndDT);
      } else if (ev.Command == kucDelKeyByLevelId) {
        DelKeyById_Level(ev.id_level, key, DM);
      }
    }
    return true;
  });
  if (done) List.clear();
}

namespace {

// The level, when it belongs to the access zone of NCN 2 (everywhere) or 1 (nowhere).
constexpr const char* kLevelInZoneSql =
    "select al.Id, al.Tzid, (Select NCN From Objects Where objects.id = al.Tzid) From Accesslevels al "
    "Where al.Azid = (select id from objects where (ncntype=221) and (ncn=";
constexpr const char* kLevelInZoneTail = ")) And al.Id = ";

struct TLevelRow {
  std::int32_t Id = 0, TzId = 0, TzNcn = 0;
};

TLevelRow LevelInZone(TDM_44& DM, std::int32_t ZoneNcn, std::int32_t LevelId) {
  DM.Exec_Query(DM.X2, std::string(kLevelInZoneSql) + Num(ZoneNcn) + kLevelInZoneTail + Num(LevelId), true, false);
  TLevelRow row;
  if (DM.X2.Eof()) return row;
  const auto col = [&](std::size_t i) {
    const TFbField f = DM.X2.Field(i);
    return f.IsNull() ? 0 : static_cast<std::int32_t>(f.AsInt64());
  };
  row.Id = col(0);
  row.TzId = col(1);
  row.TzNcn = col(2);
  return row;
}

// One group of readers under one parent: time zones first, then one key command.
std::int32_t SendLevelGroup(std::int32_t IdDev, std::uint16_t Tz0, std::uint16_t Tz1, const std::string& KeyText,
                            TDM_44* DM, std::int32_t PassType, const std::string& Label, TDateTime From,
                            TDateTime To) {
  TkrnObjCh& c = Objects();
  const PKrnConfigTreeNodeRec2 device = DeviceOf(IdDev, Label);
  if (device == nullptr) return 0;
  std::int32_t count = 0;
  for (const std::uint16_t tz : {Tz0, Tz1})
    if (tz != 0 && tz != 0xFFFF) count += AddTZbyNCN(device->id, IdDev, tz, DM, false, Label);
  std::int32_t code = kCmdWriteKey, extra = 0;
  if (const PKrnConfigTreeNodeRec2 parent = c.Get_ParentObjectById(IdDev, Label))
    GetKeyLoadCommand(parent->id, kCmdWriteKey, PassType, code, extra);
  SendCmd(device, IdDev, code, Tz0, Tz1, KeyText, From, To, extra);
  return count + 1;
}

}  // namespace

std::int32_t AddKeyToReaderGroups(const std::vector<TLevelReader>& Rows, const std::string& KeyText, TDM_44* DM,
                                  std::int32_t PassType, const std::string& Label, TDateTime ValidFrom,
                                  TDateTime ValidTo) {
  std::int32_t count = 0;
  for (std::size_t i = 0; i < Rows.size();) {
    std::uint16_t tz0 = 0, tz1 = 0;
    const std::int32_t idDev = Rows[i].IdDev;
    for (; i < Rows.size() && Rows[i].IdDev == idDev; ++i) AssignReaderTZ(Rows[i].LA, Rows[i].TzNcn, tz0, tz1);
    count += SendLevelGroup(idDev, tz0, tz1, KeyText, DM, PassType, Label, ValidFrom, ValidTo);
  }
  return count;
}

std::int32_t AddKeyById_Level(std::int32_t LevelId, const std::string& KeyText, TDM_44* DM, std::int32_t PassType,
                              const std::string& Label, TDateTime ValidFrom, TDateTime ValidTo) {
  try {
    TDM_44& dm = ModuleOf(DM);
    if (!dm.StartTransaction(dm.X2)) return 0;
    std::int32_t count = 0;
    try {
      const TLevelRow every = LevelInZone(dm, 2, LevelId);
      if (every.Id > 0) {
        if (every.TzId == AlwaysTimeId.load()) {
          AddKeyToAllDevices(KeyText, 0, 0, PassType, Label, ValidFrom, ValidTo);
        } else if (every.TzId != NeverTimeId.load()) {
          const auto n = static_cast<std::uint16_t>(every.TzNcn);
          AddTZbyNCNToAllDevices(every.TzNcn, DM, Label);
          AddKeyToAllDevices(KeyText, n, n, PassType, Label, ValidFrom, ValidTo);
        }
        dm.CommitTransaction(dm.X2);
        return 0;
      }
      if (LevelInZone(dm, 1, LevelId).Id > 0) {
        dm.CommitTransaction(dm.X2);
        return 0;
      }
      dm.Exec_Query(dm.X2,
                    "select o.PARID as ID_DEV, o.NCN as LA, (select NCN from OBJECTS where ID = al.TZID) as TZ_NCN "
                    "from ACCESSZONES az join OBJECTS o on az.READERID = o.ID join ACCESSLEVELS al on az.ID = "
                    "al.AZID where al.ID = " + Num(LevelId) + " order by o.PARID",
                    true, true);
      std::vector<TLevelReader> rows;
      for (; !dm.X2.Eof(); dm.X2.Next())
        rows.push_back({FeedInt(dm.X2, "ID_DEV"), FeedInt(dm.X2, "LA"), FeedInt(dm.X2, "TZ_NCN")});
      count = AddKeyToReaderGroups(rows, KeyText, DM, PassType, Label, ValidFrom, ValidTo);
    } catch (...) {
      dm.CommitTransaction(dm.X2);
      throw;
    }
    dm.CommitTransaction(dm.X2);
    return count;
  } catch (const std::exception& e) {
    KrnLogError("AddKeyById_Level:", std::string(": ОШИБКА! -> ") + e.what());
  } catch (...) {
    KrnLogError("AddKeyById_Level:", ": ОШИБКА! -> unknown exception");
  }
  return 0;
}

std::int32_t DelKeyById_Level(std::int32_t LevelId, const std::string& KeyText, TDM_44* DM) {
  try {
    TDM_44& dm = ModuleOf(DM);
    if (!dm.StartTransaction(dm.X2)) return 0;
    std::int32_t count = 0;
    try {
      dm.Exec_Query(dm.X2,
                    "select al.Id From Accesslevels al Where al.Azid = (select id from objects where (ncntype=221) "
                    "and (ncn=2)) And al.Id = " + Num(LevelId),
                    true, false);
      if (!dm.X2.Eof() && FeedInt(dm.X2, "ID") > 0) {
        DelKeyFromAllDevices(KeyText, "DelKeyById_Level");
        dm.CommitTransaction(dm.X2);
        return 0;
      }
      dm.Exec_Query(dm.X2,
                    "select distinct o.PARID as ID_DEV from ACCESSZONES az join OBJECTS o on o.ID = az.READERID "
                    "where az.ID in (select AZID from ACCESSLEVELS where ID = " + Num(LevelId) + ")",
                    true, true);
      std::vector<std::int32_t> parents;
      for (; !dm.X2.Eof(); dm.X2.Next()) parents.push_back(FeedInt(dm.X2, "ID_DEV"));
      for (const std::int32_t idDev : parents) {
        if (idDev <= 0) continue;
        SendCmd(DeviceOf(idDev, "DelKeyById_Level"), idDev, kCmdDeleteKey, 0, 0, KeyText);
        ++count;
      }
    } catch (...) {
      dm.CommitTransaction(dm.X2);
      throw;
    }
    dm.CommitTransaction(dm.X2);
    return count;
  } catch (const std::exception& e) {
    KrnLogError("DelKeyById_Level:", std::string(": ОШИБКА! -> ") + e.what());
  } catch (...) {
    KrnLogError("DelKeyById_Level:", ": ОШИБКА! -> unknown exception");
  }
  return 0;
}

std::int32_t AddKeyToAllDevices(const std::string& KeyText, std::uint16_t Tz0, std::uint16_t Tz1,
                                std::int32_t PassType, const std::string& Label, TDateTime ValidFrom,
                                TDateTime ValidTo) {
  return Counted("AddKeyToAllDevices", [&] {
    return EachController(Label, [&](PKrnConfigTreeNodeRec2 device, std::int32_t ctrl, std::int32_t child) {
      std::int32_t code = kCmdWriteKey, extra = 0;
      GetKeyLoadCommand(ctrl, kCmdWriteKey, PassType, code, extra);
      SendCmd(device, child, code, Tz0, Tz1, KeyText, ValidFrom, ValidTo, extra);
      return 1;
    });
  });
}

std::int32_t DelKeyFromAllDevices(const std::string& KeyText, const std::string& Label) {
  return Counted("DelKeyFromAllDevices", [&] {
    return EachController(Label, [&](PKrnConfigTreeNodeRec2 device, std::int32_t, std::int32_t child) {
      SendCmd(device, child, kCmdDeleteKey, -1, -1, KeyText);
      return 1;
    });
  });
}

bool GetKeyLoadCommand(std::int32_t ControllerId, std::int32_t Code, std::int32_t PassType, std::int32_t& OutCode,
                       std::int32_t& Extra) {
  OutCode = Code;
  Extra = 0;
  TkrnObjCh* c = kc.load();
  if (c == nullptr) return false;
  const PKrnConfigTreeNodeRec2 ctrl = c->Get_ObjectById(ControllerId, "GetKeyLoadCommand");
  if (ctrl == nullptr || NodeLoad(ctrl->objType) != kControllerType) return false;
  const std::int16_t sub = NodeLoad(ctrl->ObjSubtype);
  const bool newer = sub == 15 || (sub == 6 && ctrl->ObjInfo.GetHWVersion() == "2012.1");
  if (!newer) return false;
  if (Code == kCmdWriteKey) OutCode = kCmdWriteKeyWithParams;
  const std::int16_t single = ctrl->ObjInfo.SKDControllerSettings.PassSingleCards;
  if (single > 0 && PassType == SinglePassTypeId3.load()) Extra = single;
  return true;
}

bool IsNewKeyLoadController(std::int32_t ControllerId) {
  std::int32_t code = 0, extra = 0;
  return GetKeyLoadCommand(ControllerId, kCmdWriteKey, 0, code, extra);
}

void AssignReaderTZ(std::int32_t ReaderLA, std::int32_t TzNcn, std::uint16_t& Tz0, std::uint16_t& Tz1) {
  const std::uint16_t value = TzNcn == 1 ? 0xFFFF : TzNcn == 2 ? 0 : static_cast<std::uint16_t>(TzNcn);
  if (ReaderLA == 0) Tz0 = value;
  if (ReaderLA == 1) Tz1 = value;
}

void ChangeReadersTZNCN(std::int32_t Reader, std::int32_t NCN, std::uint16_t& Word0, std::uint16_t& Word1) {
  AssignReaderTZ(Reader, NCN, Word0, Word1);
}

}  // namespace qardoa::krn
