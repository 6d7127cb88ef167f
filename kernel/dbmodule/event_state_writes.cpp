// The module's event writes and single-device state writes: the cache and the event tape
// first, the rows through the deferred-SQL queue.
#include <atomic>
#include <climits>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/integrations/brenq_link.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

namespace {

constexpr std::uint32_t kEvClassVehicle = 0x80000000u;
constexpr std::uint32_t kEvClassGroup200Loop = 0x40;
constexpr std::int32_t kWebServiceUser = INT_MAX;
constexpr std::int32_t kEventLoopType = 162;
constexpr std::int32_t kEventDeviceType = 157;

// Control characters (NUL included) would cut or garble the stored text.
std::string WithoutControlChars(const std::string& Text) {
  std::string clean;
  clean.reserve(Text.size());
  for (const char c : Text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean.push_back(c);
  return clean;
}

// Events of a loop under a panel of the 200 group, or of a 157 device whose subtype is in
// table 23, carry the group bit.
bool IsGroup200Loop(std::int32_t ObjId, std::string_view ThreadName) {
  TkrnObjCh* objs = kc.load();
  if (objs == nullptr) return false;
  TKrnConfigTreeNodeRec2 node{};
  if (!objs->Get_ObjectById2(ObjId, &node, ThreadName) || node.id != ObjId || node.objType != kEventLoopType)
    return false;
  TKrnConfigTreeNodeRec2 parent{};
  if (node.parID <= 0 || !objs->Get_ObjectById2(node.parID, &parent, ThreadName) || parent.id != node.parID)
    return false;
  return IsDevSubtypeGroup200(parent.objType, parent.ObjSubtype) ||
         (parent.objType == kEventDeviceType && IsCodeInTables(23, parent.ObjSubtype));
}

}  // namespace

std::uint32_t TDM_44::xLogEvent(std::int32_t ObjId, std::int32_t UserId, std::int32_t Code,
                                std::int32_t MsgId, std::uint32_t EvClass, std::int32_t CustId,
                                std::int32_t XoId, const std::string& AddInfo) {
  return xLogEvent(ObjId, UserId, Code, MsgId, EvClass, CustId, XoId, AddInfo, 0, "", 0);
}

std::uint32_t TDM_44::xLogEvent(std::int32_t ObjId, std::int32_t UserId, std::int32_t Code,
                                std::int32_t MsgId, std::uint32_t EvClass, std::int32_t CustId,
                                std::int32_t XoId, const std::string& AddInfo, TDateTime MSG_DT) {
  return xLogEvent(ObjId, UserId, Code, MsgId, EvClass, CustId, XoId, AddInfo, MSG_DT, "", 0);
}

std::uint32_t TDM_44::xLogEvent(std::int32_t ObjId, std::int32_t UserId, std::int32_t Code,
                                std::int32_t MsgId, std::uint32_t EvClass, std::int32_t CustId,
                                std::int32_t XoId, const std::string& AddInfo,
                                const std::string& PreviosFunction) {
  return xLogEvent(ObjId, UserId, Code, MsgId, EvClass, CustId, XoId, AddInfo, 0, PreviosFunction, 0);
}

// The MsgId argument is never stored: every row and tape record of this kernel carries
// the own-event marker.
std::uint32_t TDM_44::xLogEvent(std::int32_t ObjId, std::int32_t UserId, std::int32_t Code,
                                std::int32_t, std::uint32_t EvClass, std::int32_t CustId,
                                std::int32_t XoId, const std::string& AddInfo, TDateTime MSG_DT,
                                const std::string& PreviosFunction, std::uint32_t EvId) {
  std::uint32_t id = 0;
  const std::string lostDetail =
      Format("code=%d, объект=%d, карточка=%d", Code, ObjId, CustId);
  try {
    const TDateTime when = MSG_DT == 0 ? KrnNow() : MSG_DT;
    id = EvId != 0 ? EvId : xGetNextEventId();
    if (id == 0) {
      KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xLogEvent: ",
                  "событие не записано, нет идентификатора: " + lostDetail);
      return 0;
    }
    std::int32_t user = UserId;
    std::string info = WithoutControlChars(AddInfo);
    if (UserId == kWebServiceUser) {
      user = KrnAppObjId.load();
      if (info.empty()) info = "Кардо-Wardex";
    }
    if (CustId > 0 && IsGroup200Loop(ObjId, thrname)) EvClass |= kEvClassGroup200Loop;
    const std::string text = TruncAtWord(info, 64);
    const std::string insert = Format(
        "insert into events(ID,DATE_TIME,EV_CLASS,CODE,OBJ_ID,USER_ID,MSG_ID,ADD_INFO,CARDID,XO_ID)"
        "values(%d,'%s',%d,%d,%d,%d,%d,?,%d,%d )",
        static_cast<std::int32_t>(id), DateTimeToLogStr(when), static_cast<std::int32_t>(EvClass), Code,
        ObjId, user, InternalEventMsgId, CustId, XoId);
    if (!KrnQueueQuery(insert, {TFbValue(text)}))
      KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xLogEvent: ",
                  Format("строка события %u не поставлена в очередь: ", id) + lostDetail);
    if (CustId > 0) {
      if (!KrnQueueQuery(Format("update AnotherCust set LASTEVENTID=%d where ID_CUST=%d",
                                static_cast<std::int32_t>(id), CustId)))
        KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xLogEvent: ",
                    Format("последнее событие %u карточки не поставлено в очередь: ", id) + lostDetail);
      if (TkrnCustsCh* custs = kcusts.load()) custs->UpdateLastEventId(CustId, id);
      BrenqApiQueueEvent(thrname, ObjId, CustId, Code, EvClass, AddInfo, when);
    }
    TEventRec er{};
    er.id = id;
    er.date_time = when;
    er.ev_class = static_cast<std::int32_t>(EvClass);
    er.code = Code;
    er.obj_id = ObjId;
    er.user_id = user;
    er.msg_id = InternalEventMsgId;
    er.cardid = CustId;
    er.XO_id = XoId;
    SetEventRecAddInfo(er, text);
    if (TkrnLocalEventsTable* tape = LocalEventsTable()) tape->AddEvent(er);
    if (CustId > 0 && (EvClass & kEvClassVehicle) == 0) NewCardEventsCount.fetch_add(1);
    return id;
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xLogEvent: ",
                std::string(E.what()) + "\r\nВызовы: \"" + PreviosFunction + "\"");
    return id;
  }
}

bool TDM_44::WriteDeviceState(std::int32_t deviceId, std::int32_t newState, std::int32_t NewExtState,
                              std::int32_t NewHWState, std::int32_t PmCode, bool WithPmCode) {
  if (deviceId <= 0) return false;
  const TDateTime now = KrnNow();
  try {
    TkrnObjCh* objs = kc.load();
    TKrnConfigTreeNodeRec2 node{};
    if (objs == nullptr || !objs->Get_ObjectById2(deviceId, &node, thrname) || node.id != deviceId)
      return false;
    // Only a temperature loop takes a negative hardware state alone.
    if (!WithPmCode && newState < 0 && NewExtState < 0 && NewHWState < 0 &&
        !(node.objType == kEventLoopType && node.ObjSubtype == 16 && NewHWState != -1))
      return false;
    const std::int32_t followUp = objs->Set_ObjectStates(deviceId, newState, NewExtState, NewHWState);
    const std::string at = DateTimeToLogStr(now);
    std::string list;
    if (newState != -1) list = Format("STATE=%d,STATECHANGED='%s'", newState, at);
    if (NewExtState != -1)
      list += list.empty() ? Format("STATE_EX=%d,STATECHANGED='%s'", NewExtState, at)
                           : Format(",STATE_EX=%d", NewExtState);
    if (NewHWState != -1)
      list += Format(list.empty() ? "STATE_HW=%d,STATE_HWCHANGED='%s'" : ",STATE_HW=%d,STATE_HWCHANGED='%s'",
                     NewHWState, at);
    if (WithPmCode && PmCode != -1) list += Format(list.empty() ? "LASTPMCODE=%d" : ",LASTPMCODE=%d", PmCode);
    if (!list.empty()) KrnQueueQuery(Format("update objects_states set %s where id=%d", list, deviceId));
    if (followUp == 2) xSetFlagArmedInOutRezTime(*this, deviceId, -1, 6, 1, 0);
    if (followUp == 3) xSetFlagArmedInOutRezTime(*this, deviceId, -1, 8, 1, 0);
    return true;
  } catch (const std::exception& E) {
    const std::string routine = WithPmCode ? "xUpdateDeviceStateWithPmCode" : "xUpdateDeviceState";
    KrnLogError("Трэд(" + thrname + ")" + (WithPmCode ? " xUpdateDeviceStateWithPmCode)" : "") +
                    FormatDT("dd.mm.yy hh:nn:ss:zzz ", now),
                "Update device state ");
    KrnLogError(ThreadPlace(routine), E.what());
    return false;
  }
}

bool TDM_44::xUpdateDeviceState(std::int32_t deviceId, std::int32_t newState,
                                std::int32_t NewExtState, std::int32_t NewHWState) {
  return WriteDeviceState(deviceId, newState, NewExtState, NewHWState, -1, false);
}

bool TDM_44::xUpdateDeviceStateWithPmCode(std::int32_t deviceId, std::int32_t newState,
                                          std::int32_t NewExtState, std::int32_t NewHWState,
                                          std::int32_t PmCode) {
  return WriteDeviceState(deviceId, newState, NewExtState, NewHWState, PmCode, true);
}

// pending: Kernel database module: core and start-up load
bool TDM_44::xUpdateDeviceConnInfo(std::int32_t ObjId) {
  NotePendingCall("xUpdateDeviceConnInfo", {ObjId});
  return true;
}

// pending: Database operations: device properties and parameters
std::int32_t TDM_44::xAddGPRSProfile(const std::string& title, const std::string& apn,
                                     const std::string& apnLogin, const std::string& apnPass,
                                     const std::string& extIP, const std::string& extPort,
                                     std::int32_t opsosID) {
  NotePendingCall("xAddGPRSProfile", {opsosID},
                  title + "|" + apn + "|" + apnLogin + "|" + (apnPass.empty() ? "" : "*") + "|" +
                      extIP + "|" + extPort);
  return static_cast<std::int32_t>(PendingAnswer("xAddGPRSProfile", -1).Value);
}

// pending: Kernel database module: core and start-up load
bool TDM_44::GetOneDayPass(std::string& Pass) {
  NotePendingCall("GetOneDayPass", {});
  const TPendingAnswer answer = PendingAnswer("GetOneDayPass");
  if (answer.Value == 0) return false;
  Pass = answer.Text;
  return true;
}

}  // namespace qardoa::krn
