#include "kernel/dbops/alarm_lookups.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_distribution.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

// Id-list deletes go in pieces, so that no statement grows past what the server takes.
constexpr std::size_t kLookupDeleteChunk = 1500;

// Runs a look-up; a failure is logged under Place and gives Fallback.
template <class TResult, class TBody>
TResult LookupLogged(const std::string& Place, TResult Fallback, TBody&& Body) {
  try {
    return Body();
  } catch (const std::exception& e) {
    KrnLogError(Place, e.what());
  }
  return Fallback;
}

std::string LookupPlace(std::string_view Name) {
  return "Функция(TDM_44." + std::string(Name) + ")";
}

TkrnLocalAlarmTable& Alarms() {
  TkrnLocalAlarmTable* table = LocalAlarmTable();
  if (table == nullptr) throw std::runtime_error("нет таблицы тревог");
  return *table;
}

std::optional<TAlarmRec> AlarmById(std::uint32_t AlarmId) {
  return Alarms().GetAlarmIdById(AlarmId);
}

}  // namespace

bool xIsExistingAlarmByCustId(TDM_44&, std::int32_t custId, std::uint32_t PotMask, std::int32_t) {
  return LookupLogged(LookupPlace("xIsExistingAlarmByCustId"), false,
                      [&] { return Alarms().IsExistedAlarmByCustIdPotMask(custId, PotMask, 0); });
}

std::uint32_t xGetExistingAlarmByCustId(TDM_44&, std::int32_t custId, std::uint32_t PotMask,
                                        bool DoCheckTempLongAlarm, std::int32_t ExceptCases) {
  return LookupLogged(LookupPlace("xGetExistingAlarmByCustId"), 0U, [&] {
    return Alarms().GetExistedAlarmByCustIdPotMask(custId, PotMask, DoCheckTempLongAlarm,
                                                   ExceptCases);
  });
}

std::uint32_t xGetAlarmIdByCustID(TDM_44&, std::int32_t custId, std::int32_t GlassId) {
  return LookupLogged(LookupPlace("xGetAlarmIdByCustID"), 0U,
                      [&] { return Alarms().GetAlarmIdByCustIdGlassId(custId, GlassId); });
}

std::uint32_t xGetAlarmIdByCustIDAndTag(TDM_44&, std::int32_t custId, std::int32_t GlassId,
                                        std::int32_t Tag, bool DoGetUntagged) {
  return LookupLogged(LookupPlace("xGetAlarmIdByCustIDAndTag"), 0U, [&] {
    return Alarms().GetAlarmIdByCustIdGlassIdTag(custId, GlassId, Tag, DoGetUntagged);
  });
}

std::uint32_t xGetAlarmIdAndEvCodeByCustID(TDM_44&, std::int32_t custId, std::int32_t GlassId,
                                           std::int32_t& EvCode) {
  EvCode = 0;
  return LookupLogged(LookupPlace("xGetAlarmIdByCustID"), 0U, [&] {
    const std::uint32_t id = Alarms().GetAlarmIdByCustIdGlassId(custId, GlassId);
    if (const std::optional<TAlarmRec> a = id != 0 ? AlarmById(id) : std::nullopt) {
      EvCode = a->AlarmStatus;
      return id;
    }
    return 0U;
  });
}

std::uint32_t xGetAlarmIdAndEvCodeByCustID2(TDM_44&, std::int32_t custId, std::int32_t GlassId,
                                            std::int32_t& EvCode, std::int32_t& AlarmAttrs) {
  EvCode = 0;
  return LookupLogged(LookupPlace("xGetAlarmIdByCustID2"), 0U, [&] {
    const std::uint32_t id = Alarms().GetAlarmIdByCustIdGlassId(custId, GlassId);
    if (const std::optional<TAlarmRec> a = id != 0 ? AlarmById(id) : std::nullopt) {
      EvCode = a->AlarmStatus;
      AlarmAttrs = a->AlarmFact;
      return id;
    }
    return 0U;
  });
}

bool xGetSpecAlarmByType(TDM_44& DM, std::int32_t CustId, std::int32_t GlassId,
                         std::int32_t AlarmType, std::uint32_t& AlarmId) {
  AlarmId = xGetAlarmIdByCustIDAndTag(DM, CustId, GlassId, AlarmType, false);
  return AlarmId != 0;
}

void xGetAlarmsByGlassId(TDM_44&, std::int32_t GlassId,
                         const std::function<void(const TAlarmRec&)>& Consumer) {
  TkrnLocalAlarmTable& table = Alarms();
  // Ids first, then a copy of each: the consumer never runs under the table's lock.
  for (const std::uint32_t id : table.GetAlarmIdsList(0, 0, GlassId, 0, true)) {
    if (const std::optional<TAlarmRec> a = table.GetAlarmIdById(id)) Consumer(*a);
  }
}

std::uint32_t xGetAlarmIdByOpID(TDM_44&, std::int32_t objid, std::int32_t GlassId) {
  return LookupLogged(LookupPlace("xGetAlarmIdByOpID"), 0U,
                      [&] { return Alarms().GetAlarmIdByObjIdGlassId(objid, GlassId); });
}

std::uint32_t xGetAlarmIdByOpIDAndTag(TDM_44&, std::int32_t objid, std::int32_t GlassId,
                                      std::int32_t Tag, bool DoGetUntagged) {
  return LookupLogged(LookupPlace("xGetAlarmIdByOpIDAndTag"), 0U, [&] {
    return Alarms().GetAlarmIdByObjIdGlassIdTag(objid, GlassId, Tag, DoGetUntagged);
  });
}

std::int32_t xGetAlarmObjIdByAlarmId(TDM_44&, std::uint32_t alarmId) {
  return LookupLogged(LookupPlace("xGetAlarmObjIdByAlarmId"), -1, [&] {
    const std::optional<TAlarmRec> a = AlarmById(alarmId);
    return a ? a->ObjId : -1;
  });
}

bool xGetAlarmParamsByAlarmId(TDM_44& DM, std::uint32_t alarmId, std::int32_t& custId,
                              std::int32_t& PotId, std::int32_t& EvCode) {
  TAlarmRec a{};
  if (!xGetAlarmRecByAlarmId(DM, alarmId, a)) return false;
  custId = a.CustId;
  PotId = a.id_Glass;
  EvCode = a.AlarmStatus;
  return true;
}

bool xGetAlarmParamsByAlarmId2(TDM_44& DM, std::uint32_t alarmId, std::int32_t& custId,
                               std::int32_t& PotId, std::int32_t& EvCode,
                               std::int32_t& AlarmAttrs) {
  TAlarmRec a{};
  if (!xGetAlarmRecByAlarmId(DM, alarmId, a)) return false;
  custId = a.CustId;
  PotId = a.id_Glass;
  EvCode = a.AlarmStatus;
  AlarmAttrs = a.AlarmFact;
  return true;
}

bool xGetAlarmRecByAlarmId(TDM_44&, std::uint32_t alarmId, TAlarmRec& AlarmRec) {
  return LookupLogged(LookupPlace("xGetAlarmRecByAlarmId"), false,
                      [&] { return Alarms().GetAlarmDataById(alarmId, AlarmRec); });
}

bool xGetAlarmedShleif(TDM_44& DM, std::int32_t custId, std::int32_t& ShleifId,
                       const std::string&) {
  return LookupLogged("Трэд(" + DM.thrname + ") Функция(TDM_44.xGetAlarmedShleif)", false, [&] {
    for (const std::int32_t pot : {2, 4}) {
      const std::uint32_t id = Alarms().GetAlarmIdByCustIdGlassId(custId, pot);
      if (const std::optional<TAlarmRec> a = id != 0 ? AlarmById(id) : std::nullopt) {
        ShleifId = a->ObjId;
        return true;
      }
    }
    return false;
  });
}

bool xCheckAlarmAsNewParam(TDM_44& DM, std::int32_t CustId, std::int32_t DevId, std::int32_t PotId,
                           std::int32_t& AVP, std::uint32_t SrcPotMask, bool CheckFlag) {
  if (CheckFlag && parLineFailAlarmsAsNew.load()) return false;
  if ((CustId < 1 && DevId < 1) || PotId < 1) return false;
  const bool tagged = (AVP & kAlarmFactTagged) != 0;
  const std::int32_t tag = (AVP >> 16) & 0xFF;
  std::uint32_t existing = 0;
  if (CustId < 1) {
    existing = tagged ? xGetAlarmIdByOpIDAndTag(DM, DevId, PotId, tag, false)
                      : xGetAlarmIdByOpID(DM, DevId, PotId);
  } else if (SrcPotMask != 0) {
    existing = xGetExistingAlarmByCustId(DM, CustId, SrcPotMask, true, 0);
  } else {
    existing = tagged ? xGetAlarmIdByCustIDAndTag(DM, CustId, PotId, tag, false)
                      : xGetAlarmIdByCustID(DM, CustId, PotId);
  }
  if (existing != 0) return false;
  AVP |= kAlarmViewNew;
  return true;
}

bool xGetKbdAlarm(TDM_44&, std::int32_t, std::int32_t, std::uint32_t&) { return false; }

bool xCheckSingleAlarmMode(TDM_44&, std::int32_t, std::int32_t& BaseDevId,
                           std::int32_t& BaseCustId) {
  BaseDevId = -1;
  BaseCustId = -1;
  return false;
}

std::int32_t xRmAlaByCustIdFromFewPots(TDM_44&, std::int32_t custId, std::uint32_t PotMask,
                                       bool DoCheckTempLongAlarm, std::int32_t ExceptCases) {
  Tabu removed;
  Alarms().RmAlarmByCustIdPotMask(custId, PotMask, removed, DoCheckTempLongAlarm, ExceptCases);
  TKrnAlarmsHandler* handler = KrnAlarmsHandler();
  for (const std::uint32_t id : removed) {
    if (handler == nullptr) break;
    TAlarmRec gone{};
    gone.id = id;
    handler->AddAlarmToList(gone);
  }
  for (std::size_t from = 0; from < removed.size(); from += kLookupDeleteChunk) {
    const std::size_t to = std::min(removed.size(), from + kLookupDeleteChunk);
    std::string ids;
    for (std::size_t i = from; i < to; ++i) {
      if (!ids.empty()) ids += ",";
      ids += std::to_string(removed[i]);
    }
    KrnQueueQuery("delete from alarms where id in (" + ids + ")");
  }
  return static_cast<std::int32_t>(removed.size());
}

}  // namespace qardoa::krn
