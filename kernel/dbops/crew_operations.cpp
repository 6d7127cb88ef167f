#include "kernel/dbops/crew_operations.h"

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_duty_bodies.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/crew_bodies.h"
#include "kernel/dbops/reaction_distribution.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/trackers/obj_params_cache.h"
#include "kernel/trackers/obj_params_pack.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/kernel_routines.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kSetGzStateMobProgCode = 16518;  // crrSetGzStateMobProg
constexpr std::int16_t kListReactExecStateCode = 16723;  // crrListReactExecState_WoXML
constexpr std::int16_t kGetGzChWebCode = 16516;          // crrGetGzChWeb
constexpr std::int16_t kGzChReasonWebCode = 16517;       // crrGzChReasonWeb
constexpr std::int16_t kCarParamsCode = 52;
constexpr std::uint32_t kCrewEventMsgId = 0x0BADDEAD;
constexpr std::int32_t kCrewAcceptedClass = 0x1000;
constexpr TDateTime kUnixEpochDays = 25569.0;

std::string CrewPlace(std::string_view Name) { return "TDM_44." + std::string(Name); }

const TAppCodeSet& DutyOfficerApps() {
  static const TAppCodeSet apps{4, 12, 24, 25, 29, 30};
  return apps;
}

// A local date-time plus Offset minutes as whole seconds since 1970, no zone conversion.
std::int32_t LocalSeconds(TDateTime dt, std::int32_t Offset) {
  return static_cast<std::int32_t>(std::llround((AddMinutes(Offset, dt) - kUnixEpochDays) * 86400.0));
}

void WriteText(TReactBodyWriter& W, const std::string& Text) {
  std::string bytes;
  TryStrToCodepage(Text, bytes, false);
  W.I32(static_cast<std::int32_t>(bytes.size()));
  for (const char c : bytes) W.U8(static_cast<std::uint8_t>(c));
}

std::string CutTo64(const std::string& Text) {
  TShortStr<64> field{};
  field.Set(Text);
  return field.Get();
}

}  // namespace

bool IsGZAssignedByCustId(TDM_44&, std::int32_t Id_Cust) {
  TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
  if (cache == nullptr) return false;
  T3I64A list;
  return cache->GetAllAlarmByCustIdAndDeviceId(Id_Cust, -1, list, true, true, true) && !list.empty();
}

bool IsGZAssignedByCustId(TDM_44& DM, std::int32_t Id_Cust, std::string& Info) {
  if (TKrnCacheAlarmreact* cache = KrnCacheAlarmreact()) {
    std::string ev, aux, name;
    if (cache->GetLatestAlarmActionInfo(Id_Cust, -1, ev, aux, name, true)) {
      Info = ev;
      if (!aux.empty()) Info += " - " + aux;
      if (!name.empty()) Info += " (" + name + ")";
      return true;
    }
  }
  std::int32_t code = 0;
  if (xGetCustAlarmAction(DM, Id_Cust, code)) {
    Info = KrnEventCodeToStr(code, false);
    return true;
  }
  return false;
}

void xSetGzPoState(TDM_44&, const TCorraNetMessage& LMHR) {
  try {
    TGzPoStateBody body;
    std::string error;
    if (!ParseGzPoStateBody(LMHR.Data(), body, error)) {
      KrnLogError(CrewPlace("xSetGzPoState"), error);
      return;
    }
    const std::string status = CutTo64(body.Status);
    KrnQueueQuery("execute procedure ACT_DOBSTATE_REACT_GZ(1, ?, ?, ?)", {body.CrewId, status, body.StatusId});
    TKrnCacheReactexec* execs = KrnCacheReactexec();
    if (execs == nullptr) return;
    execs->UpdateState(body.CrewId, status);
    TKrnMemoryStream ms;
    if (!execs->GetState4Halvek(body.CrewId, ms)) return;
    SendMSDataToClientByAcCodeNative(ms, kListReactExecStateCode, DutyOfficerApps());
    for (const std::int32_t app : {29, 30}) SendMSDataToClientsByAcCode2(ms, kSetGzStateMobProgCode, "<SETGZSMPEND/>", app);
  } catch (const std::exception& E) {
    KrnLogError(CrewPlace("xSetGzPoState"), E.what());
  }
}

void xMpoWebGetGzCh(TDM_44& DM, const TCorraNetMessage& LMHR) {
  TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
  if (cache == nullptr) return;
  TArrReactInfoAlarm links;
  if (!cache->GetAllAlarmreacts4MpoWeb(DM.thrname, links) || links.empty()) return;
  TKrnMemoryStream ms;
  xMpoWebGetPacketAlarm(DM, &links, &ms);
  SendMSDataToClientByLink(ms, kGetGzChWebCode, LMHR.link, kGetGzChWebEnd, true);
}

void xMpoWebGetPacketAlarm(TDM_44& DM, const TArrReactInfoAlarm* infoAlarm, TKrnMemoryStream* ms) {
  if (infoAlarm == nullptr || ms == nullptr) return;
  try {
    TReactBodyWriter w(*ms);
    w.Clear();
    const std::size_t start = w.Position();
    w.I32(0);
    std::int32_t groups = 0;
    std::size_t countAt = 0;
    std::int32_t entries = 0;
    std::optional<std::int32_t> crew;
    TkrnCustsCh* custs = kcusts.load();
    for (const TReactLinkAlarm& link : *infoAlarm) {
      // Copies: the link record is packed.
      const std::int32_t exec = link.idExec;
      const std::int32_t cust = link.idCust;
      if (!crew || *crew != exec) {
        if (crew) w.PatchI32(countAt, entries);
        w.I32(xGetCarIdByGzId(DM, exec));
        w.I32(exec);
        countAt = w.Position();
        w.I32(0);
        entries = 0;
        crew = exec;
        ++groups;
      }
      TKrnCustRec card{};
      const bool cached = custs != nullptr && custs->Get_KrnCustRecById(cust, &card);
      w.I32(cust);
      w.U8((link.state & kReactAccepted) != 0 ? 1 : 0);
      w.I32(cached ? card.CustNum : 0);
      WriteText(w, cached ? custs->Get_Address(cust, 1, 5) : std::string());
      w.I32(cached ? card.AnotherCust_Ext.latitude : 0);
      w.I32(cached ? card.AnotherCust_Ext.longitude : 0);
      w.I32(LocalSeconds(link.dtCall, link.dtOffset));
      ++entries;
    }
    if (groups > 0) {
      w.PatchI32(countAt, entries);
      w.PatchI32(start, groups);
    }
  } catch (const std::exception& E) {
    KrnLogError(CrewPlace("xMpoWebGetPacketAlarm"), E.what());
  }
}

void xMpoWebAcceptAlarm(TDM_44& DM, const TCorraNetMessage& LMHR) {
  try {
    std::int32_t card = 0, crew = 0;
    std::string error;
    if (!ParseGzAcceptBody(LMHR.Data(), card, crew, error)) {
      KrnLogError(CrewPlace("xMpoWebAcceptAlarm"), error);
      return;
    }
    if (TKrnCacheAlarmreact* cache = KrnCacheAlarmreact()) {
      T3I64A alarms;
      cache->GetAllAlarmByExecId(crew, alarms);
      for (const T3Int64Rec& a : alarms) {
        if (a.I1 != card) continue;
        SetActionReact(DM, 921, static_cast<std::uint32_t>(a.I0), crew, card, -1, -1, 0, "", 1);
      }
    }
    const std::int32_t car = xGetCarIdByGzId(DM, crew);
    if (car != -1)
      KrnQueueLogEvent(car, KrnAppObjId.load(), 921, static_cast<std::int32_t>(kCrewEventMsgId), kCrewAcceptedClass,
                       card, -1, "", 0, 0);
  } catch (const std::exception& E) {
    KrnLogError(CrewPlace("xMpoWebAcceptAlarm"), E.what());
  }
}

void xMpoWebReasonWeb(TDM_44&, const TRecAlarmActionReact* act) {
  TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
  if (cache == nullptr || act == nullptr) return;
  const std::optional<TAlarmreact> alarm = cache->Get(act->idAlarm);
  if (!alarm) return;
  const TAlarmreactExec* exec = nullptr;
  for (const TAlarmreactExec& e : alarm->execs) {
    if (e.idExec == act->idExec) {
      exec = &e;
      break;
    }
  }
  if (exec == nullptr) return;
  const auto code = static_cast<std::uint16_t>(static_cast<std::uint32_t>(act->varInfo) & 0xFFFF);
  const TAlarmreactExecAct* found = nullptr;
  for (auto a = exec->actions.rbegin(); a != exec->actions.rend(); ++a) {
    if (a->action == code) {
      found = &*a;
      break;
    }
  }
  if (found == nullptr) return;
  std::string text1, text2;
  if (code == 754 || code == 755) {
    text1 = found->GetComment();
    if (text1.empty()) return;
  } else if (code == 780) {
    TKrnCustRec card{};
    if (TkrnCustsCh* custs = kcusts.load(); custs != nullptr && custs->Get_KrnCustRecById(alarm->idCust, &card))
      text1 = card.GetCustName();
    if (TkrnObjCh* objects = kc.load(); objects != nullptr && alarm->idCust > 0) {
      if (const PKrnConfigTreeNodeRec2 node = objects->Get_ObjectByCustId(alarm->idCust, "TDM_44.xMpoWebReasonWeb"))
        text2 = node->GetLABEL_();
    }
  }
  TKrnMemoryStream ms;
  TReactBodyWriter w(ms);
  w.I32(alarm->idCust);
  w.I32(act->idExec);
  w.I32(act->varInfo);
  w.I32(LocalSeconds(found->dt, found->dtOffset));
  WriteText(w, text1);
  WriteText(w, text2);
  SendMSDataToClientsByAcCode2(ms, kGzChReasonWebCode, "<GZCHREASONWEBEND/>", kReactMpoWebApp);
}

void xGzDropCust(TDM_44& DM, const TCorraNetMessage& LMHR, std::int32_t OP_Id) {
  try {
    std::int32_t crew = 0, card = 0;
    std::string error;
    if (!ParseGzDropCustBody(LMHR.Data(), crew, card, error)) {
      KrnLogError(CrewPlace("xGzDropCust"), error);
      return;
    }
    xGzDropCust(DM, crew, card, OP_Id, true);
  } catch (const std::exception& E) {
    KrnLogError(CrewPlace("xGzDropCust"), E.what());
  }
}

void xGzDropCust(TDM_44& DM, std::int32_t idGz, std::int32_t idCust, std::int32_t, bool) {
  TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
  if (cache == nullptr) return;
  T3I64A alarms;
  cache->GetAllAlarmByExecId(idGz, alarms);
  for (const T3Int64Rec& a : alarms) {
    if (a.I1 != idCust) continue;
    SetActionReact(DM, 2016, static_cast<std::uint32_t>(a.I0), idGz, idCust, -1, DM.US_Op_id, 0, "", 3);
  }
}

std::int32_t xGetCarIdByGzId(TDM_44&, std::int32_t CarId) {
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return -1;
    const std::string gpsId = GetValueFromXML(cache->Strings_GetStringByID(CarId, 1), "ID_GPRS");
    if (gpsId.empty()) return -1;
    const PKrnConfigTreeNodeRec2 car = cache->Get_ObjectByGPSID(gpsId);
    return car != nullptr ? car->id : -1;
  } catch (const std::exception& E) {
    KrnLogError(CrewPlace("xGetCarIdByGzId"), E.what());
    return -1;
  }
}

std::int32_t xGetGzIdByIdGprs(TDM_44& DM, const std::string& GPRS_ID) {
  try {
    if (GPRS_ID.find_first_not_of(' ') == std::string::npos) return -1;
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return -1;
    for (const std::int32_t id : cache->Get_ObjectsIdsByType(280, DM.thrname)) {
      if (GetValueFromXML(cache->Strings_GetStringByID(id, 4), "ID_GPRS") == GPRS_ID) return id;
    }
  } catch (const std::exception& E) {
    KrnLogError(CrewPlace("xGetGzIdByIdGprs"), E.what());
  }
  return -1;
}

void SendGZData(TDM_44&, std::int32_t, std::int32_t CarId) {
  if (CarId == -1) return;
  try {
    const TDateTime now = KrnNow();
    std::vector<TKrnObjParamsDBRec> records;
    for (const TKrnObjParamsRec& p : Get_AllParamsById_Object(CarId)) {
      TKrnObjParamsDBRec rec;
      rec.ID_OBJECT = p.ID_OBJECT;
      rec.LastChange_DT = p.LastChange_DT;
      rec.Owner = p.Owner;
      rec.Par_TYPE = static_cast<std::int16_t>(p.Par_TYPE & 0xFFFF);
      rec.Par_VALUE = p.Par_VALUE;
      rec.PUID = p.fPUID;
      rec.EVENT_DT = now;
      records.push_back(std::move(rec));
    }
    std::vector<std::uint8_t> buffer(kGzDataBufferSize, 0);
    // The largest leading part of the values that packs into one body.
    std::size_t fit = records.size();
    std::int32_t length = i_CompressObjParams(records, buffer);
    if (length < 0) {
      std::size_t lo = 0, hi = records.size();
      while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        std::fill(buffer.begin(), buffer.end(), 0);
        if (i_CompressObjParams(std::span(records).first(mid), buffer) >= 0) lo = mid;
        else hi = mid;
      }
      fit = lo;
      std::fill(buffer.begin(), buffer.end(), 0);
      length = i_CompressObjParams(std::span(records).first(fit), buffer);
      KrnLogError(CrewPlace("SendGZData"), Format("значений машины %d не поместилось в пакет: %d", CarId,
                                                 static_cast<std::int32_t>(records.size() - fit)));
    }
    if (length < 0) return;
    for (const std::int32_t app : {4, 24, 25, 29, 30})
      SendBufferDataToClientsByAcCode2(buffer.data(), length, kCarParamsCode, app);
  } catch (const std::exception& E) {
    KrnLogError(CrewPlace("SendGZData"), E.what());
  }
}

}  // namespace qardoa::krn
