#include "kernel/intake/alarm_on_timer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_distribution.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/device_state_derivation.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_support.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kPanelType = 157;
constexpr std::int32_t kLoopType = 162;
constexpr std::int32_t kZonePoll = 61;
constexpr std::int32_t kPolledEvent = 591;
constexpr std::int32_t kBranchAlarmEvent = 610;
constexpr std::string_view kThread = "AlarmOnTimer";

std::mutex SinkLock;
TAlarmAttrUpdateSink SinkOverride;

bool QueueAlarmAttrUpdates(const TAlarmAttrUpdateList& List) {
  TAlarmAttrUpdateSink sink;
  {
    const std::lock_guard lock(SinkLock);
    sink = SinkOverride;
  }
  if (sink) return sink(List);
  TKrnAlarmsHandler* alarms = KrnAlarmsHandler();
  return alarms != nullptr && alarms->AddAAUToList(List);
}

// The updates of one poll, in the list the alarm thread takes.
class TAlarmUpdates {
 public:
  void Add(std::int32_t Kind, std::int32_t EvCode, std::uint32_t AlarmId) {
    if (fList.ListCount >= TKrnAlarmsHandler::kAAUMaxCount) return;
    const TAlarmAttrUpdateListRec entry{Kind, EvCode, AlarmId, 0};
    std::memcpy(fList.IdList.data() + sizeof(entry) * static_cast<std::size_t>(fList.ListCount), &entry,
                sizeof(entry));
    ++fList.ListCount;
  }
  std::int32_t Count() const { return fList.ListCount; }
  const TAlarmAttrUpdateList& List() const { return fList; }

 private:
  TAlarmAttrUpdateList fList;
};

// The "AOT" lines of one card.
class TAotLog {
 public:
  TAotLog(bool On, std::int32_t DevId, std::int32_t CardId) : fOn(On), fDevId(DevId), fCardId(CardId) {
    if (!fOn) return;
    if (TkrnCustsCh* cards = kcusts.load(); cards != nullptr && CardId > 0) fNumber = cards->Get_CustNumStrById(CardId);
  }
  void Line(const std::string& Text) const {
    if (fOn) WriteToNamedLog("AOT", Format("№%s Id=%d Cid=%d - %s", fNumber, fDevId, fCardId, Text), true, 0);
  }
  void Line(const std::string& Text, std::int32_t Count) const {
    if (fOn) WriteToNamedLog("AOT", Format("№%s Id=%d Cid=%d - %s(%d)", fNumber, fDevId, fCardId, Text, Count), true, 0);
  }

 private:
  bool fOn;
  std::int32_t fDevId;
  std::int32_t fCardId;
  std::string fNumber;
};

bool CardPair(TDM_44& DM, std::int32_t CardId, std::int32_t& State, std::int32_t& StateEx) {
  TDateTime at = 0;
  State = 0;
  StateEx = 0;
  return CardId > 0 && xGetCustStatusInfo(DM, CardId, State, StateEx, at);
}

std::uint32_t Pots2410() { return KrnPotNumToMask(2) | KrnPotNumToMask(4) | KrnPotNumToMask(10); }

// A link-failure alarm of the card in pot 2; its id, or 0 with Why filled.
std::uint32_t LinkFailureAlarm(TDM_44& DM, std::int32_t CardId, std::string& Why) {
  std::int32_t code = 0;
  const std::uint32_t alarm = xGetAlarmIdAndEvCodeByCustID(DM, CardId, 2, code);
  if (alarm == 0) {
    Why = "alarm not found";
    return 0;
  }
  if (!IsSpecialEventCode(code)) {
    Why = "wrong ev_code:\"" + KrnEventCodeToStr(code) + "\"";
    return 0;
  }
  return alarm;
}

// Settles a zone's card at 7/49 and marks its alarm as such.
bool SettleZone(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t CardId, std::uint32_t AlarmId, std::int32_t Code) {
  const bool written = xUpdateCustState2(DM, CardId, 7, 49, false, 0, -1, -1, true);
  MHR.AlarmViewParam = 1;
  xDoUpdateAlarmAttrs(DM, CardId, -1, MHR.AlarmViewParam, Code, AlarmId, false, false);
  return written;
}

}  // namespace

void SetAlarmAttrUpdateSink(TAlarmAttrUpdateSink Sink) {
  const std::lock_guard lock(SinkLock);
  SinkOverride = std::move(Sink);
}

std::vector<std::uint8_t> BuildZoneBitmap(const std::vector<std::int32_t>& Zones) {
  std::int32_t top = 0;
  for (const std::int32_t n : Zones)
    if (n >= 1 && n <= 255 * 8) top = std::max(top, n);
  const std::size_t setBytes = top > 0 ? static_cast<std::size_t>((top - 1) / 8 + 1) : 0;
  std::vector<std::uint8_t> bitmap(2 + setBytes, 0);
  bitmap[0] = static_cast<std::uint8_t>(top / 8 + 1);
  bitmap[1] = static_cast<std::uint8_t>(setBytes);
  for (const std::int32_t n : Zones)
    if (n >= 1 && n <= top) bitmap[2 + static_cast<std::size_t>((n - 1) / 8)] |= static_cast<std::uint8_t>(1u << ((n - 1) % 8));
  return bitmap;
}

std::vector<std::int32_t> ReadZoneBitmap(std::span<const std::uint8_t> ZoneBitmap, bool& Cut) {
  Cut = false;
  std::vector<std::int32_t> zones;
  if (ZoneBitmap.size() < 2) {
    Cut = !ZoneBitmap.empty() && ZoneBitmap[0] != 0;
    return zones;
  }
  std::size_t count = ZoneBitmap[1];
  const std::size_t brought = ZoneBitmap.size() - 2;
  if (count > brought) {
    Cut = true;
    count = brought;
  }
  for (std::size_t i = 0; i < count; ++i)
    for (std::int32_t bit = 0; bit < 8; ++bit)
      if ((ZoneBitmap[2 + i] & (1u << bit)) != 0) zones.push_back(static_cast<std::int32_t>(i) * 8 + bit + 1);
  return zones;
}

bool StartAlarmOnTimer(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t /*Mode*/, std::int32_t EventCode) {
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 device = cache != nullptr ? cache->Get_ObjectById(MHR.OP_id, kThread) : nullptr;
  if (device == nullptr) return false;
  const bool zorvi = isVekraAEx(device->objType, device->ObjSubtype, false);
  const bool kind = IsDevSubtype300to317(device->objType, device->ObjSubtype, false) || zorvi ||
                    (MHR.OPType == kPanelType && (MHR.OPSubtype == 425 || MHR.OPSubtype == 700));
  if (!kind) return false;
  const Tabc zones = zorvi ? cache->Get_ChildsByFunction(MHR.OP_id, IsChildPanel717or721, true, kThread)
                           : cache->Get_ChildsIdsByObjIDandType(MHR.OP_id, kPanelType, kThread);
  const std::int32_t code = EventCode > 0 ? EventCode : MHR.EventCode;
  bool result = false;
  for (const std::int32_t id : zones) {
    const PKrnConfigTreeNodeRec2 zone = cache->Get_ObjectById(id, kThread);
    std::int32_t st = 0, ex = 0;
    if (zone == nullptr || !KrnObjIsActive(zone->isActive) || !CardPair(DM, zone->cust_id, st, ex) || st != 7) continue;
    const std::uint32_t alarm = xGetExistingAlarmByCustId(DM, zone->cust_id, Pots2410(), false, 0);
    if (alarm == 0) continue;
    TAlarmRec rec{};
    const bool hasRec = xGetAlarmRecByAlarmId(DM, alarm, rec);
    const std::int32_t alarmCode = hasRec ? rec.AlarmStatus : 0;
    const std::int32_t flags = hasRec ? rec.AlarmFact : 0;
    const std::int32_t alarmKind = hasRec ? (rec.AlarmFact & 0xFF) : 2;
    if (!IsSpecialEventCode(alarmCode)) continue;
    if (!IsChildPanel717or721(zone->objType, zone->ObjSubtype)) {
      if (!IsDevSubtypeGroup200(zone->objType, zone->ObjSubtype)) continue;
      std::int32_t ns = 0, nex = 0, nhw = -1;
      if (!xGetMSlSZNewState(DM, zone->id, st, ns, nex, nhw, false, false)) continue;
      result = xUpdateCustState2(DM, zone->cust_id, ns, nex, false, 0, -1, -1, true);
      DM.xUpdateDeviceState(zone->id, ns, nex, nhw);
      if (const std::uint32_t still = xGetExistingAlarmByCustId(DM, zone->cust_id, Pots2410(), false, 0)) {
        MHR.AlarmViewParam = nex == 49 ? 1 : nex == 48 ? 2 : 0;
        xDoUpdateAlarmAttrs(DM, zone->cust_id, -1, MHR.AlarmViewParam, code, still, false, false);
      }
    } else if ((flags & 0x800) != 0 || alarmKind != 4) {
      std::int32_t count = 0;
      if (IsCountedEventCode2(st, ex, count)) {
        TKrnMsgHandlerRec copy = MHR;
        copy.SlaveId = zone->id;
        copy.SlaveNum = zone->LA;
        result = PollAlarmZones(copy, DM, KrnLogAOT.load());
      } else {
        result = SettleZone(MHR, DM, zone->cust_id, alarm, code);
      }
    } else {
      result = SettleZone(MHR, DM, zone->cust_id, alarm, code);
    }
  }
  return result;
}

bool PollAlarmZones(TKrnMsgHandlerRec& MHR, TDM_44& DM, bool Log) {
  if (MHR.OP_id <= 0) return false;
  const TAotLog aot(Log, MHR.OP_id, MHR.cust_id);
  if (TCockedEventHandler* awaited = KrnCockedEvents.load()) {
    std::array<std::uint8_t, 256> params{};
    const std::int32_t cmd = awaited->GetPCComandByCustId3(MHR.cust_id, params.data(), 0);
    if ((cmd & 0xFFFF) == kZonePoll && params[0] != 0) {
      aot.Line("Already started...");
      return false;
    }
  }
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 device = cache != nullptr ? cache->Get_ObjectById(MHR.OP_id, kThread) : nullptr;
  if (device == nullptr) {
    aot.Line("Not entered due to device not found");
    return false;
  }
  const bool sub700 = device->objType == kPanelType && device->ObjSubtype == 700;
  if (device->cust_id != MHR.cust_id && !sub700) {
    const std::int32_t deviceCard = device->cust_id, messageCard = MHR.cust_id;
    aot.Line(Format("Not entered due to op^.Cust_Id=%d<>MHR.Cust_Id=%d", deviceCard, messageCard));
    return false;
  }
  const bool secondTest = IsDevSubtype700to722(device->objType, device->ObjSubtype, false, false) && !sub700;
  const auto counted = [secondTest](std::int32_t St, std::int32_t Ex, std::int32_t& Count) {
    return secondTest ? IsCountedEventCode2(St, Ex, Count) : IsCountedEventCode(St, Ex, Count);
  };
  std::int32_t entryCount = 0;
  if (!counted(MHR.Cust_Status, MHR.Cust_StatusEx, entryCount)) {
    const std::int32_t st = MHR.Cust_Status, ex = MHR.Cust_StatusEx;
    aot.Line(Format("Not entered due to st=%d,st_ex=%d", st, ex));
    return false;
  }
  TAlarmUpdates updates;
  std::vector<std::int32_t> bits;
  std::int32_t target = MHR.OP_id;
  if (!sub700) {
    Tabc zones;
    if (isVekraAEx(device->objType, device->ObjSubtype, false))
      zones = cache->GetZorviIntZones(MHR.OP_id);
    else if (IsDevSubtype300to317(device->objType, device->ObjSubtype, false))
      zones = cache->Get_ChildsIdsByObjIDandType(MHR.OP_id, kPanelType, kThread);
    else
      zones = cache->Get_ChildsIdsByObjIDandType(MHR.OP_id, kLoopType, kThread);
    std::int32_t refSt = MHR.Cust_Status, refEx = MHR.Cust_StatusEx, diffCnt = 0, count = 0;
    for (const std::int32_t id : zones) {
      const PKrnConfigTreeNodeRec2 zone = cache->Get_ObjectById(id, kThread);
      if (zone == nullptr || !KrnObjIsActive(zone->isActive) || zone->objType != kLoopType || zone->ObjSubtype == 7)
        continue;
      if (zone->cust_id <= 0) {
        const std::int32_t zoneId = zone->id;
        aot.Line(Format("Loop break due to ObjId=%d no cust", zoneId));
        continue;
      }
      std::int32_t st = 0, ex = 0;
      CardPair(DM, zone->cust_id, st, ex);
      const bool same = st == refSt && ex == refEx;
      const bool autoPass = counted(st, ex, count);
      if (!same && !(diffCnt == 0 && autoPass)) {
        aot.Line(Format("Loop break due to DiffCnt=%d,st(%d:%d),st_ex(%d:%d),Auto=%d", diffCnt, st, refSt, ex, refEx,
                        autoPass ? 1 : 0));
        continue;
      }
      if (!same && st == 7) {
        ++diffCnt;
        refSt = st;
        refEx = ex;
      }
      std::string why;
      const std::uint32_t alarm = LinkFailureAlarm(DM, zone->cust_id, why);
      if (alarm == 0) {
        aot.Line("Loop break due to " + why);
        continue;
      }
      updates.Add(kAAUKindMarkPolled, kPolledEvent, alarm);
      bits.push_back(zone->LA);
    }
  } else if (const PKrnConfigTreeNodeRec2 slave = cache->Get_ObjectById(MHR.SlaveId, kThread)) {
    std::int32_t st = 0, ex = 0;
    std::string why;
    if (KrnObjIsActive(slave->isActive) && IsDevSubtypeGroup200(slave->objType, slave->ObjSubtype) &&
        CardPair(DM, slave->cust_id, st, ex) && !((st == 3 || st == 7) && ex != 34))
      if (const std::uint32_t alarm = LinkFailureAlarm(DM, slave->cust_id, why)) {
        updates.Add(kAAUKindMarkPolled, kPolledEvent, alarm);
        bits.push_back(slave->LA + 1);
        target = slave->id;
      }
  }
  if (updates.Count() == 0) {
    aot.Line("No armed zones", 0);
    return false;
  }
  if (!QueueAlarmAttrUpdates(updates.List()))
    KrnLogError("Queueing AAU_Packet failed!", "Ala id's cnt=" + std::to_string(updates.Count()));
  const std::vector<std::uint8_t> bitmap = BuildZoneBitmap(bits);
  KrnBuildAndRunCommand(MHR.cust_id, target, kZonePollCommand, DM, 0, 0, 0, 0,
                        std::string(bitmap.begin(), bitmap.end()));
  aot.Line("AOT started", updates.Count());
  return true;
}

bool ApplySpaaZones(std::int32_t DevId, std::span<const std::uint8_t> ZoneBitmap, TDM_44& DM, bool Log) {
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 device = cache != nullptr ? cache->Get_ObjectById(DevId, kThread) : nullptr;
  const TAotLog aot(Log, DevId, device != nullptr ? device->cust_id : 0);
  if (device == nullptr) {
    aot.Line(Format("Device Id=%d not found", DevId));
    return false;
  }
  if (ZoneBitmap.empty() || ZoneBitmap[0] == 0) {
    aot.Line(std::string("Not entered due to ") + (ZoneBitmap.empty() ? "No zone's bitmap!" : "Zone's bitmap is empty!"));
    return false;
  }
  bool cut = false;
  const std::vector<std::int32_t> zones = ReadZoneBitmap(ZoneBitmap, cut);
  if (cut)
    KrnLogError("ApplySpaaZones", Format("Device Id=%d: the zone set claims %d bytes, the bitmap brings %d", DevId,
                                         ZoneBitmap.size() > 1 ? static_cast<std::int32_t>(ZoneBitmap[1]) : 0,
                                         ZoneBitmap.size() > 2 ? static_cast<std::int32_t>(ZoneBitmap.size() - 2) : 0));
  const bool zorvi = isVekraAEx(device->objType, device->ObjSubtype, false);
  const bool panels = IsDevSubtype300to317(device->objType, device->ObjSubtype, false);
  TAlarmUpdates updates;
  std::int32_t count = 0;
  for (const std::int32_t n : zones) {
    const std::int32_t id = zorvi ? cache->GetZorviZoneByNum2(DevId, n)
                                  : cache->Get_ObjIdByLaAndType(DevId, n, panels ? kPanelType : kLoopType, kThread);
    const PKrnConfigTreeNodeRec2 zone = id > 0 ? cache->Get_ObjectById(id, kThread) : nullptr;
    if (zone == nullptr || zone->cust_id <= 0 || zone->cust_id == device->cust_id || !KrnObjIsActive(zone->isActive))
      continue;
    std::int32_t st = 0, ex = 0;
    if (!CardPair(DM, zone->cust_id, st, ex) || !IsCountedEventCode(st, ex, count)) continue;
    std::int32_t code = 0;
    const std::uint32_t alarm = xGetAlarmIdAndEvCodeByCustID(DM, zone->cust_id, 2, code);
    if (alarm != 0 && code == kPolledEvent) updates.Add(kAAUKindBranchAlarm, kBranchAlarmEvent, alarm);
  }
  if (updates.Count() == 0) {
    aot.Line("SPAA - No proper zone");
    return false;
  }
  aot.Line(Format("SPAA - Proper Zones=%d", updates.Count()));
  if (!QueueAlarmAttrUpdates(updates.List()))
    KrnLogError("Queueing AAU_Packet failed!", "Ala id's cnt=" + std::to_string(updates.Count()));
  return true;
}

}  // namespace qardoa::krn
