#include "kernel/requests/manual_state_requests.h"

#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/alarms/alarm_distribution.h"
#include "kernel/channels/controller_jobs.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {
namespace {

constexpr const char* kSetStateTag = "TCorraNetServerMsgHandler.ServerMessageHandler->crrSetUpdateState";
constexpr const char* kSetStateDTag = "TCorraNetServerMsgHandler.ServerMessageHandler->crrSetUpdateStateD";

constexpr std::int32_t kGuarded = 2;
constexpr std::int32_t kNotGuarded = 3;
constexpr std::int32_t kTriggered = 6;
constexpr std::int32_t kAlarm = 7;
constexpr std::int32_t kCaseOpened = 72;
constexpr std::int32_t kCaseClosed = 93;
constexpr std::int32_t kDeviceFailure = 110;
constexpr std::int32_t kPanelType = 157;
constexpr std::int32_t kLoopType = 162;
constexpr std::int32_t kPlainAlarmCode = 512;
constexpr std::int32_t kIssCaseBit = 0x40;
constexpr std::uint32_t kManualEventClass = 0x40044000;

std::int32_t StateBodyInt(const TRequestContext& Ctx, std::int32_t At) {
  std::int32_t v = 0;
  std::memcpy(&v, Ctx.Body + At, 4);
  return v;
}

std::string StateBodyText(const TRequestContext& Ctx) {
  return BufToStrCodepage(Ctx.Body, Ctx.Len > 0 ? Ctx.Len : 0);
}

// A copy of the cached node; false when the cache does not hold the object.
bool CachedNode(std::int32_t Id, const std::string& ThreadName, TKrnConfigTreeNodeRec2& Node) {
  TkrnObjCh* objects = kc.load();
  return Id > 0 && objects != nullptr && objects->Get_ObjectById2(Id, &Node, ThreadName) && Node.id == Id;
}

bool CachedNodeOfCard(std::int32_t CustId, const std::string& ThreadName, TKrnConfigTreeNodeRec2& Node) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr || CustId < 1) return false;
  const PKrnConfigTreeNodeRec2 found = objects->Get_ObjectByCustId(CustId, ThreadName);
  return found != nullptr && CachedNode(found->id, ThreadName, Node);
}

std::uint32_t SparedPots(std::uint32_t First, std::uint32_t Second = 0) {
  return KrnPotNumToMask(First) | (Second != 0 ? KrnPotNumToMask(Second) : 0);
}

// What 1283 learns of the device before it writes anything.
struct TManualState {
  std::int32_t DevId = 0;
  std::int32_t CustId = -1;
  std::int32_t State = 0;
  std::int32_t HWState = 0;
  std::int32_t ExtState = 0;
  std::int32_t Mode = 0;
  std::int32_t CurState = 0;
  std::int32_t CurExt = 0;
  std::int32_t ViewParam = 0;
  bool NodeFound = false;
  TKrnConfigTreeNodeRec2 Node{};
  bool Responder = false;
  bool TableDevice = false;
  bool ChildReset = false;
  bool DropSnapshot = false;
};

void ClassifyDevice(TDM_44& DM, TManualState& S) {
  TkrnObjCh& objects = *kc.load();
  const std::int32_t type = S.Node.objType;
  const std::int32_t subtype = S.Node.ObjSubtype;
  std::int32_t qardoType = S.Node.ObjInfo.QardoType;
  if (qardoType <= 0) qardoType = objects.Get_QardoTypeByObjId(S.DevId);
  if (isVekraA(type, subtype, 0, true)) {
    if (S.Mode == 1 && S.State == kGuarded) {
      objects.UpdateOP_ISS_bit(DM.thrname, S.DevId, kIssCaseBit, false, false);
    } else if (S.Mode == 0 && (S.Node.ObjInfo.LayoutA.IntOPSensors & 0x48) == 0x40) {
      // The case was reported open and never closed: the operator's reset closes it.
      objects.UpdateOP_ISS_bit(DM.thrname, S.DevId, kIssCaseBit, false, false);
      S.State = kAlarm;
      S.ExtState = kCaseClosed;
      S.Mode = 1;
    }
  } else if (IsDevSubtypeGroup200(type, subtype)) {
    S.Responder = true;
    S.DropSnapshot = true;
  }
  if (type == kPanelType) {
    S.TableDevice = IsCodeInTables(qardoType, subtype);
    S.ChildReset = !S.TableDevice && !IsDevSubtypeGroup100(type, subtype) && !S.Responder;
  } else {
    S.TableDevice = false;
    S.ChildReset = true;
  }
}

void WriteDeviceState(TDM_44& DM, TManualState& S) {
  if (S.ExtState == kTriggered) {
    DM.xUpdateDeviceState(S.DevId, kAlarm, kTriggered, kAlarm);
  } else if (S.State == kCaseOpened) {
    S.ExtState = kCaseOpened;
    S.State = kAlarm;
    DM.xUpdateDeviceState(S.DevId, kAlarm, kCaseOpened, S.HWState);
  } else if (!S.Responder) {
    DM.xUpdateDeviceState(S.DevId, S.State, S.ExtState, S.HWState);
  }
}

void RaiseManualAlarm(TDM_44& DM, const TManualState& S, std::int32_t TecCode) {
  xSmartUpdateAlarmWithStatusTecCode(DM, S.Node.id, S.Node.cust_id, DM.xGetNextEventId(), 2, -1, TecCode,
                                     S.ViewParam, kSetStateTag);
}

std::int32_t ResponderAlarmCode(const TManualState& S) { return KrnAlarmStateToEventCode(kAlarm, S.ExtState, false); }

void ResetZone(TDM_44& DM, TManualState& S) {
  TkrnObjCh& objects = *kc.load();
  xRemoveAlarmByCust_id(DM, S.CustId, false, SparedPots(5, 7), 2);
  std::int32_t zone = S.Node.ZONE_ID;
  if (zone <= 0) zone = objects.Get_ZoneIdByCustId(S.CustId);
  if (S.TableDevice || S.Responder)
    xUpdateDeviceStateKeepAlarm(DM, S.DevId, S.State, S.ExtState, S.State, true);
  else
    xUpdateAllZoneDeviceStatesKeepAlarm(DM, zone, S.DevId, S.State, S.ExtState, S.State, true, false);
  if (!S.ChildReset || objects.Get_ZonesPresent(S.DevId)) return;
  for (const std::int32_t childId : objects.Get_ChildsIdsByObjID(S.DevId, false, DM.thrname)) {
    TKrnConfigTreeNodeRec2 child{};
    if (!CachedNode(childId, DM.thrname, child) || child.objType != kLoopType) continue;
    if (child.ObjSubtype == 3 || child.ObjSubtype == 4 || child.ObjSubtype == 8)
      xUpdateDeviceStateKeepAlarm(DM, childId, kGuarded, 0, kGuarded, true);
  }
}

void SetAlarmByHand(TDM_44& DM, TManualState& S) {
  TkrnObjCh& objects = *kc.load();
  if (S.TableDevice) {
    xUpdateDeviceStateKeepAlarm(DM, S.DevId, kAlarm, S.ExtState, kAlarm, false);
  } else if (S.Responder) {
    if (!(S.CurState == S.State && objects.Get_AlarmedSiblingCnt(S.DevId) != 0))
      xUpdateDeviceStateKeepAlarm(DM, S.DevId, kAlarm, S.ExtState, kAlarm, false);
  } else {
    xUpdateAllZoneDeviceStatesKeepAlarm(DM, S.Node.ZONE_ID, S.DevId, kAlarm, S.ExtState, kAlarm, false, false);
  }
  if (S.ExtState != kDeviceFailure && S.ChildReset && !objects.Get_ZonesPresent(S.DevId)) {
    if (const PKrnConfigTreeNodeRec2 child = objects.Get_FirstChildByType(S.DevId, kLoopType, 4, DM.thrname))
      xUpdateDeviceStateKeepAlarm(DM, child->id, kGuarded, 0, kGuarded, true);
  }
  if (S.Responder && S.State == S.CurState) return;
  RaiseManualAlarm(DM, S, S.Responder ? ResponderAlarmCode(S) : kPlainAlarmCode);
}

// Steps after the card state was read, for a cached device of a known card.
void ApplyManualState(TDM_44& DM, TManualState& S, const TRequestContext& Ctx) {
  if (S.Mode == 0) {
    bool continueAsPlain = true;
    if (S.Responder) {
      if (S.State != kAlarm && S.CurState == kAlarm) {
        S.State = S.CurState;
        S.ExtState = S.CurExt;
      }
      std::int32_t hw = S.State;
      const std::int32_t result =
          DM.xTryToSetOtvetchikStates(S.DevId, S.State, S.ExtState, hw, Ctx.Handler.LRHR.link, false);
      S.DropSnapshot = false;
      if (result == kAlarm) {
        S.State = kAlarm;
        RaiseManualAlarm(DM, S, ResponderAlarmCode(S));
        continueAsPlain = false;
      }
    }
    if (continueAsPlain) {
      const std::string text =
          kc.load()->Get_LabelByObjId(KrnAppObjId.load()) + " (" + KrnStateToStr(static_cast<std::uint32_t>(S.State)) + ")";
      DM.xLogEvent(S.DevId, Ctx.Handler.US_op_id, 832, -1, kManualEventClass, S.CustId, -1, text);
      if (S.CurState == kAlarm && (S.State == kGuarded || S.State == kNotGuarded))
        xRemoveAlarmByCust_id(DM, S.CustId, false, SparedPots(5, 7), 2);
    }
  }
  xUpdateCustState2(DM, S.CustId, S.State, S.ExtState, true, 0, -1, -1, true);
  if ((S.State == kGuarded || S.State == kNotGuarded) && S.Mode == 1) {
    ResetZone(DM, S);
  } else if (S.State == kGuarded && S.ExtState == kTriggered) {
    RaiseManualAlarm(DM, S, kPlainAlarmCode);
  } else if (S.State == kAlarm && S.Mode == 1) {
    SetAlarmByHand(DM, S);
  } else if (S.State == kAlarm && !S.Responder) {
    if (S.TableDevice)
      xUpdateDeviceStateKeepAlarm(DM, S.DevId, kAlarm, S.ExtState, kAlarm, false);
    else
      xUpdateAllZoneDeviceStatesKeepAlarm(DM, S.Node.ZONE_ID, S.DevId, kAlarm, S.ExtState, kAlarm, false, false);
  }
}

void SetStateByHand(TDM_44& DM, TManualState& S, const TRequestContext& Ctx) {
  TkrnObjCh* objects = kc.load();
  S.NodeFound = CachedNode(S.DevId, DM.thrname, S.Node);
  if (S.NodeFound) ClassifyDevice(DM, S);
  if (objects != nullptr) S.CustId = objects->Get_CustIdByObjId(S.DevId);
  WriteDeviceState(DM, S);
  TDateTime stateTime = 0;
  if (xGetCustStatusInfo(DM, S.CustId, S.CurState, S.CurExt, stateTime) && S.CurState == kAlarm &&
      S.State == kAlarm) {
    S.ViewParam = S.ExtState == 49 ? 1 : S.ExtState == 48 ? 2 : 5;
    if (S.NodeFound && IsDevSubtypeGroup412(S.Node.objType, S.Node.ObjSubtype, true) && S.ExtState == 0 &&
        S.CurExt != 0)
      S.ExtState = S.CurExt;
  }
  if (!S.NodeFound || S.State < 0 || S.CustId < 1) return;
  ApplyManualState(DM, S, Ctx);
}

// The state written from the duty-officer workstation after its alarm rule.
void WriteAlarmFromDuty(TDM_44& DM, const TKrnConfigTreeNodeRec2& Node, std::int32_t Id, std::int32_t CState,
                        std::int32_t CStateEx, std::int32_t State, std::int32_t StateEx, std::int32_t StateHW,
                        std::int32_t Code, std::uint32_t EvClass, std::int32_t Pot) {
  xRemoveAlarmByCust_id(DM, Id, false, SparedPots(5), 2);
  xUpdateCustState2(DM, Id, CState, CStateEx, true, 0, -1, -1, true);
  DM.xUpdateDeviceState(Node.id, State, StateEx, StateHW);
  const std::uint32_t eventId = DM.xLogEvent(Node.id, KrnAppObjId.load(), Code, -1, EvClass, Id, -1, "");
  xSmartUpdateAlarmWithStatusTecCode(DM, Node.id, Id, eventId, Pot, -1, Code, 0, kSetStateDTag);
}

void SetStateFromDuty(TDM_44& DM, const std::string& Xml) {
  const std::int32_t id = GetValueFromXML(Xml, "id", -1);
  TKrnConfigTreeNodeRec2 node{};
  if (!CachedNodeOfCard(id, DM.thrname, node)) return;
  const std::int32_t cState = GetValueFromXML(Xml, "cState", -1);
  const std::int32_t cStateEx = GetValueFromXML(Xml, "cStateEx", -1);
  const std::int32_t state = GetValueFromXML(Xml, "State", -1);
  const std::int32_t stateEx = GetValueFromXML(Xml, "StateEx", -1);
  const std::int32_t stateHW = GetValueFromXML(Xml, "StateHW", -1);
  if (cStateEx == kTriggered && cState == kGuarded && id >= 1) {
    WriteAlarmFromDuty(DM, node, id, cState, cStateEx, state, stateEx, stateHW, 511, 0x44000, 1);
    if (TKrnAlarmsHandler* alarms = KrnAlarmsHandler()) alarms->BringTroubleTestForward();
    return;
  }
  if (cState == kAlarm && id >= 1) {
    WriteAlarmFromDuty(DM, node, id, cState, cStateEx, state, stateEx, stateHW, kPlainAlarmCode, 0x44000, 2);
    return;
  }
  if (cState >= 0 && id >= 1) {
    xUpdateCustState2(DM, id, cState, cStateEx, true, 0, -1, -1, true);
    xRemoveAlarmByCust_id(DM, id, false, SparedPots(5), 2);
    // Only arming and disarming have an event; any other card state is written silently.
    if (cState == kGuarded) DM.xLogEvent(node.id, KrnAppObjId.load(), 501, -1, 0x41000, id, -1, "");
    if (cState == kNotGuarded) DM.xLogEvent(node.id, KrnAppObjId.load(), 502, -1, 0x42000, id, -1, "");
  }
  if (state >= 0 && node.id >= 1) {
    DM.xUpdateDeviceState(node.id, state, stateEx, stateHW);
    xUpdateAllZoneDeviceStatesKeepAlarm(DM, node.ZONE_ID, node.id, state, stateEx, stateHW, true, false);
  }
}

void UpdateSerialNum(TDM_44& DM, std::int32_t CardId, std::int32_t Serial) {
  TKrnConfigTreeNodeRec2 node{};
  if (!CachedNodeOfCard(CardId, DM.thrname, node)) return;
  if (node.objType == kLoopType && !CachedNode(node.parID, DM.thrname, node)) return;
  if (node.objType != kPanelType) return;
  DM.xUpdatePPKSerialNum(node.id, Serial);
  if (const PKrnConfigTreeNodeRec2 cached = kc.load()->Get_ObjectById(node.id, DM.thrname))
    std::atomic_ref<std::int32_t>(cached->ObjInfo.SerialNum).store(Serial);
  DM.xLogEvent(node.id, KrnAppObjId.load(), 483, -1, 0x102400, CardId, -1, std::to_string(Serial));
  std::int32_t state = 0;
  std::int32_t stateEx = 0;
  TDateTime stateTime = 0;
  if (xGetCustStatusInfo(DM, CardId, state, stateEx, stateTime))
    xUpdateCustState2(DM, CardId, state, stateEx, true, 0, -1, -1, true);
}

// A whole decimal integer, else nothing.
bool CleanInt(const std::string& Text, std::int32_t& Value) {
  if (Text.empty()) return false;
  try {
    std::size_t used = 0;
    const long long v = std::stoll(Text, &used, 10);
    if (used != Text.size() || v < INT32_MIN || v > INT32_MAX) return false;
    Value = static_cast<std::int32_t>(v);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ReArmByAlarmUT(TDM_44& DM, const TRequestContext& Ctx, const std::string& Text) {
  const std::size_t colon = Text.find(':');
  std::int32_t id = 0;
  if (colon != std::string::npos) {
    if (!CleanInt(Text.substr(0, colon), id) || id < 1) return;
    DM.xLogEvent(id, KrnAppObjId.load(), 170, -1, 0x104000, -1, -1, "", "crrReArmByAlarmUT");
    return;
  }
  if (!CleanInt(Text, id) || id < 1) return;
  DM.xLogEvent(id, KrnAppObjId.load(), 169, -1, 0x101000, -1, -1, "", "crrReArmByAlarmUT");
  SendXmlDataToClients2("<crrReArmByAlarmUT>" + std::to_string(id) + "</crrReArmByAlarmUT>", false);
  std::int32_t status = 0;
  std::string user;
  if (!GetListItemById(id, status, user))
    InitControllerThread(&DM, Ctx.Handler.LRHR.link, id, crrReArmByAlarmUT, 0, "");
}

bool PanelWithCardsBelow(std::int32_t Subtype) {
  return Subtype == 704 || Subtype == 709 || Subtype == 710 || Subtype == 712 || Subtype == 716 || Subtype == 720;
}

void SetCustCord(TDM_44& DM, const std::string& Xml) {
  const std::int32_t idCust = GetValueFromXML(Xml, "idCust", -1);
  if (idCust < 1) return;
  // The coordinates pass on as the texts received: nothing here formats a number, so the
  // process-wide decimal separator is never touched.
  const std::string lat = GetValueFromXML(Xml, "lat");
  const std::string lon = GetValueFromXML(Xml, "lon");
  const std::int32_t idApp = GetValueFromXML(Xml, "idApp", -1);
  const auto store = [&](std::int32_t Card) {
    if (Card >= 1 && Card != idCust) SetCustCoord(DM, Card, lat, lon, idApp);
  };
  TkrnObjCh* objects = kc.load();
  TKrnConfigTreeNodeRec2 node{};
  if (objects != nullptr && CachedNodeOfCard(idCust, DM.thrname, node)) {
    for (const std::int32_t childId : objects->Get_ChildsIdsByObjID(node.id, false, DM.thrname)) {
      TKrnConfigTreeNodeRec2 child{};
      if (!CachedNode(childId, DM.thrname, child)) continue;
      if (child.objType == kPanelType && PanelWithCardsBelow(child.ObjSubtype)) {
        for (const std::int32_t card : objects->Get_ChildsCustIdsByObjID(childId)) store(card);
        store(child.cust_id);
      } else if (child.objType == kPanelType && IsDevSubtype700to722(child.objType, child.ObjSubtype, false, false)) {
        continue;
      } else {
        store(child.cust_id);
      }
    }
  }
  SetCustCoord(DM, idCust, lat, lon, idApp);
}

// Each request runs under its own guard; the place names the request as the log reader
// knows it.
template <class TBody>
void Guarded(const char* Place, TBody Body) {
  try {
    Body();
  } catch (const std::exception& E) {
    KrnLogError(Place, E.what());
  }
}

}  // namespace

void ServeDoRefreshEvents(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 8)) return;
  TDM_44* dm = Ctx.Handler.Module();
  const std::int32_t extState = StateBodyInt(Ctx, 0);
  const std::int32_t inactivity = StateBodyInt(Ctx, 4);
  if (dm == nullptr || extState < 1 || inactivity < 1) return;
  xDoRefreshAlarms(*dm, extState, inactivity);
}

void ServeSetUpdateState(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 20)) return;
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr || kc.load() == nullptr) return;
  TManualState s;
  s.DevId = StateBodyInt(Ctx, 0);
  s.State = StateBodyInt(Ctx, 4);
  s.HWState = StateBodyInt(Ctx, 8);
  s.ExtState = StateBodyInt(Ctx, 12);
  s.Mode = StateBodyInt(Ctx, 16);
  Guarded(" --> ServerMessageHandler.crrSetUpdateState", [&] { SetStateByHand(*dm, s, Ctx); });
  // The responder's snapshot is kept by device, so the device's id drops it.
  if (s.DropSnapshot)
    Guarded(" --> ServerMessageHandler.crrSetUpdateState",
            [&] { dm->xDropOtvetchikStatesSnapshot(s.DevId, Ctx.Handler.LRHR.link); });
}

void ServeSetNewGlass(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 16)) return;
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const std::int32_t custId = StateBodyInt(Ctx, 0);
  const std::int32_t oldPot = StateBodyInt(Ctx, 4);
  const std::int32_t newPot = StateBodyInt(Ctx, 8);
  const std::int32_t mode = StateBodyInt(Ctx, 12);
  const auto alarmId = static_cast<std::uint32_t>(Ctx.Len >= 20 ? StateBodyInt(Ctx, 16) : 0);
  Guarded(" --> ServerMessageHandler.crrSetnewGlass", [&] {
    xChangeAlaPotAndStatusByCustId(*dm, custId, oldPot, newPot, kPlainAlarmCode, Ctx.Handler.US_op_id, alarmId,
                                   Ctx.li.GetHostName(), mode);
    if (oldPot == 1)
      if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->UpdateFireTime(custId, 0, -1);
  });
}

void ServeSetUpdateStateD(TRequestContext& Ctx) {
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const std::string xml = StateBodyText(Ctx);
  Guarded(" --> ServerMessageHandler.crrSetUpdateStateD", [&] { SetStateFromDuty(*dm, xml); });
}

void ServeUpdateSerialNum(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 8)) return;
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const std::int32_t cardId = StateBodyInt(Ctx, 0);
  const std::int32_t serial = StateBodyInt(Ctx, 4);
  Guarded(" --> ServerMessageHandler.crrUpdateSerialNum", [&] { UpdateSerialNum(*dm, cardId, serial); });
}

void ServeReArmByAlarmUT(TRequestContext& Ctx) {
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const std::string text = GetValueFromXML(StateBodyText(Ctx), "ID");
  Guarded(" --> ServerMessageHandler.crrReArmByAlarmUT", [&] { ReArmByAlarmUT(*dm, Ctx, text); });
}

void ServeSetCustCord(TRequestContext& Ctx) {
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const std::string xml = StateBodyText(Ctx);
  Guarded(" --> ServerMessageHandler.crrSetCustCord", [&] { SetCustCord(*dm, xml); });
}

std::span<const TRequestCaseRow> ManualStateCases() {
  static constexpr std::array<TRequestCaseRow, 7> kCases{{
      {crrDoRefreshEvents, &ServeDoRefreshEvents},
      {crrSetUpdateState, &ServeSetUpdateState},
      {crrSetNewGlass, &ServeSetNewGlass},
      {crrSetUpdateStateD, &ServeSetUpdateStateD},
      {crrUpdateSerialNum, &ServeUpdateSerialNum},
      {crrReArmByAlarmUT, &ServeReArmByAlarmUT},
      {crrSetCustCord, &ServeSetCustCord},
  }};
  return kCases;
}

}  // namespace qardoa::krn
