#include "kernel/transport/access_uploads.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/change_dispatch.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/update_handler.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

void AutoloadLog(const std::string& Text) {
  WriteToNamedLog("keysautoload", Format("%.10x | %s", static_cast<std::int64_t>(gettid()), Text), true, 0);
}

void AddOnce(Tabc& List, std::int32_t Id) {
  if (Id > 0 && std::find(List.begin(), List.end(), Id) == List.end()) List.push_back(Id);
}

// Families 1 to 12 but 10 and 11: the default family set.
bool IsAutoloadPanel(std::int32_t Type, std::int32_t Subtype) { return isVekraA(Type, Subtype); }

}  // namespace

void SearchKeysAutoloadDevices(TDM_44* DM, std::int32_t ZoneId, std::int32_t XOid, std::int32_t KeyId,
                               std::int32_t KeyId2, std::int32_t IdReader, std::int32_t IdAccLevel,
                               std::int32_t AIdAccZone) {
  AutoloadLog(Format("Поиск приборов для автозагрузки ключей (ZoneId=%d,XOid=%d,KeyId=%d,KeyId2=%d,IdReader=%d,"
                     "AIdAccZone=%d,IdAccLevel=%d)",
                     ZoneId, XOid, KeyId, KeyId2, IdReader, AIdAccZone, IdAccLevel));
  TkrnObjCh* objects = kc.load();
  Tabc panels;
  std::int32_t opId = -1;
  if (ZoneId > 0) {
    if (DM != nullptr && GetOPidByZoneId(*DM, ZoneId, opId)) AddOnce(panels, opId);
  } else if (KeyId > 0 || KeyId2 > 0) {
    if (TkrnZoneXoKeyCache* sanctions = krnZoneXoKeyCache.load()) {
      Tabc zones;
      sanctions->Get_AllZonesByXOKeys(KeyId, KeyId2, zones);
      for (const std::int32_t zone : zones)
        if (DM != nullptr && GetOPidByZoneId(*DM, zone, opId)) AddOnce(panels, opId);
    }
    TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
    TKrnPersonKey key{};
    if (panels.empty() && keys != nullptr && keys->Get_KeyById2(KeyId > 0 ? KeyId : KeyId2, key) &&
        (key.Curr_Reader_id > 0 || key.id_level > 0)) {
      IdReader = key.Curr_Reader_id;
      IdAccLevel = key.id_level;
    }
  }
  TkrnTzCache* tz = krnTzCache.load();
  Tabc readers;
  if (AIdAccZone > 0 && tz != nullptr) tz->GetAZReaders(AIdAccZone, readers);
  if (panels.empty() && (!readers.empty() || IdReader > 0 || IdAccLevel > 0)) {
    if (IdAccLevel > 0 && tz != nullptr) {
      Tabc accZones;
      tz->GetAccZonesByAccLevel(IdAccLevel, accZones);
      for (const std::int32_t zone : accZones) {
        Tabc zoneReaders;
        tz->GetAZReaders(zone, zoneReaders);
        readers.insert(readers.end(), zoneReaders.begin(), zoneReaders.end());
      }
    }
    if (IdReader > 0) readers.push_back(IdReader);
    if (objects != nullptr)
      for (const std::int32_t reader : readers)
        AddOnce(panels, objects->Get_ParentIdWithTypeSubtypeById(reader, &IsAutoloadPanel, true, "keysautoload"));
  }
  if (panels.empty()) {
    AutoloadLog("  Не найдено приборов для автозагрузки ключей");
    return;
  }
  for (const std::int32_t panel : panels) {
    std::string line = Format("  Найден прибор (ID = %d)", panel);
    TKrnConfigTreeNodeRec2 node{};
    if (objects != nullptr && objects->Get_ObjectById2(panel, &node, "keysautoload") &&
        (node.ObjInfo.LayoutA.useForSKD & 2) != 0) {
      TCockedEventHandler* cocked = KrnCockedEvents.load();
      line += cocked != nullptr && cocked->UpdateVekraKeysReq(panel, 0)
                  ? ", запущена проверка актуальности ключей"
                  : ", не удалось запустить проверку актуальности ключей";
    } else {
      line += ", автозагрузка ключей не установлена";
    }
    AutoloadLog(line);
  }
}

void StartKeysAutoload(TDM_44* DM, std::int32_t ZoneId, std::int32_t XOid, std::int32_t KeyId, std::int32_t KeyId2,
                       std::int32_t IdReader, std::int32_t IdAccLevel, std::int32_t AIdAccZone) {
  SearchKeysAutoloadDevices(DM, ZoneId, XOid, KeyId, KeyId2, IdReader, IdAccLevel, AIdAccZone);
}

void AddKeysUploaderEvent(std::vector<TKrnKeysUploaderEvent>& List, std::int64_t XoKey, std::int32_t id_level,
                          std::int32_t Id_Dev, std::int32_t PassType, TKrnKeysUploaderCommand Command,
                          TDateTime ValidityStartDT, TDateTime ValidityEndDT) {
  if (id_level < 1) return;
  TKrnKeysUploaderEvent e{};
  e.Command = Command;
  e.XoKey = XoKey;
  e.id_level = id_level;
  e.Id_Dev = Id_Dev;
  e.ValidityStartDT = ValidityStartDT;
  e.ValidityEndDT = ValidityEndDT;
  e.PassType = PassType;
  List.push_back(e);
}

void loadTZUpdFromXML(TKrnTzRec& Tz, const std::string& Item) {
  try {
    struct TField {
      const char* Tag;
      std::int16_t TKrnTzRec::*Field;
      std::int32_t Default;
    };
    static const TField kFields[] = {
        {"STHOUR", &TKrnTzRec::STHOUR, -1},     {"ENDHOUR", &TKrnTzRec::ENDHOUR, -1},
        {"STMINUTE", &TKrnTzRec::STMINUTE, -1}, {"ENDMINUTE", &TKrnTzRec::ENDMINUTE, -1},
        {"WEEKDAYS", &TKrnTzRec::WEEKDAYS, 0},  {"HOLIDAY1", &TKrnTzRec::HOLIDAY1, 0},
        {"HOLIDAY2", &TKrnTzRec::HOLIDAY2, 0},
    };
    for (const TField& f : kFields)
      if (XMLNodeAssigned(Item, f.Tag))
        Tz.*f.Field = static_cast<std::int16_t>(GetValueFromXML(Item, f.Tag, f.Default));
  } catch (const std::exception& E) {
    KrnLogError("TKrnUpdateHandler.loadTZUpdFromXML", E.what());
  }
}

namespace {

// The configuration number of a time zone, when the zone is a cached object.
bool TzNumber(std::int32_t TzId, std::int32_t& La) {
  TkrnObjCh* objects = kc.load();
  TKrnConfigTreeNodeRec2 node{};
  if (objects == nullptr || !objects->Get_ObjectById2(TzId, &node, "TKrnUpdateHandler")) return false;
  La = node.LA;
  return true;
}

void UploadZone(TChangeMsg& M, std::int32_t TzId) {
  std::int32_t la = 0;
  if (TzNumber(TzId, la)) M.H.AddTZbyNCNToAllDevices(la, M.DM, M.H.NameThr());
}

void RemoveZone(TChangeMsg& M, std::int32_t TzId) {
  std::int32_t la = 0;
  if (TzNumber(TzId, la)) M.H.DelTZbyNCNFromAllDevices(la, M.H.NameThr());
}

void Remember(std::vector<std::int32_t>& Ids, std::int32_t Id) {
  if (std::find(Ids.begin(), Ids.end(), Id) == Ids.end()) Ids.push_back(Id);
}

// Every interval item of the message: REC_TZ elements, or those of a compressed list.
template <class F>
void ForEachIntervalItem(TChangeMsg& M, F&& Apply) {
  if (!XMLNodeAssigned(M.Text, "REC_TZ")) TakeCompressedList(M);
  std::string item;
  while (TakeItem(M.Text, "REC_TZ", item)) Apply(item);
}

}  // namespace

// The zones a list touches are uploaded once each, after the whole list, so that a zone of
// several intervals goes to the panels complete and every zone of the list goes at all.
void ApplyTimeZoneChange(TChangeMsg& M) {
  std::vector<std::int32_t> ids;
  std::int32_t mark = 6;
  TkrnTzCache* tz = krnTzCache.load();
  switch (M.actCode) {
    case 4: {
      TKrnTzRec r{};
      r.ID_TZ = GetValueFromXML(M.Text, "ID_TZ", -1);
      r.NUM = GetValueFromXML(M.Text, "NUM", -1);
      r.STHOUR = static_cast<std::int16_t>(GetValueFromXML(M.Text, "STHOUR", -1));
      r.ENDHOUR = static_cast<std::int16_t>(GetValueFromXML(M.Text, "ENDHOUR", -1));
      r.STMINUTE = static_cast<std::int16_t>(GetValueFromXML(M.Text, "STMINUTE", -1));
      r.ENDMINUTE = static_cast<std::int16_t>(GetValueFromXML(M.Text, "ENDMINUTE", -1));
      r.WEEKDAYS = static_cast<std::int16_t>(GetValueFromXML(M.Text, "WEEKDAYS", -1));
      r.HOLIDAY1 = static_cast<std::int16_t>(GetValueFromXML(M.Text, "HOLIDAY1", -1));
      r.HOLIDAY2 = static_cast<std::int16_t>(GetValueFromXML(M.Text, "HOLIDAY2", -1));
      if (r.ID_TZ > 0 && r.NUM >= 0 && tz != nullptr) {
        Remember(ids, r.ID_TZ);
        tz->AddTZInterval(r);
        UploadZone(M, r.ID_TZ);
      }
      break;
    }
    case 6: {
      mark = 7;
      const std::int32_t id = GetValueFromXML(M.Text, "ID_TZ", -1);
      if (id > 0 && tz != nullptr) {
        Remember(ids, id);
        tz->DelTZ(id);
        RemoveZone(M, id);
      }
      break;
    }
    case 7:
      mark = 7;
      ForEachIntervalItem(M, [&](const std::string& item) {
        const std::int32_t id = GetValueFromXML(item, "ID_TZ", -1);
        if (id <= 0) return;
        Remember(ids, id);
        if (tz != nullptr) tz->DelTZ(id);
      });
      for (const std::int32_t id : ids) RemoveZone(M, id);
      break;
    case 9:
      ForEachIntervalItem(M, [&](const std::string& item) {
        const std::int32_t id = GetValueFromXML(item, "ID_TZ", -1);
        const std::int32_t num = GetValueFromXML(item, "NUM", -1);
        if (id <= 0 || num < 0 || tz == nullptr) return;
        Remember(ids, id);
        TKrnTzRec r = tz->Get_TzInterval(id, num);
        if (r.ID_TZ == 0) {
          r.ID_TZ = id;
          r.NUM = num;
        }
        loadTZUpdFromXML(r, item);
        tz->AddTZInterval(r);
      });
      for (const std::int32_t id : ids) UploadZone(M, id);
      break;
    default:
      break;
  }
  if (!ids.empty() && M.DM != nullptr) xCheckTzForArmedInOutRezTime(*M.DM, ids, mark);
  TLinkInfo* archive = nullptr;
  if (GetLinkInfoByAppType(19, archive) >= 0) sendNotice2ClientsByAcCodeEx(8, M.actCode, M.Text, 19, M.link);
  sendNotice2ClientsByAcCode(8, M.actCode, M.Text, 12);
}

void ApplyHolidayChange(TChangeMsg& M) {
  std::string item;
  bool fromList = false;
  if (XMLNodeAssigned(M.Text, "HOLIDAY")) {
    item = std::string(TrimBlanks(GetValueFromXML(M.Text, "HOLIDAY")));
  } else {
    if (!TakeCompressedList(M) || !TakeItem(M.Text, "HOLIDAY", item)) return;
    item = std::string(TrimBlanks(item));
    fromList = true;
  }
  do {
    const std::int32_t id = GetValueFromXML(item, "ID", -1);
    if (id > 0) {
      if (M.actCode == 7)
        M.H.DeleteHolydayByIdFromAllDevices(id, "???");
      else
        M.H.AddHolydayByIdToAllDevices(id, M.DM, M.H.NameThr());
    }
  } while (fromList && TakeItem(M.Text, "HOLIDAY", item));
}

void ApplyZonePassEvent(TChangeMsg& M) {
  const std::int32_t zone = GetValueFromXML(M.Text, "ID", -1);
  const std::int32_t user = GetValueFromXML(M.Text, "ID_USER", -1);
  const std::string access = GetValueFromXML(M.Text, "ZONE_ACCESS");
  TkrnObjCh* objects = kc.load();
  const std::int32_t obj =
      objects != nullptr ? objects->Get_FirstObjIdByTypeSubtypeLA(144, 1, 1, M.H.NameThr()) : -1;
  if (M.DM != nullptr) M.DM->xLogEvent(obj, user, 61, -1, 0x40101000, -1, -1, "Зона доступа: " + access);
  if (TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load()) keys->ClearHistoryPassKeys_ByZoneAccessId(zone);
}

}  // namespace qardoa::krn
