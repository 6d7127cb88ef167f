#include "kernel/dbops/branch_arm_check.h"
#include "kernel/hardware/request_codes.h"

#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/db_stat_snapshot.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/dbops/device_state_derivation.h"
#include "kernel/feeds/app_action_templates.h"
#include "kernel/globals/branch_event_level.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_body_reader.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/device_channels.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/link_queries.h"
#include "kernel/transport/update_handler.h"
#include "kernel/types/command_codes.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/radio_types.h"
#include "kernel/types/transport_results.h"
#include "kernel/vehicles/security_threats.h"

namespace qardoa::krn {

namespace {

constexpr const char* kCaller = "TKrnQueryHandler.Execute";
constexpr std::int32_t kWebServiceComDev = 2147483647;
constexpr std::uint32_t kCommandHeadMark = 0xDEADB00B;

std::int32_t Int(const std::string& Text, const char* Name, std::int32_t Default = -1) {
  return GetValueFromXML(Text, Name, Default);
}

PKrnConfigTreeNodeRec2 Node(const TXmlRequestContext& Ctx, std::int32_t Id) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr || Id < 1) return nullptr;
  return cache->Get_ObjectById(Id, Ctx.ThreadName);
}

bool IsFaultState(std::int32_t StateHw) {
  return StateHw == 2 || StateHw == 101 || StateHw == 104 || StateHw == 106 || StateHw == 108;
}

// The children of type 159 of a radio-system node in a fault state, and their children of
// type 150 in such a state, get NewState.
void SetFaultedChildrenState(TXmlRequestContext& Ctx, std::int32_t ObjId, std::int32_t NewState) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  for (std::int32_t child : cache->Get_ChildsIdsByObjIDandType(ObjId, 159, Ctx.ThreadName)) {
    const PKrnConfigTreeNodeRec2 node = Node(Ctx, child);
    if (node == nullptr || !IsFaultState(node->state_hw)) continue;
    Ctx.DM.xUpdateDeviceState(child, NewState, 0, -1);
    for (std::int32_t grandchild : cache->Get_ChildsIdsByObjIDandType(child, 150, Ctx.ThreadName)) {
      const PKrnConfigTreeNodeRec2 leaf = Node(Ctx, grandchild);
      if (leaf != nullptr && IsFaultState(leaf->state_hw)) Ctx.DM.xUpdateDeviceState(grandchild, NewState, 0, -1);
    }
  }
}

// "[card]label" for an object of a card, else the label.
std::string ObjectSource(const TKrnObjNode& Node) {
  if (Node.cust_id <= 0) return Node.GetLABEL_();
  std::string number;
  if (TkrnCustsCh* custs = kcusts.load()) {
    std::int32_t zone = 0;
    const std::int32_t num = custs->Get_CustNumById(Node.cust_id, zone);
    if (num >= 0) number = Cust_GetNumStr(num, zone, 0, '.', 0);
  }
  return Format("[%s]%s", number, Node.GetLABEL_());
}

std::int32_t AwaitedCommandOf(TKrnMsgHandlerRec& MHR, TCockedEventHandler& Cocked) {
  const bool byCard = IsDevSubtype400Group(MHR.OPType, MHR.OPSubtype, MHR.QardoType) ||
                      IsDevSubtype410(MHR.OPType, MHR.OPSubtype, MHR.QardoType) ||
                      IsDevSubtype700to722Ex(MHR.OPType, MHR.OPSubtype, false);
  return Cocked.GetPCComandByCustId2(MHR.cust_id, MHR.buf256.data(), false, byCard, false);
}

// The device, zone and card part of a record; false when the device or its card is unknown.
bool FillDeviceRecord(TXmlRequestContext& Ctx, std::int32_t ObjId, std::int32_t CustId, TKrnMsgHandlerRec& MHR) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr || !objects->GetDeviceInfo(ObjId, CustId, MHR, Ctx.ThreadName)) return false;
  if (MHR.cust_id <= 0) return true;
  TkrnCustsCh* custs = kcusts.load();
  return custs != nullptr && custs->GetCustData(MHR);
}

void RunNormal(TXmlRequestContext& Ctx, const std::string& Text) {
  try {
    TKrnQuery& q = Ctx.DM.xSTAQuery;
    if (!q.Active()) Ctx.DM.StartTransaction(q);
    Ctx.DM.Exec_SQL(q, Text, true);
  } catch (const std::exception& E) {
    KrnLogError("TKrnQueryHandler.Execute(xmlCodeNormal(" + Text + "))", E.what());
  }
}

void RunEventWithAlarm(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t obj = Int(Text, "OBJ_ID");
  const std::int32_t user = Int(Text, "USER_ID");
  const std::int32_t msg = Int(Text, "MSG_ID");
  std::int32_t glass = Int(Text, "GlassId");
  const std::int32_t code = Int(Text, "CODE");
  const std::int32_t cust = Int(Text, "CustId");
  const std::int32_t evClass = Int(Text, "Ev_Class");
  const std::int32_t xo = Int(Text, "XOId");
  const std::int32_t view = Int(Text, "ViewParam");
  std::string addInfo = ReadRequestText(Text, "AddInfo");
  const PKrnConfigTreeNodeRec2 node = Node(Ctx, obj);
  if (addInfo.empty() && node != nullptr)
    addInfo = node->objType == 156 ? KrnComDevTypeToStr(node->ObjSubtype) : node->GetLABEL_();
  const std::uint32_t evId =
      Ctx.DM.xLogEvent(obj, user, code, msg, static_cast<std::uint32_t>(evClass), cust, xo, addInfo);
  if (Ctx.Mode == 1) {
    const std::uint32_t flags = KrnOptionFlags.load();
    const std::int32_t armed = xCheckIsArmed(Ctx.DM, obj, static_cast<std::int32_t>(flags));
    if (armed < 1) return;
    if ((armed & 0x02) != 0) glass = (flags & 0x10) != 0 ? 2 : 3;
    xSmartUpdateAlarmWithStatusTecCode(Ctx.DM, obj, cust, evId, glass, msg, code, view, kCaller);
    return;
  }
  xSmartUpdateAlarmWithStatusTecCode(Ctx.DM, obj, cust, evId, glass, msg, code, view, kCaller);
  if (node != nullptr && node->objType == 159 && node->ObjSubtype == 14) SetFaultedChildrenState(Ctx, obj, 7);
}

void RunRepeatCount(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t id = Int(Text, "ID");
  const std::int32_t msg = Int(Text, "MSG");
  const std::int32_t answer = Int(Text, "Answer");
  const std::int32_t count = id >= 1 ? xGetPMCodeCount(Ctx.DM, id, msg) : 0;
  if (count <= 100) return;
  if (answer != 1) {
    if (const PKrnConfigTreeNodeRec2 node = Node(Ctx, id);
        node != nullptr && xGetAlarmIdByCustID(Ctx.DM, node->cust_id, 14) == 0) {
      const std::uint32_t evId = Ctx.DM.xLogEvent(id, KrnAppObjId.load(), 527, -1, 0x84400, node->cust_id, -1,
                                                  std::to_string(count) + " : Сработал фильтр повторяющихся сообщений");
      xSmartUpdateAlarmWithStatusTecCode(Ctx.DM, id, node->cust_id, evId, 14, -1, 527, 4, kCaller);
    }
  }
  xGetPMCodeCount(Ctx.DM, id, 0);
}

void RunUpdateDevice(TXmlRequestContext& Ctx, const std::string& Text) {
  TKrnQuery& q = Ctx.DM.xqAlarms;
  try {
    Ctx.DM.StartTransaction(q);
    Ctx.DM.Exec_Query(q, Text, false, false);
    Ctx.DM.CommitTransaction(q);
  } catch (const std::exception& E) {
    KrnLogError("TKrnQueryHandler.Execute(xmlUpdateDevice(" + Text + "))", E.what());
    try {
      Ctx.DM.CommitTransaction(q);
    } catch (const std::exception&) {
      Ctx.DM.RollbackTransaction(q);
    }
  }
}

void RunUpdateXMLRights(TXmlRequestContext& Ctx, const std::string& Text) {
  try {
    const std::int32_t app = Int(Text, "App_Type_For_XML");
    if (app < 0) return;
    updateAppActionsXMLTemplate(Ctx.DM, GetValueFromXML(Text, "Code_XML_By_Programm"), app);
    KrnLogInfo("Сохранили шаблоны действий для APPTYPE=" + std::to_string(app));
  } catch (const std::exception& E) {
    KrnLogError("TKrnQueryHandler.Execute(xmlUpdateXMLRights(\"" + Text + "\"))", E.what());
  }
}

void RunUpdateCoockAlarm(TXmlRequestContext& Ctx, const std::string& Text) {
  try {
    const std::int32_t dev = Int(Text, "DevId", 0);
    const bool dropIt = Int(Text, "Bool", 0) == 1;
    if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->CheckHWFailWarning(Ctx.DM, dev, dropIt);
    KrnLogInfo("CheckHWFailWarning(" + std::to_string(dev) + "," + (dropIt ? "True" : "False") + ")");
    const PKrnConfigTreeNodeRec2 node = Node(Ctx, dev);
    if (node == nullptr || node->objType != 159) return;
    if (node->ObjSubtype == 14 && dropIt) SetFaultedChildrenState(Ctx, dev, 2);
    if (node->ObjSubtype == 7)
      kc.load()->TrelxConTable().UpdateDescendantWithLUIDChnStates(dev, dropIt ? 0 : 2, Ctx.ThreadName);
  } catch (const std::exception& E) {
    KrnLogError("TKrnQueryHandler.Execute(xmlUpdateCoockAlarm(" + Text + "))", E.what());
  }
}

void RunLogEvent(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t obj = Int(Text, "OBJ_ID");
  const std::int32_t user = Int(Text, "USER_ID");
  const std::int32_t msg = Int(Text, "MSG_ID");
  const std::int32_t code = Int(Text, "CODE");
  const std::int32_t cust = Int(Text, "CustId");
  const auto evClass = static_cast<std::uint32_t>(Int(Text, "Ev_Class"));
  const std::int32_t xo = Int(Text, "XOId");
  const std::string addInfo = ReadRequestText(Text, "AddInfo");
  const TDateTime msgDT = StrToFloatDefKrn(GetValueFromXML(Text, "EventDateTime"));
  const std::int32_t mode = Int(Text, "Mode", 0);
  const PKrnConfigTreeNodeRec2 node = Node(Ctx, obj);
  const std::uint32_t evId = Ctx.DM.xLogEvent(obj, user, code, msg, evClass, cust, xo, addInfo, msgDT);
  if (mode == 1 && node != nullptr && node->cust_id > 0) {
    node->ObjInfo.OperatorCmdId = evId;
    Ctx.DM.xUpdateAnothercustLastEI(static_cast<std::int32_t>(evId), node->cust_id);
  }
  if (code != 1200 && code != 1201 && code != 301) return;
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr || obj < 1 || obj != cache->Get_FirstObjIdByTypeSubtypeLA(144, 1, 15, Ctx.ThreadName)) return;
  const std::uint32_t alarmId = xGetAlarmIdByOpID(Ctx.DM, obj, 13);
  if (code == 1200 && alarmId != 0) xRemoveAlarm(Ctx.DM, alarmId, false, 0, 0, false);
  if (code == 301 && alarmId == 0 && !IsAppTypeConnected(15))
    xSmartUpdateAlarmWithStatusTecCode(Ctx.DM, obj, -1, evId, 13, -1, 301, 4, "");
}

void RunDropAlarm(TXmlRequestContext& Ctx, const std::string& Text) {
  xDropAlarm(Ctx.DM, Int(Text, "CustId"), Int(Text, "OBJ_ID"), static_cast<std::uint32_t>(Int(Text, "AlarmId")),
             Int(Text, "GlassId"), false, 0, true);
}

void DropCardRequestsNotice(std::int32_t CustId, std::int32_t EventCode) {
  SendActionResultToClients(CustId, -1, -1, false, "", KrnEventCodeToStr(EventCode), 0, 0, 0);
}

void RunDropCockedByCode(TXmlRequestContext&, const std::string& Text) {
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (cocked == nullptr) return;
  const std::int32_t cust = Int(Text, "CustId");
  const std::int32_t n = cocked->DropCockedByAECODECustId2(cust, 1280, 0) + cocked->DropCockedByAECODECustId2(cust, 320, 0);
  if (n > 0) DropCardRequestsNotice(cust, Int(Text, "CODE"));
}

void RunAddCockedEvent(TXmlRequestContext&, const std::string& Text) {
  TKrnEventHandlerRec rec{};
  if (!DecodeAwaitedEventRecord(GetValueFromXML(Text, kAwaitedEventElement), rec)) return;
  if (TCockedEventHandler* cocked = KrnCockedEvents.load())
    cocked->AddCockedEvent(rec, Int(Text, "PAR1", 0), Int(Text, "PAR2", 0), Int(Text, "RE", 0) != 0);
}

void RunPmCodeMessage(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t pm = Int(Text, "PMCODE");
  if (pm < 1) return;
  const std::int32_t obj = Int(Text, "OBJID");
  TKrnMsgHandlerRec mhr{};
  if (!FillDeviceRecord(Ctx, obj, Int(Text, "CUSTID"), mhr)) return;
  mhr.MsgCode = pm;
  const PKrnConfigTreeNodeRec2 node = Node(Ctx, obj);
  std::string slot;
  if (pm == 323) {
    mhr.QueryCmdCode = -1;
    if (TCockedEventHandler* cocked = KrnCockedEvents.load()) {
      mhr.QueryCmdCode = AwaitedCommandOf(mhr, *cocked);
      mhr.IsOperatorCmdAnswer = mhr.QueryCmdCode > 0;
    }
    if (node != nullptr && IsDevSubtype433(node->objType, node->ObjSubtype)) mhr.MsgCode = 41;
  } else if (pm == 210) {
    const bool socketOpen = node != nullptr && node->Socket.dt != 0 &&
                            node->ObjInfo.LayoutA.GPRS_WaitingModeFlag == 0 && node->ObjInfo.LayoutA.GPRS_ConMode == 0;
    if (socketOpen) return;
  } else if (pm >= 174 && pm <= 177) {
    const std::string param1 = GetValueFromXML(Text, "PARAM1");
    if (mhr.ComDevId < 1) mhr.ComDevId = Int(Text, "COMDEVID");
    if (pm == 174 || pm == 176) {
      std::int32_t rel = 0;
      mhr.RelNum = TryStrToInt32(TrimBlanks(param1), rel) ? rel : 0;
    } else if (pm == 175) {
      mhr.RelNum = GetValueFromXML(param1, "SIM", 1);
      const auto bal = static_cast<std::uint32_t>(GetValueFromXML(param1, "BAL", 0));
      const auto lim = static_cast<std::uint32_t>(GetValueFromXML(param1, "LIM", 0));
      mhr.PINCode = static_cast<std::int64_t>((static_cast<std::uint64_t>(lim) << 32) | bal);
      slot = GetValueFromXML(param1, "SLOT");
      mhr.AddInfo = &slot;
      mhr.EventCode = 143;
      mhr.MsgCode = 328;
    }
  }
  xQardoMessageHandler(mhr, Ctx.DM, -1, 0, nullptr);
}

void RunArmReqTimer(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t on = Int(Text, "DOENABLE");
  if (on < 0) return;
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->SetArmReqTimerEnabled(on >= 1);
  if (on == 0) xDropAlarm(Ctx.DM, -1, -1, 0, 6, true, 0, true);
}

void RunAutoDropReqsTimer(TXmlRequestContext&, const std::string& Text) {
  const std::int32_t on = Int(Text, "DOENABLE");
  if (on < 0) return;
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->SetAutoDropReqsTimerEnabled(on >= 1);
}

void RunReadedKey(TXmlRequestContext& Ctx, const std::string& Text) {
  Ctx.DM.xLogEvent(Int(Text, "DevId"), KrnAppObjId.load(), 923, -1, 0x40100, Int(Text, "CustId"), -1,
                   ReadRequestText(Text, "Key"));
  SendXmlDataToClientsByAcCode2(Text, 8, 0);
  SendXmlDataToClientsByAcCode2(Text, 14, 0);
}

// The failed command handed to the network-node thread as an incoming packet: the mark,
// the awaited command code, then the command bytes.
void HandFailedCommandOn(TXmlRequestContext& Ctx, const TKrnObjNode& Node, std::int32_t ComDevId,
                         std::int32_t FailCode, std::int32_t QueryCmdCode, const std::string& CmdInfo) {
  TkrnNetnodePacketHandlerRec& p = Ctx.idPckt;
  p.ComDevId = ComDevId;
  p.DevId = Node.id;
  p.Tag = FailCode;
  p.MsgDT = KrnNow();
  p.ChainAdr.size = 0;
  std::memmove(p.data + 8, p.data, static_cast<std::size_t>(p.DataLen));
  const auto query = static_cast<std::uint32_t>(QueryCmdCode);
  for (int i = 0; i < 4; ++i) {
    p.data[i] = static_cast<std::uint8_t>(kCommandHeadMark >> (8 * i));
    p.data[4 + i] = static_cast<std::uint8_t>(query >> (8 * i));
  }
  p.DataLen += 8;
  p.SetCmdInfo(CmdInfo);
  if (TKrnNetnodeMessageHandler* netnode = KrnNetnodeMsgHandler.load()) netnode->AddNetnodeMsg(p);
}

void RunCmdFailure(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t obj = Int(Text, "ObjId");
  const std::int32_t cust = Int(Text, "CustId");
  const std::int32_t comDev = Int(Text, "ComDevId");
  const std::int32_t ev = Int(Text, "EventCode");
  const std::int32_t fail = Int(Text, "FailCode");
  const std::int32_t cmd = Int(Text, "CmdCode", 0);
  const std::string info = ReadRequestText(Text, "CmdInfo");
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  PKrnConfigTreeNodeRec2 node = Node(Ctx, obj);
  if (node == nullptr && cust > 0) node = cache->Get_ObjectByCustId(cust, Ctx.ThreadName);
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  auto dropAndNotice = [&] {
    if (node != nullptr && cocked != nullptr && cocked->DropCockedEventByBranchFailed2(node->id, 0, -1) > 0)
      DropCardRequestsNotice(node->cust_id, ev);
  };

  std::int32_t user = comDev;
  std::string text;
  if (comDev == kWebServiceComDev) {
    user = KrnAppObjId.load();
    text = "Кардо-Wardex";
    if (cmd > 0 || !info.empty()) text += ": ";
  }
  if (!info.empty()) {
    text += info;
  } else if (cmd == 94) {
    text += "Запросить параметры подключения";
  } else if (cmd > 0) {
    text += KrnGetCmdName(cmd);
  }

  const TDateTime now = KrnNow();
  if (node == nullptr || node->LUID <= 0) {
    dropAndNotice();
    Ctx.DM.xLogEvent(obj, user, ev, -1, 0x44000, cust, -1, text, now);
    return;
  }

  Ctx.idPckt = TkrnNetnodePacketHandlerRec{};
  bool written = false;
  bool noSwitch = false;
  const bool tacFlag = IsDevSubtype433(node->objType, node->ObjSubtype) && (node->ObjInfo.TACTIC & 0xFFFF) == 0;
  std::int32_t w = 0;
  if (comDev < 1) {
    noSwitch = true;
  } else {
    DecodeFailedCommand(ReadRequestText(Text, "HexCmd"), Ctx.idPckt);
    w = cache->UpdateTrelxComDev(obj, comDev, fail, Ctx.ThreadName, 5, -1, -1);
  }
  if ((w & 0x01) == 0) noSwitch = true;
  if ((w & 0x01) != 0 && (w & 0x40) != 0) {
    dropAndNotice();
    Ctx.DM.xLogEvent(obj, KrnBranchEventLevel.load() < 1 ? comDev : user, ev, -1, ev == 720 ? 0x42000 : 0x44000, cust,
                     -1, text, now);
    written = true;
  } else if ((w & 0x01) != 0) {
    Ctx.DM.xLogEvent(obj, user, ev, -1, 0x42000, cust, -1, text, now);
    written = true;
    const PKrnConfigTreeNodeRec2 cur = Node(Ctx, cache->GetCurComDev(obj, Ctx.ThreadName));
    if (cur != nullptr && cur->objType == 156 && cur->ObjSubtype == 34 && Ctx.idPckt.DataLen >= 6) {
      if (cocked != nullptr) cocked->RestartPCComandTimer(cust, obj);
      TKrnEventHandlerRec rec{};
      rec.ComDevId = cur->id;
      rec.OP_id = node->id;
      rec.OPType = node->objType;
      rec.OPSubtype = node->ObjSubtype;
      rec.cust_id = node->cust_id;
      rec.LUID = node->LUID;
      rec.cmdCode = cmd;
      rec.SetCmdInfo(info);
      Ctx.DM.xEnqueueRavixCmd(rec, Ctx.idPckt.DataLen,
                              std::span<const std::uint8_t>(Ctx.idPckt.data, static_cast<std::size_t>(Ctx.idPckt.DataLen)),
                              false);
    } else {
      KrnBuildAndRunCommand(node->cust_id, obj, 61, Ctx.DM);
    }
  }
  // Only a command left on its failed channel of a device other than a tactic-less one goes on.
  if (!noSwitch || tacFlag) return;

  TKrnMsgHandlerRec mhr{};
  if (!FillDeviceRecord(Ctx, obj, cust, mhr)) {
    KrnLogError("SetNextValidChannel", Format(" failed!(OBJ_ID=%d,Cust_Id=%d,ComDevId=%d", obj, cust, comDev));
    return;
  }
  if (!written && (ev == 720 || (w & 0x01) == 0)) {
    if (ev == 720) {
      Ctx.DM.xLogEvent(obj, user, 720, -1, 0x42000, cust, -1, text, now);
    } else {
      Ctx.DM.xLogEvent(obj, user, 301, -1, 0x44000, cust, -1, text, now);
    }
  }
  mhr.ComDevId = comDev;
  std::int32_t eventUser = KrnAppObjId.load();
  mhr.EventCode = 590;
  if ((w & 0x01) != 0 || tacFlag) {
    mhr.EventCode = 301;
    eventUser = comDev;
  }
  mhr.MsgCode = 41;
  const std::uint32_t evClass = (w & 0x41) != 0 ? 0x44000 : 0x42000;
  std::uint32_t evId = 0;
  const std::int32_t level = KrnBranchEventLevel.load();
  if (level >= 1)
    evId = Ctx.DM.xLogEvent(obj, eventUser, mhr.EventCode, -1, evClass, cust, -1, level >= 2 ? text : std::string(), now);
  Ctx.DM.xUpdateDeviceState(mhr.OP_id, mhr.OPType == 157 && mhr.OPSubtype == 411 ? -1 : 7, -1, 30);
  mhr.EventClass = 0x44000;
  if (evId != 0) {
    mhr.EventId = evId;
    mhr.LoggedEventCount += 1;
  }
  if (!mhr.IsOperatorCmdAnswer && cocked != nullptr) {
    mhr.QueryCmdCode = AwaitedCommandOf(mhr, *cocked);
    mhr.IsOperatorCmdAnswer = mhr.QueryCmdCode > 0;
  }
  xExamineCustStatus3(mhr, Ctx.DM, 0);
  if (mhr.Cust_Status == 7 && mhr.Cust_StatusEx == 30 && mhr.IsOperatorCmdAnswer) noSwitch = mhr.QueryCmdCode != 61;
  if (!noSwitch) return;
  if (Ctx.idPckt.DataLen >= 7 && (w & 0x7F) == 0 && comDev >= 1) {
    HandFailedCommandOn(Ctx, *node, comDev, fail, mhr.QueryCmdCode, info);
    return;
  }
  dropAndNotice();
}

void RunObjConfigChanged(TXmlRequestContext&, const std::string& Text) {
  const std::int32_t obj = Int(Text, "ObjId");
  TKrnUpdateHandler* applier = KrnUpdateHandler.load();
  if (obj < 1 || applier == nullptr) return;
  applier->PushMSG(1, 8, Format("<ID>%d</ID>", obj), 0, Int(Text, "MODE", 0));
}

void RunUpdateObjConfig(TXmlRequestContext& Ctx, const std::string& Text) {
  std::string body = Text;
  const std::int32_t obj = GetValueFromXMLwithDelete(body, "ObjId", -1);
  if (obj < 1) return;
  std::string props;
  if (!Ctx.DM.GetDevPropsByObjId(obj, props)) return;
  const std::string notify = GetValueFromXMLwithDelete(body, "UPDATE_CONFIG");
  const std::int32_t mode = GetValueFromXMLwithDelete(body, "MODE", 0);
  std::int32_t changes = 0;
  std::vector<std::pair<std::string, std::string>> notices;
  std::string name;
  while (GetFirstTagName(body, name) && !name.empty()) {
    const std::size_t before = body.size();
    const std::string value = GetValueFromXMLwithDelete(body, name);
    if (body.size() >= before) break;
    if (!props.empty() && XMLNodeAssigned(props, name) && GetValueFromXML(props, name) == value) continue;
    // A parameter the document lacks is added, and that is a change too.
    const std::size_t had = props.size();
    if (!SetParamInXMLString(props, name, value, true) && props.size() == had) continue;
    ++changes;
    if (notify.find(";" + name + ";") != std::string::npos) notices.emplace_back(name, value);
  }
  if (changes == 0 || !Ctx.DM.SetDevPropsByObjId(obj, props)) return;
  KrnQueueObjConfigChanged(obj, mode);
  if (!notices.empty()) xSendNodifyParamByObjId(Ctx.DM, obj, notices, true, false);
}

// The hardware version in a connection server's identity: up to 7 characters from the
// first digit after its marker.
std::string ConnServerHwVersion(const std::string& Version) {
  std::size_t p = std::string::npos;
  for (const char* marker : {"WINRAVIX", "DEVHUB"}) {
    const std::size_t at = Version.find(marker);
    if (at != std::string::npos) {
      p = at + std::strlen(marker);
      break;
    }
  }
  if (p == std::string::npos) return {};
  while (p < Version.size() && (Version[p] < '0' || Version[p] > '9')) ++p;
  return p < Version.size() ? Version.substr(p, 7) : std::string();
}

void RunConnServVersion(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t obj = Int(Text, "ObjId");
  const PKrnConfigTreeNodeRec2 node = Node(Ctx, obj);
  if (node == nullptr || (node->isActive & 1) == 0 || !IsDevWithComDev(node->objType, node->ObjSubtype) ||
      node->ObjInfo.ravixport == 0)
    return;
  const std::uint64_t port = node->ObjInfo.ravixport;
  std::int32_t status = 0;
  try {
    status = RavixCalls().get_port_status(port);
  } catch (...) {
    status = 0;
  }
  if (status <= 0) return;
  std::string version = GetRavixDeviceInfo(port);
  for (char& c : version)
    if (static_cast<unsigned char>(c) <= 31) c = '_';
  if (!version.empty()) xUpdateDeviceParam(Ctx.DM, obj, "VERSION", version);
  if (node->objType != 156 || node->ObjSubtype != 34) return;
  node->ObjInfo.SetHWVersion(ConnServerHwVersion(version));
  if ((Int(Text, "DoLoadTables", 0) & 1) == 0) return;
  KrnLogInfo("Запускаем загрузку таблиц сервера подключений \"" + node->GetLABEL_() + "\"...");
  KrnLogInfo("Версия сервера подключений \"" + version + "\".");
  KrnBuildAndRunCommand(node->cust_id, obj, 64, Ctx.DM, 0, 848, 0, 0, "kernel", true);
}

void RunCmdErrorEvent(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t obj = Int(Text, "ObjId");
  const std::int32_t cust = Int(Text, "CustId");
  const std::int32_t ev = Int(Text, "EventCode");
  const std::int32_t err = Int(Text, "RavixErrCode", 0);
  const std::int32_t cmd = Int(Text, "CmdCode");
  PKrnConfigTreeNodeRec2 node = Node(Ctx, obj);
  if (node == nullptr && cust > 0)
    if (TkrnObjCh* cache = kc.load()) node = cache->Get_ObjectByCustId(cust, Ctx.ThreadName);
  if (node == nullptr) return;
  Ctx.DM.xLogEvent(obj, Int(Text, "ComDevId"), ev, -1, 0x44000, cust, -1, "", KrnNow());
  DoUpdateRARMTermInfo(ObjectSource(*node), KrnEventCodeToStr(ev) + " - " + CmdErrorText(cmd, err), obj, 2, false,
                       kNoLink32);
}

void RunObjRomUpdate(TXmlRequestContext& Ctx, const std::string& Text) {
  std::string body = Text;
  const std::string eventInfo = ReadRequestText(body, "EVENTINFO");
  GetValueFromXMLwithDelete(body, "EVENTINFO");
  const std::int32_t obj = GetValueFromXMLwithDelete(body, "ObjId", -1);
  std::int32_t count = 0;
  std::string kept;
  while (obj >= 1 && XMLNodeAssigned(body, "OBJROM")) {
    const std::size_t before = body.size();
    const std::string rom = GetValueFromXMLwithDelete(body, "OBJROM");
    if (body.size() >= before) break;
    const std::int32_t type = GetValueFromXML(rom, "TYPE", 0);
    std::int32_t act = 0;
    Ctx.DM.SetObjROMByObjIdInDB(
        obj, TObjRomField{type, GetValueFromXML(rom, "DATA"), GetValueFromXML(rom, "DT"), GetValueFromXML(rom, "DT_OFFSET", 0)},
        act);
    if (type >= 450 && type <= 452) kept += "<OBJROM>" + rom + "</OBJROM>";
    ++count;
  }
  const PKrnConfigTreeNodeRec2 node = Node(Ctx, obj);
  if (obj >= 1 && !eventInfo.empty() && node != nullptr) {
    Ctx.DM.xLogEvent(obj, KrnAppObjId.load(), 143, -1, 0x40400, node->cust_id, -1, eventInfo, TDateTime(0));
  } else if (count > 0) {
    KrnQueueObjConfigChanged(obj, 1);
  }
  if (kept.empty() || node == nullptr) return;
  SendXmlDataToClientsByAcCode2(Format("<OBJROMUPD><Id_Obj>%d</Id_Obj><State>%d</State><State_Ex>%d</State_Ex>"
                                       "<State_Hw>%d</State_Hw><Updates>%s</Updates></OBJROMUPD>",
                                       obj, node->State, node->state_ex, static_cast<std::int32_t>(node->state_hw), kept),
                                12, 0);
}

void RunSecurityThreat(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::string param = GetValueFromXML(Text, "Param");
  KrnLogError(param, " occured!");
  if (param == "ADD_BAN_ALARM_INFO" || param == "UPDATE_BAN_ALARM_INFO") DoProcessSecurityThreats(Ctx.DM);
}

void RunDBStat(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t param = Int(Text, "Param1", 0);
  if (param == 2021) {
    Ctx.DM.CheckDBStats(Ctx.DM.xROQuery, 21, 1000);
    return;
  }
  Ctx.DM.GetDBStatSnapshot(Ctx.DM.xROQuery, param, nullptr);
}

void RunTermInfo(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t obj = Int(Text, "ObjId");
  const PKrnConfigTreeNodeRec2 node = Node(Ctx, obj);
  if (node == nullptr || (node->isActive & 1) == 0) return;
  DoUpdateRARMTermInfo(ObjectSource(*node), ReadRequestText(Text, "Info"), obj, Int(Text, "Mode", 0), false,
                       kNoLink32);
}

void RunUpdateVekraKeysReq(TXmlRequestContext& Ctx, const std::string& Text) {
  const std::int32_t obj = Int(Text, "ObjId");
  const PKrnConfigTreeNodeRec2 node = Node(Ctx, obj);
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (node == nullptr || (node->isActive & 1) == 0 || (node->ObjInfo.LayoutA.useForSKD & 0x02) == 0 ||
      cocked == nullptr)
    return;
  cocked->UpdateVekraKeysReq(obj, Int(Text, "Mode", 0) >= 1 ? 2 : 0);
}

using TRequestRun = void (*)(TXmlRequestContext&, const std::string&);

// The routine of each code; null for a code without a branch.
constexpr std::array<TRequestRun, 25> kRequestRuns{
    RunNormal,         RunEventWithAlarm,   RunRepeatCount,      RunUpdateDevice,    RunUpdateXMLRights,
    RunUpdateCoockAlarm, RunLogEvent,       RunDropAlarm,        RunDropCockedByCode, RunAddCockedEvent,
    RunPmCodeMessage,  RunArmReqTimer,      RunAutoDropReqsTimer, RunReadedKey,      RunCmdFailure,
    RunObjConfigChanged, RunUpdateObjConfig, RunConnServVersion, nullptr,            RunCmdErrorEvent,
    RunObjRomUpdate,   RunSecurityThreat,   RunDBStat,           RunTermInfo,        RunUpdateVekraKeysReq};

}  // namespace

std::string CmdErrorText(std::int32_t CmdCode, std::int32_t RavixErrCode) {
  std::string text = CmdCode > 0 ? KrnGetCmdName(CmdCode) : "\"" + KrnRavixResultToStr(RavixErrCode) + "\"";
  return text + Format(" Код=0x%.2X", static_cast<std::uint32_t>(RavixErrCode) & 0xFF);
}

bool RunKrnRequest(TXmlRequestContext& Ctx, std::int32_t Code, const std::string& Text) {
  if (Code < 0 || Code >= static_cast<std::int32_t>(kRequestRuns.size())) return false;
  const TRequestRun run = kRequestRuns[static_cast<std::size_t>(Code)];
  if (run == nullptr) return false;
  run(Ctx, Text);
  return true;
}

}  // namespace qardoa::krn
