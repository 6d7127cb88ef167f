#include "kernel/dbops/operator_alarm_action.h"

#include "framework/base/format.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {

namespace {

constexpr const char* kActionCaller = "crrFixAlarmAction";
constexpr std::uint32_t kOperatorClass = 0x40100000;
constexpr std::uint32_t kDeviceUserClass = 0x44000;
constexpr std::int32_t kLongTermPot = 4;
constexpr std::int32_t kTestPot = 10;
constexpr std::int32_t kLongTermBits = 0x30;
constexpr std::int32_t kTestPotBits = 0x15;
constexpr TReactOrigin kActionOrigin = 2;

std::int32_t ActionTagOf(std::int32_t Attrs) { return (Attrs >> 16) & 0xFF; }

void RecordActionReaction(TDM_44& DM, std::int32_t tecCode, std::int32_t Cust_Id, std::int32_t Device,
                    std::uint32_t EventId, const std::string& addinfo) {
  if (EventId == 0) return;
  SetActionReact(DM, static_cast<std::uint16_t>(tecCode), 0, -1, Cust_Id, Device, DM.US_Op_id, EventId, addinfo,
                 kActionOrigin);
}

}  // namespace

void xSmartAlarmAction(TDM_44& DM, std::int32_t Cust_Id, std::int32_t tecCode, std::int32_t f1, std::int32_t,
                       std::int32_t Devid, std::uint32_t alarmId, std::int32_t, const std::string& addinfo,
                       std::int32_t ComDevId, std::uint64_t link) {
  if (Cust_Id == kMpoActionCustId) {
    if (Devid < 1) return;
    const std::uint32_t ev =
        DM.xLogEvent(Devid, DM.US_Op_id, tecCode, -1, kOperatorClass, Cust_Id, -1, addinfo, kActionCaller);
    RecordActionReaction(DM, tecCode, Cust_Id, Devid, ev, addinfo);
    return;
  }
  xUpdateCustAlarmAction(DM, Cust_Id, tecCode, 1);
  std::int32_t pot = (f1 >> 8) & 0xFF;
  if (pot == 0) pot = 2;
  const std::int32_t flags = f1 & 0xFF;

  TkrnObjCh* cache = kc.load();
  const std::int32_t device = cache != nullptr ? cache->Get_ObjIdByCustId(Cust_Id, DM.thrname) : -1;
  const std::int32_t eventDevice = device > 0 ? device : xGetOpidByCustIdFromDB(DM, Cust_Id);

  std::int32_t attrs = 0;
  bool handled = false;
  std::uint32_t actedOn = 0;
  std::uint32_t ev = 0;
  std::int32_t alarmCard = 0, alarmPot = 0, alarmCode = 0;
  if (alarmId != 0 && xGetAlarmParamsByAlarmId2(DM, alarmId, alarmCard, alarmPot, alarmCode, attrs)) {
    if ((attrs & kAlarmFactTagged) != 0 && ActionTagOf(attrs) == 0) {
      WriteAlarmsLog(Format("%s(%s): id=%d,PotId=%d,ObjId=%d,CustId=%d,AlaFact=%X,", "crrFixAlarmAction_",
                            "xGetAlarmParamsByAlarmId2", alarmId, alarmPot, eventDevice, Cust_Id, attrs) +
                     "\"" + KrnEventCodeToStr(alarmCode) + "\"");
      attrs = 0;
    }
    const std::int32_t tag = ActionTagOf(attrs);
    if ((alarmPot == 2 || alarmPot == kLongTermPot) && (attrs & kAlarmFactTagged) != 0 &&
        ((tag >= 1 && tag <= 5) || (attrs & 0x8) == 0)) {
      handled = true;
      ev = DM.xLogEvent(eventDevice, DM.US_Op_id, tecCode, -1, kOperatorClass, Cust_Id, -1,
                        addinfo + "(" + KrnEventCodeToStr(alarmCode) + ")", kActionCaller);
      if ((attrs & 0x8) == 0) xDropAlarm(DM, Cust_Id, eventDevice, alarmId, alarmPot, false, 0, true);
      xUpdateCustState2(DM, Cust_Id, 7, -1, true, 0, -1, -1, true);
      attrs = 5;
      actedOn = alarmId;
    }
  }
  if (!handled) {
    const bool fromDevice = ComDevId > 0;
    ev = DM.xLogEvent(eventDevice, fromDevice ? ComDevId : DM.US_Op_id, tecCode, -1,
                      fromDevice ? kDeviceUserClass : kOperatorClass, Cust_Id, -1, addinfo, kActionCaller);
    actedOn = xGetAlarmIdByCustID(DM, Cust_Id, pot);
  }
  bool crew = false;
  if (actedOn != 0) {
    std::string crewInfo;
    crew = IsGZAssignedByCustId(DM, Cust_Id, crewInfo);
    if (crew) handled = true;
  }
  if (ev != 0 && (actedOn != 0 || (flags & kLongTermBits) != 0)) {
    if ((flags & kLongTermBits) == 0) {
      if (!handled) attrs = 5;
    } else {
      if ((flags & kLongTermBits) == 0x20) {
        xDropAlarm(DM, Cust_Id, -1, 0, kLongTermPot, false, 0, true);
        attrs = 4;
      }
      if (!crew) {
        DM.xUpdateDeviceState(device, 7, -1, -1);
        xUpdateCustState2(DM, Cust_Id, 7, -1, true, 0, -1, -1, true);
      }
    }
    if (attrs == 4 || (flags & kTestPotBits) != kTestPotBits) {
      xSmartUpdateAlarmWithStatusTecCode(DM, device, Cust_Id, ev, pot, -1, tecCode, attrs,
                                         "TCorraNetServerMsgHandler.ServerMessageHandler->crrFixAlarmAction");
    } else {
      xSmartUpdateAlarmWithStatusTecCode(DM, device, Cust_Id, ev, kTestPot, -1, tecCode, attrs,
                                         "TCorraNetServerMsgHandler.ServerMessageHandler->crrFixAlarmAction_");
    }
    if (ComDevId < 1) DM.xUpdateAnothercustLastEI(static_cast<std::int32_t>(ev), Cust_Id);
  }
  if (link != 0) SendXmlDataToClientByLink(xBuildXmlCustInfoByCustId(DM, Cust_Id), link, false);
  RecordActionReaction(DM, tecCode, Cust_Id, device, ev, addinfo);
}

}  // namespace qardoa::krn
