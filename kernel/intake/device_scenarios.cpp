#include "kernel/intake/device_scenarios.h"

#include <exception>
#include <mutex>
#include <utility>

#include "framework/config/config.h"
#include "framework/system/qardoa_app.h"
#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/dev_message_handler.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/object_node.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/link_queries.h"
#include "kernel/types/message_predicates.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kScnPanelType = 157;
constexpr std::int32_t kScnLoopType = 162;
constexpr std::int32_t kScenarioSearchSteps = 4;
constexpr std::int32_t kScenarioStartedEvent = 52;
constexpr std::int32_t kScenarioRefusedEvent = 53;
constexpr std::int32_t kScenarioStartedClass = 0x200000;
constexpr std::int32_t kScenarioRefusedClass = 0x204000;
constexpr std::int32_t kCaseSensorEvent = 71;

std::mutex ScnTransportLock;
TScenarioTransport ScnTransport;

bool ScenarioServerConnected() {
  std::function<bool(std::int16_t)> test;
  {
    const std::lock_guard lock(ScnTransportLock);
    test = ScnTransport.IsConnected;
  }
  return test ? test(kScenarioServerAppCode) : IsAppTypeConnected(kScenarioServerAppCode);
}

// The routine sends only to live links of the code whose client has registered.
void SendToScenarioServers(const TKrnMemoryStream& Stream, const std::string& Xml) {
  std::function<std::int32_t(const TKrnMemoryStream&, std::int16_t, const std::string&, std::int32_t)> send;
  {
    const std::lock_guard lock(ScnTransportLock);
    send = ScnTransport.Send;
  }
  if (send)
    send(Stream, crrCI_ExecScriptInSS_Code, Xml, kScenarioServerAppCode);
  else
    SendMSDataToClientsByAcCode2(Stream, crrCI_ExecScriptInSS_Code, Xml, kScenarioServerAppCode);
}

bool ScnLogOn() {
  TConfig* config = QardoApp::Config();
  const auto* settings = config != nullptr ? dynamic_cast<const TCfg*>(config->Cfg()) : nullptr;
  return settings != nullptr && settings->DoLogScripts();
}

bool ScnBearer(std::int32_t Type) {
  switch (Type) {
    case 150: case 157: case 159: case 162: case 179: case 182:
      return true;
    default:
      return false;
  }
}

std::int32_t ScnHwValueOf(const TKrnConfigTreeNodeRec2& Node, std::int32_t Value) {
  if (Node.objType != kScnLoopType || (Node.ObjSubtype != 16 && Node.ObjSubtype != 17)) return Value;
  std::int32_t divided = 0;
  HWValueDiv100(static_cast<std::int16_t>(Value & 0xFFFF), divided);
  return divided;
}

TScenarioChange ScnChangeOf(const TKrnConfigTreeNodeRec2& Node, std::int32_t PrevHwState, std::int32_t PrevHwStateEx,
                         std::int32_t PrevHwValue, std::int32_t PrevCust, std::int32_t PrevCustEx, std::int32_t CurCust,
                         std::int32_t CurCustEx) {
  TScenarioChange c;
  c.PrevCust = PrevCust;
  c.CurCust = CurCust;
  c.PrevCustEx = PrevCustEx;
  c.CurCustEx = CurCustEx;
  c.PrevHw = PrevHwState;
  c.CurHw = Node.State;
  c.PrevHwEx = PrevHwStateEx;
  c.CurHwEx = Node.state_ex;
  c.PrevHwValue = ScnHwValueOf(Node, PrevHwValue);
  c.CurHwValue = ScnHwValueOf(Node, Node.state_hw);
  TkrnCustsCh* custs = kcusts.load();
  std::int32_t zone = -1;
  const std::int32_t number = custs != nullptr && Node.cust_id > 0 ? custs->Get_CustNumById(Node.cust_id, zone) : -1;
  c.CustNum = number;
  c.ZoneNum = number >= 0 ? zone : -1;
  if (number >= 0 && zone < 0) {
    if (Node.objType == kScnLoopType) {
      c.ZoneNum = Node.LA;
      c.CustNum = number - Node.LA;
    } else if (Node.objType == kScnPanelType) {
      c.ZoneNum = 0;
    }
  }
  return c;
}

}  // namespace

void SetScenarioTransport(TScenarioTransport NewTransport) {
  const std::lock_guard lock(ScnTransportLock);
  ScnTransport = std::move(NewTransport);
}

std::string ScenarioStateXml(const TScenarioChange& C) {
  return Format(
      "<SCRIPT><Prev_Cust_State>%d</Prev_Cust_State><Curr_Cust_State>%d</Curr_Cust_State>"
      "<Prev_Cust_StateEx>%d</Prev_Cust_StateEx><Curr_Cust_StateEx>%d</Curr_Cust_StateEx>"
      "<Prev_Hw_State>%d</Prev_Hw_State><Curr_Hw_State>%d</Curr_Hw_State>"
      "<Prev_Hw_StateEx>%d</Prev_Hw_StateEx><Curr_Hw_StateEx>%d</Curr_Hw_StateEx>"
      "<Prev_Hw_StateHw>%d</Prev_Hw_StateHw><Curr_Hw_StateHw>%d</Curr_Hw_StateHw>"
      "<CustNum>%d</CustNum><ZoneNum>%d</ZoneNum></SCRIPT>",
      C.PrevCust, C.CurCust, C.PrevCustEx, C.CurCustEx, C.PrevHw, C.CurHw, C.PrevHwEx, C.CurHwEx, C.PrevHwValue,
      C.CurHwValue, C.CustNum, C.ZoneNum);
}

bool FindDeviceScenario(std::int32_t LoopId, std::int32_t DeviceId, std::string& Script, std::int32_t& ObjId,
                        std::string& ScriptName) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  std::int32_t id = LoopId > 0 ? LoopId : DeviceId;
  for (std::int32_t step = 0; step < kScenarioSearchSteps && id > 0; ++step) {
    TKrnConfigTreeNodeRec2 node{};
    if (!cache->Get_ObjectById2(id, &node, "FindDeviceScenario") || !ScnBearer(node.objType)) return false;
    std::string script, name;
    std::int32_t card = 0;
    if (cache->Scripts_GetScriptByObjId(id, script, name, card) && !script.empty()) {
      Script = std::move(script);
      ObjId = id;
      ScriptName = name.empty() ? "Сценарий_" + std::to_string(id) : std::move(name);
      return true;
    }
    id = node.parID;
  }
  return false;
}

bool HandOffDeviceScenario(std::int32_t DeviceId, std::int32_t LoopId, std::int32_t CustId, std::int32_t PrevHwState,
                           std::int32_t PrevHwStateEx, std::int32_t PrevHwValue, std::int32_t PrevCustState,
                           std::int32_t PrevCustStateEx, std::int32_t CurCustState, std::int32_t CurCustStateEx) {
  try {
    TkrnObjCh* cache = kc.load();
    TKrnConfigTreeNodeRec2 device{};
    if (cache == nullptr || !cache->Get_ObjectById2(DeviceId, &device, "HandOffDeviceScenario")) return false;
    const bool panel = device.objType == kScnPanelType && device.ObjSubtype != 411;
    if (!panel && device.objType != 159 && device.objType != 179) return false;
    std::string script, name;
    std::int32_t objId = 0;
    if (!FindDeviceScenario(LoopId, DeviceId, script, objId, name)) return false;
    TKrnConfigTreeNodeRec2 owner{};
    cache->Get_ObjectById2(objId, &owner, "HandOffDeviceScenario");
    const bool logOn = ScnLogOn();
    KrnQueueLogEvent(objId, KrnAppObjId.load(), kScenarioStartedEvent, -1, kScenarioStartedClass, owner.cust_id, -1,
                     name, 0, 0);
    if (logOn)
      WriteToNamedLog("scripts",
                      "Для прибора " + std::to_string(CustId) + " (Id=" + std::to_string(DeviceId) +
                          ") назначен сценарий. Отдаем на выполнение Серверу Сценариев.",
                      true, 0);
    if (!ScenarioServerConnected()) {
      KrnQueueLogEvent(objId, KrnAppObjId.load(), kScenarioRefusedEvent, -1, kScenarioRefusedClass, owner.cust_id,
                       -1, "\"Сервер cценариев\" не запущен", 0, 0);
      if (logOn) WriteToNamedLog("scripts", "  ОШИБКА! Нет ни одного подключенного Сервера Сценариев.", true, 0);
      return false;
    }
    const bool withState =
        script.find("SCRIPT_V2") != std::string::npos || script.find("SCRIPT_V3") != std::string::npos;
    const std::string xml =
        withState ? ScenarioStateXml(ScnChangeOf(owner, PrevHwState, PrevHwStateEx, PrevHwValue, PrevCustState,
                                              PrevCustStateEx, CurCustState, CurCustStateEx))
                  : "<SCRIPT></SCRIPT>";
    TKrnMemoryStream stream;
    std::string bytes;
    TryStrToCodepage(script, bytes, false);
    stream.Bytes.assign(bytes.begin(), bytes.end());
    SendToScenarioServers(stream, xml);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("HandOffDeviceScenario", E.what());
    return false;
  }
}

bool LogCaseOpenClosedEvent(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t Mode) {
  if ((Mode & 1) == 0 || !MHR.IsBranchCard || !isVekraA(MHR.OPType, MHR.OPSubtype)) return false;
  if (MHR.MsgCode != 17 && MHR.MsgCode != 131 && MHR.MsgCode != 180) return false;
  if (!KrnIsQueryCmdAnswer(&MHR, 0, false)) return false;
  const bool closed = MHR.MsgCode == 131;
  TKrnMsgHandlerRec rec = MHR;
  rec.EventCode = kCaseSensorEvent;
  rec.EventClass = closed ? 0x40400 : 0x44400;
  rec.EventId = 0;
  xMHR_2_log(rec, closed ? "Закрыт" : "Вскрыт", DM, false, false);
  return rec.EventId > 0;
}

bool IsBranchCaseOpen(const TKrnMsgHandlerRec& MHR, TDM_44&) {
  if (!MHR.IsBranchCard || !isVekraAEx(MHR.OPType, MHR.OPSubtype, true)) return false;
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 dev = cache != nullptr ? cache->Get_ObjectById(MHR.OP_id, "IsBranchCaseOpen") : nullptr;
  if (dev == nullptr) return false;
  const std::uint8_t sensors = NodeLoad(dev->ObjInfo.LayoutA.IntOPSensors);
  return (sensors & 0x88) == 0x88;
}

}  // namespace qardoa::krn
