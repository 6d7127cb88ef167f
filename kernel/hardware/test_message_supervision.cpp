#include "kernel/hardware/test_message_supervision.h"

#include "framework/base/format.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/mpo_alarms.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/hardware/hw_tester.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::uint32_t kOperativePotsToo = 0x10;

std::uint32_t PotsMask(std::initializer_list<std::uint32_t> Pots) {
  std::uint32_t mask = 0;
  for (const std::uint32_t pot : Pots) mask += KrnPotNumToMask(pot);
  return mask;
}

}  // namespace

std::string YxolAutoPollRequest(std::int32_t UnitId, std::int32_t CommandIndex, const std::string& Phone) {
  return "<teccode>800</teccode><id>" + std::to_string(UnitId) + "</id><com>" + std::to_string(CommandIndex) +
         "</com><command>2</command><phone>" + Phone + "</phone><AddInfo>Автоматический опрос</AddInfo>";
}

THWTesterSlots::TSilencePot THWTesterSlots::SilencePot() {
  TSilencePot p;
  if ((KrnOptionFlags.load() & kOperativePotsToo) != 0) {
    p.Pot = 2;
    p.Status = 7;
  }
  p.Mask = PotsMask({static_cast<std::uint32_t>(p.Pot), 4, 10});
  return p;
}

std::uint32_t THWTesterSlots::SilenceEvent(PKrnConfigTreeNodeRec2 Dev, std::int32_t Code, const std::string& Text) {
  return DM().xLogEvent(Dev->id, fUserId, Code, -1, 0x204000, Dev->cust_id, -1, Text);
}

void THWTesterSlots::SilenceAlarm(PKrnConfigTreeNodeRec2 Dev, std::uint32_t EventId, std::int32_t Pot,
                                  std::int32_t Code, std::int32_t Status, const std::string& Caller) {
  xSmartUpdateAlarmWithStatusTecCode(DM(), Dev->id, Dev->cust_id, EventId, Pot, -1, Code, Status, Caller);
}

void THWTesterSlots::CardIntoAlarm(PKrnConfigTreeNodeRec2 Dev, std::int32_t Ext) {
  DM().xUpdateDeviceState(Dev->id, 7, Ext, 7);
  xUpdateCustState2(DM(), Dev->cust_id, 7, Ext, true, 0, -1, -1, true);
}

void THWTesterSlots::YxolSupervision() {
  Mark(490);
  TkrnObjCh& cache = Cache();
  for (const std::int32_t id : cache.Get_ObjectsIdsByType(169, fNameThr)) {
    Mark(491);
    CheckExit();
    if (cache.Get_ForerunnerByType(id, 152, fNameThr) == nullptr || !cache.Get_IsOurDevice(id, fNameThr)) continue;
    const PKrnConfigTreeNodeRec2 unit = cache.Get_ObjectById(id, fNameThr);
    if (unit == nullptr) continue;
    Mark(493);
    if (unit->ObjSubtype != 2) continue;
    const TDateTime now = KrnNow();
    if (unit->state_hwchanged + parYxol_SMSCmdWaitTimeout.load() * kHWTesterMinute < now && unit->state_hw == 4) {
      KrnQueueLogEvent(id, fUserId, 720, -1, 0x44000, -1, -1, unit->ObjInfo.GPSDATA.GetLastCommand(), 0, 0);
      DM().xUpdateDeviceState(id, -1, -1, 105);
      const bool alarmed = (unit->State == 2 && parArmedYxol03_NoResponseAlarm.load()) ||
                           (unit->State == 3 && parDisarmedYxol03_NoResponseAlarm.load());
      if (alarmed && unit->Socket.dt == 0 && xMPO_GetAlarmIdByIdObj(DM(), id, 2) == 0) {
        const std::uint32_t ev = DM().xLogEvent(id, fUserId, 301, InternalEventMsgId, 0x44000, -1, -1, "Авария связи");
        xMPO_SmartUpdateAlarmWithStatusTecCode(DM(), id, ev, 2, 301, "i_ExemineStates", false, "");
      }
    }
    const PKrnConfigTreeNodeRec2 base = cache.Get_ForerunnerByType(id, 168, fNameThr);
    if (base == nullptr) continue;
    const double period = base->ObjInfo.GPSBASESettings.LoopForRequest;
    if (period <= 0 || unit->Socket.dt != 0) continue;
    if (now > unit->statechanged + 3 * period * kHWTesterHour || !(unit->state_hwchanged + period * kHWTesterHour < now)) continue;
    const std::string request =
        YxolAutoPollRequest(id, unit->ObjInfo.GPSDATA.IdxLast, unit->ObjInfo.GetGPSPhone());
    if (TKrnGPSMessageHandler* gps = KrnGPSMsgHandler.load()) {
      DM().xUpdateDeviceState(id, -1, -1, 4);
      gps->AddMsg(300, 0, request, "Kernel By Test", -1);
    }
  }
}

void THWTesterSlots::GsmDeviceTest() {
  Mark(500);
  fDTStartTestingGSMOPs = KrnNow() + kHWTesterMinute;
  const TSilencePot pot = SilencePot();
  TkrnObjCh& cache = Cache();
  for (const std::int32_t id : cache.Get_GSM_OPIds(true, fNameThr)) {
    Mark(503);
    CheckExit();
    const TDateTime now = KrnNow();
    const PKrnConfigTreeNodeRec2 dev = cache.Get_ObjectById(id, fNameThr);
    if (!ActiveNode(dev) || !ActiveNode(cache.Get_ObjectById(dev->parID, fNameThr))) continue;
    const std::int32_t checkPeriod = dev->ObjInfo.CheckPeriod;
    if (dev->cust_id <= 0 || checkPeriod <= 0 || !(dev->ObjInfo.PrevChecked < now)) continue;
    const TDateTime period = checkPeriod * kHWTesterMinute;
    const TDateTime since = now - dev->state_hwchanged;
    bool due = !IsDevSubtype417or425(dev->objType, dev->ObjSubtype) || since <= period;
    if (!due) {
      // The unit's own channel (logical address 0) may report for it.
      const PKrnConfigTreeNodeRec2 child = cache.Get_ObjectByLaAndType(id, 0, 157, fNameThr);
      due = child == nullptr || now - child->state_hwchanged > period;
    }
    if (due && since > period) {
      std::int32_t st = 0;
      std::int32_t ext = 0;
      TDateTime stateDt = 0;
      xGetCustStatusInfo(DM(), dev->cust_id, st, ext, stateDt);
      const std::uint32_t alarm = xGetExistingAlarmByCustId(DM(), dev->cust_id, pot.Mask, false, 0);
      TAlarmRec rec{};
      const bool haveRec = alarm != 0 && xGetAlarmRecByAlarmId(DM(), alarm, rec);
      const bool renewal = st == 7 && haveRec && (rec.AlarmFact & 0x800) != 0 && rec.id_Glass == 4 && ext != 45;
      if (st != 7 || alarm == 0 || renewal) {
        const std::uint32_t ev = SilenceEvent(dev, 737, Format("%d мин.", checkPeriod));
        CardIntoAlarm(dev, 45);
        if (alarm == 0)
          SilenceAlarm(dev, ev, pot.Pot, 737, pot.Status, "HWTester.GSM_OPs_Test");
        else if (renewal)
          SilenceAlarm(dev, ev, 2, 737, pot.Status, "HWTester.GSM_OPs_Test");
        else if (haveRec && (rec.AlarmFact & 0x3) != 0)
          xDoUpdateAlarmAttrs(DM(), dev->cust_id, 0, (rec.AlarmFact & ~0x3) | pot.Status, 737, alarm, false, false);
      }
    }
    dev->ObjInfo.PrevChecked = since <= period ? dev->state_hwchanged + period : now + period;
  }
}

void THWTesterSlots::MobileTerminalTest() {
  Mark(520);
  fDTStartTestingMobTC = KrnNow() + 30 * kHWTesterMinute;
  const TSilencePot pot = SilencePot();
  TkrnObjCh& cache = Cache();
  for (const std::int32_t id : cache.Get_MobTC_list(true, fNameThr)) {
    Mark(522);
    CheckExit();
    const TDateTime now = KrnNow();
    const PKrnConfigTreeNodeRec2 t = cache.Get_ObjectById(id, fNameThr);
    if (!ActiveNode(t) || !ActiveNode(cache.Get_ObjectById(t->parID, fNameThr))) continue;
    const std::int32_t checkPeriod = t->ObjInfo.CheckPeriod;
    if (t->cust_id <= 0 || checkPeriod <= 0 || !(t->ObjInfo.PrevChecked < now)) continue;
    if (t->Socket.dt != 0 && t->ObjInfo.LayoutA.GPRS_ConMode == 2) continue;
    if (!(now - t->state_hwchanged > checkPeriod * kHWTesterHour)) continue;
    std::int32_t st = 0;
    std::int32_t ext = 0;
    TDateTime stateDt = 0;
    xGetCustStatusInfo(DM(), t->cust_id, st, ext, stateDt);
    const std::string text = Format("%d час.", checkPeriod);
    if (st == 7) {
      if (!xIsExistingAlarmByCustId(DM(), t->cust_id, PotsMask({2, 4, 10}), 0))
        SilenceAlarm(t, SilenceEvent(t, 737, text), pot.Pot, 737, pot.Status, "HWTester.MobTC_Test");
      continue;
    }
    SilenceAlarm(t, SilenceEvent(t, 737, text), pot.Pot, 737, pot.Status, "HWTester.MobTC_Test");
    CardIntoAlarm(t, 45);
  }
}

void THWTesterSlots::ContactIdObjectTest() {
  Mark(540);
  fDTStartTestingCIdOPs = KrnNow() + 5 * kHWTesterMinute;
  const TSilencePot pot = SilencePot();
  TkrnObjCh& cache = Cache();
  for (const std::int32_t id : cache.Get_ObjectsIdsByTypeSubType(157, 411, fNameThr)) {
    Mark(542);
    CheckExit();
    const TDateTime now = KrnNow();
    const PKrnConfigTreeNodeRec2 o = cache.Get_ObjectById(id, fNameThr);
    if (!ActiveNode(o) || !ActiveNode(cache.Get_ObjectById(o->parID, fNameThr))) continue;
    const std::int32_t checkPeriod = o->ObjInfo.CheckPeriod;
    if (checkPeriod <= 0) continue;
    std::int32_t st = 0;
    std::int32_t ext = 0;
    TDateTime stateDt = 0;
    if (now - o->state_hwchanged <= checkPeriod * kHWTesterHour || !xGetCustStatusInfo(DM(), o->cust_id, st, ext, stateDt)) {
      o->ObjInfo.PrevChecked = now;
      continue;
    }
    const std::string text = Format("%d ч.", checkPeriod);
    if (st == 7) {
      const bool missing = (KrnOptionFlags.load() & kOperativePotsToo) != 0
                               ? !xIsExistingAlarmByCustId(DM(), o->cust_id, PotsMask({2, 4, 10}), 0)
                               : xGetAlarmIdByCustID(DM(), o->cust_id, pot.Pot) == 0;
      if (!missing) continue;
      const std::int32_t code = (ext == 49 || ext == 89) ? 316 : (ext == 48 || ext == 90) ? 315 : 737;
      SilenceAlarm(o, SilenceEvent(o, code, text), pot.Pot, code, pot.Status, "HWTester.ContactId_Test");
      continue;
    }
    const bool armed = st == 2;
    const std::int32_t code = armed ? 316 : 315;
    SilenceAlarm(o, SilenceEvent(o, code, text), pot.Pot, code, pot.Status, "HWTester.ContactId_Test");
    CardIntoAlarm(o, armed ? 89 : 90);
  }
}

}  // namespace qardoa::krn
