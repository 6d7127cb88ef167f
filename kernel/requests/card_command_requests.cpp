#include "kernel/requests/card_command_requests.h"

#include <cstring>
#include <exception>

#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "kernel/channels/controller_jobs.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/device_versions.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/event_codes.h"
#include "kernel/vehicles/request_misc_operations.h"

namespace qardoa::krn {

namespace {

constexpr const char* kGuardPlace = "TCorraNetServerMsgHandler.ServerMessageHandler->crrSendCommandByCustIdHandler";
constexpr std::int32_t kHandledAlarmCode = 0x5A0000BC;
constexpr std::int32_t kTechCheckAeCode = 16;

// The request as the workstation or the web router wrote it.
struct TCardCommand {
  std::int32_t command = -1;
  std::int32_t cust = -1;
  std::int32_t xoid = -1;
  std::int32_t oper = -1;
  std::string pswrd;
  std::int32_t zonenum = 0;
  std::string group;
  std::int32_t cmdFlag = 0;
};

TCardCommand ReadCardCommand(const std::string& Xml) {
  TCardCommand c;
  c.command = GetValueFromXML(Xml, "command", -1);
  c.cust = GetValueFromXML(Xml, "cust", -1);
  c.xoid = GetValueFromXML(Xml, "xoid", -1);
  c.oper = GetValueFromXML(Xml, "oper", -1);
  c.pswrd = GetValueFromXML(Xml, "pswrd");
  c.zonenum = GetValueFromXML(Xml, "zonenum", 0);
  c.group = GetValueFromXML(Xml, "group");
  c.cmdFlag = GetValueFromXML(Xml, "cmdFlag", 0);
  return c;
}

bool OneOf(std::int32_t Value, std::initializer_list<std::int32_t> List) {
  for (const std::int32_t v : List)
    if (v == Value) return true;
  return false;
}

bool Blank(const std::string& Text) { return Text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Everything one command needs, read once.
struct TCommandRun {
  TCorraNetServerMsgHandler& Handler;
  TDM_44& DM;
  TkrnObjCh& Objects;
  const TCardCommand& Cmd;
  const TLinkInfo* li;
  std::int32_t id_Glass;
  const std::string& NameThr;
  std::int32_t US_op_id;
  std::uint64_t LMHR_Link;
  std::uint64_t LRHR_Link;
  std::int32_t Bitmap = 0;
  std::string StoredPassword;
  PKrnCustRec Card = nullptr;

  std::string HostName() const { return li == nullptr ? std::string() : li->GetHostName(); }
  bool DropPasswordBit() const { return (Bitmap & 0x20) == 0; }
  void CardState(std::int32_t State, std::int32_t StateEx, bool Send) const {
    xUpdateCustState2(DM, Cmd.cust, State, StateEx, Send, 0, -1, -1, true);
  }
  // The card state into the handler's fields; false when it cannot be read.
  bool ReadCardState() const {
    return xGetCustStatusInfo(DM, Cmd.cust, Handler.status, Handler.statusext, Handler.StateDT);
  }
};

void AlarmResetByOperator(TCommandRun& R) {
  const PKrnConfigTreeNodeRec2 x = R.Objects.Get_ObjectByCustId(R.Cmd.cust, R.NameThr);
  if (x == nullptr) return;
  if (x->cust_id == R.Cmd.cust) {
    R.DM.xLogEvent(x->id, R.US_op_id, 548, -1, kOperatorActionClass, R.Cmd.cust, R.Cmd.xoid, R.HostName());
    if (IsType159Or150Kind(x->objType, x->ObjSubtype) && (R.id_Glass == 2 || R.id_Glass == 4) && x->cust_id > 0) {
      xUpdateDeviceStateKeepAlarm(R.DM, x->id, 2, 0, 2, true);
      xUpdateCustState2(R.DM, x->cust_id, 2, 0, true, 0, -1, -1, true);
      xSavePasswordandXO(R.DM, x->cust_id, "", -1, R.DropPasswordBit(), true, 0);
    } else {
      R.CardState(3, 0, true);
      xUpdateDeviceStateKeepAlarm(R.DM, x->id, 3, 0, 3, true);
      xUpdateAllZoneDeviceStatesKeepAlarm(R.DM, x->ZONE_ID, x->id, 3, 0, 3, true, false);
      xSavePasswordandXO(R.DM, R.Cmd.cust, "", -1, R.DropPasswordBit(), true, 0);
    }
  }
  xRemoveAlarmByCust_id(R.DM, R.Cmd.cust, true, 0, 2);
}

// Mode 2: the alarm was reported for handling; the card leaves state 7.
void AlarmReportedHandled(TCommandRun& R, PKrnConfigTreeNodeRec2 X, std::uint32_t AlarmId) {
  std::int32_t card = 0, pot = 0, code = 0, attrs = 0;
  if (xGetAlarmParamsByAlarmId2(R.DM, AlarmId, card, pot, code, attrs)) {
    R.DM.xLogEvent(X->id, R.US_op_id, 556, -1, kOperatorActionClass, R.Cmd.cust, R.Cmd.xoid,
                   R.Objects.Get_LabelByObjId(KrnAppObjId.load()));
    std::int32_t s = 0, e = 0;
    TDateTime at = 0;
    // A state that cannot be read is left as it is.
    if (xGetCustStatusInfo(R.DM, R.Cmd.cust, s, e, at)) {
      if (s == 7) {
        if (e == 48) {
          s = 3;
          e = 0;
        } else if (e == 49 || e == 93) {
          s = 2;
          e = 0;
        }
      }
      if (s == 7) {
        s = (attrs & 0xFF) == 2 ? 3 : 2;
        e = 0;
      }
      R.DM.xUpdateDeviceState(X->id, s, e, s);
      xUpdateCustState2(R.DM, X->cust_id, s, e, true, 0, -1, -1, true);
    }
  }
  if (AlarmId != 0) xDropAlarm(R.DM, -1, -1, AlarmId, -1, false, 0, true);
}

void AlarmReported(TCommandRun& R) {
  const PKrnConfigTreeNodeRec2 x = R.Objects.Get_ObjectByCustId(R.Cmd.cust, R.NameThr);
  if (x == nullptr) return;
  const std::uint32_t alarmId = static_cast<std::uint32_t>(R.Cmd.zonenum);
  if (R.Cmd.cmdFlag == 2) {
    AlarmReportedHandled(R, x, alarmId);
    return;
  }
  std::string result;
  std::string label;
  if (R.Cmd.cmdFlag == 0) {
    label = R.Objects.Get_LabelByObjId(KrnAppObjId.load());
    std::int32_t card = 0, pot = 0, code = 0, attrs = 0;
    if (xGetAlarmParamsByAlarmId2(R.DM, alarmId, card, pot, code, attrs)) {
      const std::uint32_t low = static_cast<std::uint32_t>(attrs) & 0xFF;
      const std::uint32_t third = (static_cast<std::uint32_t>(attrs) >> 16) & 0xFF;
      const bool marked = ((attrs >> 8) & 0x04) != 0;
      if (low == 12) {
        label = third == 0 ? std::string() : Format("Зона %d - нет в конфигурации!", static_cast<std::int32_t>(third));
      } else if (marked) {
        std::int32_t kind = x->objType == 157 && x->ObjSubtype == 709 ? 6 : static_cast<std::int32_t>(third);
        if (kind == 32) result = R.DM.xGetEventInfoById(alarmId, "crrSendCommandByCustIdHandler");
        if (result.empty()) {
          kind = KrnAlarmKindToEventCode(kind);
          if (kind != 0) result = KrnEventCodeToStr(kind) + " ";
        }
      }
      if (marked) {
        if (low == 8 || low == 10 || low == 11) xReactDropAlarm(R.DM, alarmId, -1, 1, 1);
        if (third == 32 && R.ReadCardState() && R.Handler.status == 7 && R.Handler.statusext == 182) {
          R.CardState(2, 0, true);
          R.DM.xUpdateDeviceState(x->id, 2, 0, -1);
          KrnBuildAndRunCommand(R.Cmd.cust, x->id, 61, R.DM, 0, 0, 0, 0, {}, true, R.LMHR_Link);
        }
      }
    }
  }
  xDropSpecAlarm(R.DM, R.Cmd.cust, x->id, alarmId);
  if (R.Cmd.cmdFlag == 1) {
    if (!R.ReadCardState()) R.Handler.status = -1;
    xReactDropAlarm(R.DM, R.Cmd.cust, -1, R.Handler.status, 1, 1);
  }
  R.DM.xLogEvent(x->id, R.US_op_id, 556, -1, kOperatorActionClass, R.Cmd.cust, R.Cmd.xoid,
                 R.Cmd.cmdFlag == 0 ? label : std::string());
  SendCmdResultToClients(R.Cmd.cust, -1, -1, true, "", result, kHandledAlarmCode, 0, 0);
}

void ReArmAllArmed(TCommandRun& R) {
  const PKrnConfigTreeNodeRec2 x = R.Objects.Get_ObjectByCustId(R.Cmd.cust, R.NameThr);
  if (x == nullptr) return;
  const PKrnConfigTreeNodeRec2 u = R.Objects.Get_ForerunnerByTypeFirst(x->id, 156, R.NameThr);
  if (u == nullptr) return;
  R.DM.xLogEvent(u->id, KrnAppObjId.load(), 169, -1, 0x101000, -1, -1, "", "crrReArmByAlarmUT");
  SendXmlDataToClients2("<crrReArmByAlarmUT>" + std::to_string(u->id) + "</crrReArmByAlarmUT>", true);
  std::int32_t status = 0;
  std::string text;
  if (!GetListItemById(u->id, status, text)) InitControllerThread(&R.DM, R.LRHR_Link, u->id, 1334, 0, text);
}

void TechnicalMeansCheck(TCommandRun& R) {
  const PKrnConfigTreeNodeRec2 x = R.Objects.Get_ObjectByCustId(R.Cmd.cust, R.NameThr);
  const std::int32_t checkTime = parTSCheckTime.load();
  if (x == nullptr || checkTime <= 0) return;
  std::int32_t tries = 3;
  TCockedEventHandler* events = KrnCockedEvents.load();
  if (events != nullptr && events->GetCockedEventParamsByCustId(R.Cmd.cust, kTechCheckAeCode, tries)) {
    if (tries > 0) events->RestartCockedEventByCustId(R.Cmd.cust, kTechCheckAeCode, true);
  } else {
    TKrnEventHandlerRec rec{};
    rec.aeEventCode = kTechCheckAeCode;
    rec.cust_id = R.Cmd.cust;
    rec.DevId = x->id;
    rec.OP_id = R.Objects.Get_BaseDevIdByDevId(x->id);
    rec.tries = 3;
    rec.FireDT = KrnNow() + checkTime / 86400.0;
    if (events == nullptr || !events->AddCockedEvent(rec, checkTime, 3, false)) tries = 0;
  }
  if (tries <= 0) return;
  R.DM.xLogEvent(x->id, R.US_op_id, 595, -1, kOperatorActionClass, R.Cmd.cust, R.Cmd.xoid, R.HostName());
  R.CardState(-1, 52, true);
}

struct TMixorRelayRow {
  std::int32_t Command;
  std::int32_t MixorCommand;
  const char* Text;  // null: the on and off times
  std::int32_t Event;
};

constexpr TMixorRelayRow kMixorRelayRows[] = {
    {59, 281, "", 77},
    {46, 280, "FFFF", 96},
    {63, 280, nullptr, 106},
    {45, 280, "FF00", 95},
};

void MixorRelayCommand(TCommandRun& R, TKrnObjNode& X, const TKrnObjNode& H) {
  const TMixorRelayRow* row = nullptr;
  for (const TMixorRelayRow& r : kMixorRelayRows)
    if (r.Command == R.Cmd.command) row = &r;
  TMixorMsgHandler* mixor = MixorMsgHandler.load();
  if (row == nullptr || mixor == nullptr) return;
  const std::int32_t on = X.ObjInfo.LayoutA.Rele_Time_On;
  const std::int32_t off = X.ObjInfo.LayoutA.Rele_Time_Off;
  const std::string command = row->Text != nullptr ? std::string(row->Text) : Format("%.2X%.2X", on, off);
  const std::string text = row->Event == 106 ? Format("Реле №%d Вкл:%d; Выкл: %d", R.Cmd.zonenum, on, off)
                                             : Format("№%d(%s)", R.Cmd.zonenum, KrnCompName.Get());
  const std::uint32_t event =
      R.DM.xLogEvent(X.id, R.DM.US_Op_id, row->Event, -1, kOperatorActionClass, X.cust_id, R.Cmd.xoid, text);
  X.ObjInfo.OperatorCmdId = event;
  R.DM.xUpdateAnothercustLastEI(static_cast<std::int32_t>(event), X.cust_id);
  mixor->AddMixorCmd(X.id, H.id, row->MixorCommand, R.Cmd.zonenum, -1, command, 0, 0, 0, 0);
}

// The target node and whether the zone number goes with the command (panels of type 157).
void ChooseZone(TCommandRun& R, TKrnObjNode& X, std::int32_t& Target, bool& WithZone) {
  const std::int32_t cmd = R.Cmd.command;
  const std::int32_t zone = R.Cmd.zonenum;
  if (X.objType != 157 || zone <= 0) return;
  if (X.ObjInfo.QardoType == 0) X.ObjInfo.QardoType = static_cast<std::int16_t>(R.Objects.Get_QardoTypeByObjId(X.id));
  const bool inTables = IsCodeInTables(X.ObjInfo.QardoType, X.ObjSubtype);
  const bool relay = cmd == 45 || cmd == 46;
  if ((inTables && OneOf(cmd, {200, 202, 3, 196, 45, 46})) || (!inTables && relay)) {
    if ((X.ObjSubtype == 427 || X.ObjSubtype == 423) && relay) {
      Target = R.Objects.Get_ChildByLa(X.id, zone + 8, R.NameThr);
      WithZone = true;
    } else if ((X.ObjSubtype == 430 || X.ObjSubtype == 432) && relay) {
      Target = R.Objects.Get_ChildByLa(X.id, zone + 4, R.NameThr);
      WithZone = true;
    } else {
      Target = R.Objects.Get_ChildByLa(X.id, zone, R.NameThr);
    }
    if (Target < 1) Target = X.id;
  }
  if (OneOf(cmd, {45, 46, 58, 59, 67}) && isVekraAEx(X.objType, X.ObjSubtype, true)) {
    WithZone = true;
    Target = X.id;
  }
}

void DropAwaited(std::int32_t CustId, std::int32_t AeCode) {
  if (TCockedEventHandler* events = KrnCockedEvents.load()) events->DropCockedByAECODECustId2(CustId, AeCode, 0);
}

void SingleCardCommand(TCommandRun& R, TKrnObjNode& X) {
  const std::int32_t cmd = R.Cmd.command;
  if (cmd == 202) {
    DropAwaited(X.cust_id, 1);
    if (R.ReadCardState() && R.Handler.status != 7) R.CardState(-1, 0, false);
  } else if (cmd == 200) {
    if (R.ReadCardState() && R.Handler.status != 7 && !OneOf(R.Handler.statusext, {6, 50, 323}))
      R.CardState(-1, 0, false);
    DropAwaited(R.Cmd.cust, 9);
  }
  std::int32_t target = X.id;
  bool withZone = false;
  ChooseZone(R, X, target, withZone);
  if (X.objType == 162 && X.ObjSubtype == 11 && R.Cmd.zonenum > 0 && OneOf(cmd, {45, 46, 59, 63})) {
    const PKrnConfigTreeNodeRec2 h = R.Objects.Get_ForerunnerByTypeFirst(X.id, 179, R.NameThr);
    if (h != nullptr && h->ObjSubtype == 1) {
      MixorRelayCommand(R, X, *h);
      return;
    }
  }
  if ((cmd & 0xFFFFFF) == 15) {
    std::int32_t exitTime = 0;
    std::int32_t tacticId = 0;
    if (R.Card != nullptr && kcusts.load() != nullptr) {
      auto lock = kcusts.load()->LockCard(R.Card);
      exitTime = R.Card->CustTimeForExit;
      tacticId = R.Card->CustTacticId;
    }
    if (exitTime == 0) exitTime = 30;
    const PKrnConfigTreeNodeRec2 tactic = tacticId > 0 ? R.Objects.Get_ObjectById(tacticId, R.NameThr) : nullptr;
    const std::int32_t code = tactic != nullptr && tactic->LA == 6 ? (2 << 24) | 23 : (10 << 24) | 200;
    KrnBuildAndRunCommand(R.Cmd.cust, target, code, R.DM, withZone ? R.Cmd.zonenum : 0, 0, 0, 0,
                          std::to_string(exitTime), true, R.LMHR_Link, R.Cmd.pswrd);
    return;
  }
  if (cmd == 66 && X.objType == 182 && X.ObjSubtype != 1) withZone = true;
  KrnBuildAndRunCommand(R.Cmd.cust, target, cmd, R.DM, withZone ? R.Cmd.zonenum : 0, 0, 0, 0, {}, true, R.LMHR_Link,
                        R.Cmd.pswrd);
}

void GroupCommand(TCommandRun& R) {
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) return;
  TKrnSoftCustGroupTableRec group{};
  Tabc members;
  if (!custs->Get_SCG_ByBaseCustId(R.Cmd.cust, group, "????")) return;
  if (!custs->Get_SCGM_AllMembers(group.ID_GROUP, members, "????")) return;
  TkrnACustsXoCache* persons = krnACustsXoCache.load();
  for (const std::int32_t member : members) {
    const PKrnConfigTreeNodeRec2 node = R.Objects.Get_ObjectByCustId(member, R.NameThr);
    if (node == nullptr) continue;
    if (member != R.Cmd.cust && persons != nullptr && persons->Get_ByIdCustAndIdXo(member, R.Cmd.xoid) != -1)
      xSavePasswordandXO(R.DM, member, R.Cmd.pswrd, R.Cmd.xoid, R.DropPasswordBit(), true, 0);
    if (R.Cmd.command == 202) DropAwaited(member, 1);
    KrnBuildAndRunCommand(member, node->id, R.Cmd.command, R.DM, 0, 0, 0, 0, {}, true, R.LMHR_Link);
  }
}

void OtherCommand(TCommandRun& R) {
  const PKrnConfigTreeNodeRec2 x = R.Objects.Get_ObjectByCustId(R.Cmd.cust, R.NameThr);
  if (x == nullptr) return;
  const std::int32_t cmd = R.Cmd.command;
  if (cmd == 196 && isVekraA(x->objType, x->ObjSubtype, 0, false)) {
    TVersion required;
    required.Init(2, 24, 81);
    if (!HDeviceVersionInfo::Check(required, x->ObjInfo.GetHWVersion())) {
      SendCmdResultToClients(R.Cmd.cust, -1, -1, false, "",
                             "Для выполнения команды необходимо обновить внутреннее ПО прибора до версии не ниже " +
                                 Format("%d.%d(%d)", 2, 24, 81),
                             196, 0, R.Handler.link());
      return;
    }
  }
  PKrnConfigTreeNodeRec2 panel = x;
  if (x->objType == 162) panel = R.Objects.Get_ForerunnerByType(x->id, 157, R.NameThr);
  bool contactId = false;
  bool noChannels = false;
  if (panel != nullptr) {
    contactId = panel->objType == 157 && panel->ObjSubtype == 411;
    std::int32_t channelKind = -1;
    noChannels = IsDevSubtypeNoChannels(panel->objType, panel->ObjSubtype, channelKind);
    const bool responder = IsDevSubtypeGroup200(panel->objType, panel->ObjSubtype);
    const bool keep = x->objType == 162 ? OneOf(cmd, {4, 5}) : OneOf(cmd, {4, 5, 204});
    if (responder && keep) R.DM.xStashOtvetchikStates(panel->id, R.Handler.link());
  }
  if (contactId) {
    DoContact_IdProcessing(R.DM, R.Cmd.cust, cmd, R.Cmd.xoid, R.US_op_id);
    return;
  }
  if (R.Cmd.xoid != 0) {
    if (!(cmd == 9 && R.Cmd.pswrd.empty())) {
      const bool drop = R.DropPasswordBit() && ((R.Bitmap & 0x01) != 0 || noChannels) && cmd != 202 &&
                        R.StoredPassword.empty();
      xSavePasswordandXO(R.DM, R.Cmd.cust, R.Cmd.pswrd, R.Cmd.xoid, drop, !OneOf(cmd, {4, 5, 204}), 0);
    }
  } else {
    R.DM.US_xo_id = -1;
  }
  if (!Blank(R.Cmd.group)) {
    GroupCommand(R);
    return;
  }
  SingleCardCommand(R, *x);
}

void RunCardCommand(TCorraNetServerMsgHandler& Handler, TDM_44& DM, TkrnObjCh& Objects, const std::string& sXML,
                    const TLinkInfo* li, std::int32_t id_Glass, const std::string& NameThr, std::int32_t US_op_id,
                    std::uint64_t LMHR_Link, std::uint64_t LRHR_Link, bool OperFromText) {
  TCardCommand cmd = ReadCardCommand(sXML);
  TkrnCustsCh* custs = kcusts.load();
  TCommandRun run{Handler, DM, Objects, cmd, li, id_Glass, NameThr, US_op_id, LMHR_Link, LRHR_Link, 0, {}, nullptr};
  if (cmd.cust > 0 && custs != nullptr) run.Bitmap = custs->Get_CustParamBitmapAndPass(cmd.cust, run.StoredPassword);
  // A workstation acts as the operator logged in on it; only the web router names another.
  const std::int32_t oper = OperFromText && cmd.oper >= 1 ? cmd.oper : US_op_id;
  if (oper > 0) DM.US_Op_id = oper;
  DM.US_xo_id = cmd.xoid;
  run.Card = custs == nullptr ? nullptr : custs->Get_CustById(cmd.cust);
  const PKrnConfigTreeNodeRec2 x = Objects.Get_ObjectByCustId(cmd.cust, NameThr);
  const PKrnConfigTreeNodeRec2 parent =
      x != nullptr && x->objType == 162 ? Objects.Get_ObjectById(x->parID, NameThr) : nullptr;
  const bool kind433 = x != nullptr && (IsDevSubtype433(x->objType, x->ObjSubtype) ||
                                        (parent != nullptr && IsDevSubtype433(parent->objType, parent->ObjSubtype)));
  if (kind433 && !OneOf(cmd.command, {1, 4, 5, 9, 52, 183, 200, 201, 204})) {
    SendCmdResultToClients(x->cust_id, x->State, x->state_ex, false, "", "Команда не поддерживается", -1, 0, 0);
    return;
  }
  if (x != nullptr && run.Card != nullptr && parForbidArmingOutsideSecureTimeZone.load() && (cmd.cmdFlag & 1) != 0) {
    std::int32_t tzId = 0;
    {
      auto lock = custs->LockCard(run.Card);
      tzId = run.Card->CustTZId;
    }
    if (xCheckTimeZone(DM, tzId, false, KrnNow())) {
      DM.xLogEvent(x->id, US_op_id, 925, -1, kOperatorActionClass, cmd.cust, -1, "");
      SendXmlDataToClientByLink("<ShowMsgArmNoTZ>" + sXML + "</ShowMsgArmNoTZ>", LMHR_Link, false);
      return;
    }
  }
  switch (cmd.command) {
    case 206: AlarmResetByOperator(run); return;
    case 188: AlarmReported(run); return;
    case 51: ReArmAllArmed(run); return;
    case 52: TechnicalMeansCheck(run); return;
    default: OtherCommand(run); return;
  }
}

// The notice body up to its text: request id, [picture kind], 0, 0.
void WriteErrorNotice(TKrnMemoryStream& tms, std::int32_t AUid, const std::uint16_t* Kind, const std::string& Reason) {
  const std::string text = EncodeText(Reason, KernelCodePage());
  tms.Bytes.clear();
  const auto put = [&](const void* Data, std::size_t Size) {
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    tms.Bytes.insert(tms.Bytes.end(), bytes, bytes + Size);
  };
  const std::int32_t zero32 = 0;
  const std::uint8_t zero8 = 0;
  const std::int32_t length = static_cast<std::int32_t>(text.size());
  put(&AUid, 4);
  if (Kind != nullptr) put(Kind, 2);
  put(&zero32, 4);
  put(&zero8, 1);
  put(&length, 4);
  put(text.data(), text.size());
  tms.Position = tms.Bytes.size();
}

}  // namespace

void crrSendCommandByCustIdHandler(TCorraNetServerMsgHandler& Handler, const std::string& sXML, const TLinkInfo* li,
                                   std::int32_t id_Glass, const std::string& NameThr, std::int32_t US_op_id,
                                   std::uint64_t LMHR_Link, std::uint64_t LRHR_Link, bool OperFromText) {
  try {
    TDM_44* dm = Handler.Module();
    TkrnObjCh* objects = kc.load();
    if (dm == nullptr || objects == nullptr) return;
    RunCardCommand(Handler, *dm, *objects, sXML, li, id_Glass, NameThr, US_op_id, LMHR_Link, LRHR_Link,
                   OperFromText);
  } catch (const std::exception& E) {
    KrnLogError(kGuardPlace, E.what());
  }
}

void crrGetCustimgErrorHandler(TCorraNetServerMsgHandler& Handler, std::uint64_t alink, std::int32_t AUid,
                               TCustimgType ACustimgType, const std::string& AReason) {
  const std::uint16_t kind = ACustimgType;
  WriteErrorNotice(Handler.tms, AUid, &kind, AReason);
  SendMSDataToClientByLinkNative(Handler.tms, 386, alink, false);
}

void crrGetSchemepackErrorHandler(TCorraNetServerMsgHandler& Handler, std::uint64_t alink, std::int32_t AUid,
                                  const std::string& AReason) {
  WriteErrorNotice(Handler.tms, AUid, nullptr, AReason);
  SendMSDataToClientByLinkNative(Handler.tms, 598, alink, false);
}

}  // namespace qardoa::krn
