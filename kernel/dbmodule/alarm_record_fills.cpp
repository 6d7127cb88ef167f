// The module's full alarm and request records for the workstations' packets: the compact
// records of the alarm and request tables completed from the object, card and key-holder
// caches and the alarm's event.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/access_checks.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/alarm_records.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/handler_records.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kAlarmLoopObjType = 162;
constexpr std::int32_t kPassRequestCode = 47;
constexpr std::int32_t kRepeatedRequestClass = 0x00400000;

std::string TrimmedText(const std::string& Text) {
  const auto first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string PersonFullName(const TKrnPersonInfo& P) {
  return P.Name3() + " " + P.Name1() + " " + P.Name2();
}

// The loop an alarm of a device names when the card's object has no zones: the first child
// of the device's only child; the device itself when it has none or several children.
std::int32_t DeviceAlarmLoop(TkrnObjCh& Cache, std::int32_t DeviceId, const std::string& Thread) {
  const Tabc children = Cache.Get_ChildsIdsByObjID(DeviceId, true, Thread);
  if (children.size() != 1) return DeviceId;
  const PKrnConfigTreeNodeRec2 first = Cache.Get_FirstChild(children[0], Thread);
  return first != nullptr ? first->id : -1;
}

}  // namespace

bool TDM_44::xFillInFullAlarmRec(const TAlarmRec& AR, TKrnAlarmRec& EAR,
                                 const std::string& PreviosFunction) {
  EAR.objId = AR.ObjId;
  EAR.custID = AR.CustId;
  EAR.AlarmDate = AR.AlarmDate;
  EAR.AlarmFact = AR.AlarmFact;
  EAR.AlarmStatus = AR.AlarmStatus;
  EAR.Ev_ID = AR.id;
  EAR.MsgId = AR.MsgId;
  EAR.Id_Glass = AR.id_Glass;
  EAR.operaction = static_cast<std::int32_t>(AR.OperActionId);
  EAR.OperAppLink = 0;
  EAR.Deleted = false;
  EAR.EventsDate = AR.AlarmDate;
  EAR.custNum = -1;
  EAR.CUSTZONENUM = -1;
  try {
    EAR.SetanAddress("");
    EAR.SetObjDescr("");
    EAR.SetStatus2("");
    EAR.SetShleif("");
    EAR.SetAddInfo("");
    EAR.SetPSWRD("");
    EAR.ShleifId = -1;
    std::int32_t cardObjId = -1;
    TkrnCustsCh* custs = kcusts.load();
    if (EAR.custID > 0 && custs != nullptr) {
      if (const PKrnCustRec card = custs->Get_CustById(EAR.custID)) {
        EAR.custNum = card->CustNum;
        EAR.CUSTZONENUM = card->CustZoneNum;
        EAR.SetPSWRD(card->GetCustIndividualPassword());
        if (!TrimmedText(card->GetCustName()).empty()) EAR.SetObjDescr(card->GetCustName());
        cardObjId = card->ObjId;
      }
    }
    TkrnObjCh* cache = kc.load();
    const PKrnConfigTreeNodeRec2 node =
        cache != nullptr ? cache->Get_ObjectById(EAR.objId, thrname) : nullptr;
    if (node != nullptr) {
      const bool isLoop = node->objType == kAlarmLoopObjType;
      if (isLoop) {
        EAR.ShleifId = node->id;
        EAR.SetShleif(node->GetLABEL_());
      } else {
        if (cache->Get_ChildCategory(node->id, 1)) EAR.AlarmFact |= 0x1000;
        if (cardObjId > 0 && !IsTrackerSubtype14or15(node->objType, node->ObjSubtype)) {
          std::int32_t loop = -1;
          if (cache->Get_ZonesPresent(cardObjId)) {
            if (const auto event = xGetEventRecById(EAR.Ev_ID, PreviosFunction)) loop = event->obj_id;
          } else {
            loop = DeviceAlarmLoop(*cache, node->id, thrname);
          }
          if (loop != -1) {
            EAR.ShleifId = loop;
            EAR.SetShleif(cache->Get_LabelByObjId(loop));
          }
        }
      }
      if (EAR.GetObjDescr().empty()) EAR.SetObjDescr(node->GetLABEL_());
      if (EAR.ShleifId == EAR.objId && !isLoop) {
        EAR.ShleifId = -1;
        EAR.SetShleif("");
      }
    }
    if (const auto event = xGetEventRecById(EAR.Ev_ID, PreviosFunction))
      EAR.SetAddInfo(GetEventRecAddInfo(*event));
    EAR.SetStatus2(KrnEventCodeToStr(EAR.AlarmStatus, false));
    if (EAR.custID > 0 && custs != nullptr) EAR.SetanAddress(custs->Get_Address(EAR.custID, 1, 5));
    return true;
  } catch (const std::exception& E) {
    LogChainError("xFillInFullAlarmRec", E, PreviosFunction);
    return false;
  }
}

bool TDM_44::xFillInMPOAlarmRec(const TmpoAlarmRec& AR, TKrnAlarmRec& EAR,
                                const std::string& PreviosFunction) {
  EAR.objId = AR.objId;
  EAR.custID = -1;
  EAR.AlarmDate = AR.AlarmDate;
  EAR.EventsDate = AR.AlarmDate;
  EAR.AlarmFact = AR.AlarmFact;
  EAR.AlarmStatus = AR.AlarmStatus;
  EAR.Ev_ID = AR.id;
  EAR.MsgId = -1;
  EAR.Id_Glass = 11;  // the mobile-object alarm list, whatever the record's pot
  EAR.operaction = AR.OperActionId;
  EAR.OperAppLink = 0;
  EAR.Deleted = false;
  EAR.custNum = -1;
  EAR.CUSTZONENUM = -1;
  try {
    EAR.SetanAddress(AR.GetINFO());
    EAR.SetObjDescr("");
    EAR.SetStatus2("");
    EAR.SetShleif("");
    EAR.SetAddInfo("");
    EAR.SetPSWRD("");
    EAR.ShleifId = -1;
    TkrnObjCh* cache = kc.load();
    const PKrnConfigTreeNodeRec2 node =
        cache != nullptr ? cache->Get_ObjectById(EAR.objId, thrname) : nullptr;
    if (node != nullptr) EAR.SetObjDescr(node->GetLABEL_());
    if (const auto event = xGetEventRecById(EAR.Ev_ID, thrname)) {
      EAR.ShleifId = event->obj_id;
      if (cache != nullptr) EAR.SetShleif(cache->Get_LabelByObjId(event->obj_id));
      EAR.SetAddInfo(GetEventRecAddInfo(*event));
    }
    EAR.SetStatus2(KrnEventCodeToStr(EAR.AlarmStatus, false));
    return node != nullptr;
  } catch (const std::exception& E) {
    LogChainError("xFillInMPOAlarmRec", E, PreviosFunction);
    return false;
  }
}

namespace {

// "%s №%s выдан %s %s " of the key holder's identity document; empty when the series or
// the number is missing or the read failed.
std::string PassportText(TDM_44& Dm, std::int32_t XoId) {
  std::vector<std::string> columns;
  if (!Dm.xGetAllStrValuesTemplateFunc2List(
          "select CERTIFICATESERIES,CERTIFICATENUM, CERTIFICATESTART, CERTIFICATEAGENCY from XO "
          "where ID_XO=" + std::to_string(XoId),
          columns, "xFillInFullReqRec", "xFillInFullReqRec"))
    return {};
  if (columns.size() < 4 || columns[0].empty() || columns[1].empty()) return {};
  std::int64_t agency = -1;
  try {
    std::size_t used = 0;
    agency = std::stoll(columns[3], &used);
    if (used != columns[3].size()) agency = -1;
  } catch (const std::exception&) {
    agency = -1;
  }
  const std::string label =
      agency > 0 ? Dm.xGetStringValueTemplateFunc("select label from labels where id=" +
                                                       std::to_string(agency),
                                                   "xFillInFullReqRec", "xFillInFullReqRec")
                 : std::string();
  return columns[0] + " №" + columns[1] + " выдан " + columns[2] + " " + label + " ";
}

}  // namespace

bool TDM_44::xFillInFullReqRec(const TOperReqsRec& RR, TReqRecType1& RRE,
                               const std::string& PreviosFunction) {
  if (RR.ReqType != 1) return false;
  static_assert(sizeof(TOperReqsRec) == 60 && offsetof(TReqRecType1, custNum) == 60);
  std::memset(static_cast<void*>(&RRE), 0, sizeof(RRE));
  std::memcpy(static_cast<void*>(&RRE), &RR, sizeof(RR));
  try {
    std::int32_t cardId = RR.CustId;
    TkrnObjCh* cache = kc.load();
    if (cache != nullptr) {
      if (const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectById(RR.ObjId, thrname)) {
        RRE.SetObjName(node->GetLABEL_());
        if (cardId < 1) cardId = node->cust_id;
      }
    }
    if (cardId >= 0) {
      RRE.custID = cardId;
      TkrnCustsCh* custs = kcusts.load();
      if (custs != nullptr) {
        if (const PKrnCustRec card = custs->Get_CustById(cardId)) {
          RRE.custNum = card->CustNum;
          RRE.CUSTZONENUM = card->CustZoneNum;
          RRE.SetObjAddress(custs->Get_Address(cardId, 1, 5));
        }
      }
    }
    if (const auto event = xGetEventRecById(static_cast<std::uint32_t>(RR.id), PreviosFunction)) {
      if (RR.ReqEvCode < 1) RRE.ReqEvCode = event->code;
      std::string status = KrnEventCodeToStr(RR.ReqEvCode, false);
      const std::string add = GetEventRecAddInfo(*event);
      if (!add.empty()) status += " (" + add + ")";
      RRE.SetReqStatus(status);
    } else if (RR.ReqEvCode > 0) {
      RRE.SetReqStatus(KrnEventCodeToStr(RR.ReqEvCode, false));
    }
    if (RR.ReqEvCode == kPassRequestCode && (RR.ReqClass & kRepeatedRequestClass) != 0) {
      std::string status = RRE.GetReqStatus();
      const auto at = status.find("Запрос");
      if (at != std::string::npos) {
        status.replace(at, std::string("Запрос").size(), "Повторный запрос");
        RRE.SetReqStatus(status);
      }
    }
    TkrnPersonsCache* persons = kpersons.load();
    const TKrnPersonInfo* person = persons != nullptr ? persons->Get_PersonById(RR.XO_id) : nullptr;
    if (person != nullptr) {
      RRE.SetXO_Name(PersonFullName(*person));
      const std::int32_t job = person->JOB;
      RRE.SetXO_Job(cache != nullptr ? cache->Get_LabelByObjId(job) : std::string());
      if (!KrnDBDefragmenting.load() && DbConnected())
        RRE.SetXO_PassInfo(PassportText(*this, RR.XO_id));
      else
        RRE.SetXO_PassInfo("Недоступны из-за дефрагментации базы данных.");
      RRE.SetAddInfo(RR.Tag1 < 1 ? std::string() : GetAZLabelById(*this, RR.Tag1));
      if (RR.Tag2 > 0) {
        const TKrnPersonInfo* second = persons->Get_PersonById(RR.Tag2);
        const std::string name = second != nullptr ? PersonFullName(*second) : std::string();
        if (!name.empty()) {
          const std::string add = RRE.GetAddInfo();
          RRE.SetAddInfo(add.empty() ? name : add + "{" + name + "}");
        }
      }
    }
    if (RRE.GetXO_Name().empty() && RR.PIN > 0) {
      char pin[24];
      std::snprintf(pin, sizeof(pin), "%08" PRIX64, static_cast<std::uint64_t>(RR.PIN));
      RRE.SetXO_Name(pin);
    }
    return true;
  } catch (const std::exception& E) {
    LogChainError("xFillInFullReqRec", E, PreviosFunction);
    return false;
  }
}

}  // namespace qardoa::krn
