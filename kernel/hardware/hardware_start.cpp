#include "kernel/hardware/hardware_start.h"

#include <cstring>
#include <exception>
#include <vector>

#include "framework/base/format.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/channels/sarnix_handler.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/this_computer.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/hardware/hardware_logs.h"
#include "kernel/hardware/hardware_switches.h"
#include "kernel/hardware/mixor_comm_table.h"
#include "kernel/hardware/link_startup.h"
#include "kernel/hardware/port_handling.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/device_channels.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/command_records.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kStartEvent = 637;
constexpr std::int32_t kStartClass = 0x1000;

// The outcome of a class rule: go on to the children when ok, or return at once.
struct TRuleResult {
  bool Ok = true;
  bool Walk = true;
};
TRuleResult Skip(std::int32_t Id, bool Ok, const std::string& Text) {
  HW_WriteLogs(Id, kStartEvent, kStartClass, Text);
  return {Ok, false};
}
TRuleResult Stop(bool Ok) { return {Ok, false}; }

bool HasMixor() { return MixorMsgHandler.load() != nullptr; }

TRuleResult InitComputer(THwNode& N) {
  if (N.Node->ObjInfo.IPaddress == 0) return Skip(N.Id, false, " Пропускаем ветку IP<=0");
  if (!KrnHwOwnBranch) return {false, true};
  N.SetStates(101, -1, -1, false);
  return {true, true};
}

TRuleResult InitBaseStation(THwNode& N) {
  N.Node->ObjInfo.ChainAddress = addr_t{};
  if (!RavixInited) return {false, true};
  if (N.Node->ObjInfo.BsConnectType < 1 && N.DM != nullptr)
    N.Node->ObjInfo.BsConnectType = N.DM->xGetBSConnectionType(N.Id);
  if (N.ChainAddress()) {
    N.SetStates(104, -1, 101, false);
    return {true, true};
  }
  N.SetStates(105, -1, 101, false);
  return {false, true};
}

TRuleResult InitConnectionServer(THwNode& N) {
  if (!RAVIXEnableMSGKrn) return Skip(N.Id, false, " Пропускаем ветку not RAVIXEnableMSGKrn");
  N.ForcedDisconnect(nullptr);
  if (!RavixInited) {
    init_ravix(HwSwitches().DoLogRavix);
    RavixCalls().set_notification(&RavixPortNotification);
  }
  TPortOpening how;
  how.ConnectionServer = true;
  if (!N.OpenPort(how)) return Stop(false);
  return {CheckRavixConnection(N.Id, N.DM, true, true), true};
}

TRuleResult InitComDevice(THwNode& N, TkrnObjCh& Cache) {
  TKrnObjNode& node = *N.Node;
  bool ok = true;
  const std::int32_t subtype = node.ObjSubtype;
  if (subtype == 21) node.ObjInfo.QardoType = 18;
  if (subtype == 22 || subtype == 39) node.ObjInfo.QardoType = 30;
  if (subtype == 20) {
    if (!HasMixor()) return Skip(N.Id, false, " Пропускаем ветку MixorMsgHandler=nil");
    ok = DoLoadMixorCommTable(N.Id, false);
  }
  if (subtype == 34) {
    const TRuleResult r = InitConnectionServer(N);
    if (!r.Walk) return r;
    ok = r.Ok;
  }
  if (subtype == 35) ok = true;
  const bool walk = (subtype == 34 && ok) || subtype == 35 ||
                    Cache.Get_FirstChildByType(N.Id, 159, 2, N.Thread()) != nullptr ||
                    Cache.Get_FirstChildByType(N.Id, 175, 1, N.Thread()) != nullptr;
  return {ok, walk};
}

std::string WindowsOnlyText(const THwNode& N) {
  return "Устройство \"" + N.Node->GetLABEL_() + "\" поддерживается только в ОС Windows";
}

// The chain address after the port: zeroed, then built when the library runs.
bool ChainAfterPort(THwNode& N, bool ReadConnectType) {
  N.Node->ObjInfo.ChainAddress = addr_t{};
  if (!RavixInited) return false;
  if (ReadConnectType && N.Node->ObjInfo.BsConnectType < 1 && N.DM != nullptr)
    N.Node->ObjInfo.BsConnectType = N.DM->xGetBSConnectionType(N.Id);
  return N.ChainAddress();
}

TRuleResult InitPanel(THwNode& N) {
  const std::int32_t subtype = N.Node->ObjSubtype;
  if (subtype != 356 && subtype != 357) return Stop(false);
  N.Node->ObjInfo.QardoType = subtype == 356 ? 19 : 14;
  if (N.ShareProxyPort(false)) return {true, true};
  TPortOpening how;
  how.Ping = true;
  how.WindowsOnlyError = WindowsOnlyText(N);
  if (!N.OpenPort(how) && how.Skipped) return Stop(false);
  return {ChainAfterPort(N, true), true};
}

std::int16_t QardoTypeOfConnectType(std::int32_t ConnectType, std::int16_t Current) {
  switch (ConnectType) {
    case 4: return 15;
    case 5: case 7: case 18: case 20: return 19;
    case 8: case 16: return 24;
    case 9: return 20;
    case 10: return 21;
    case 12: case 13: return 22;
    case 19: return 14;
    default: return Current;
  }
}

TRuleResult InitTrackerServer7(THwNode& N) {
  TKrnObjInfo2& info = N.Node->ObjInfo;
  const std::int32_t connectType = info.BsConnectType;
  info.QardoType = QardoTypeOfConnectType(connectType, info.QardoType);
  bool ok = false;
  if (!N.ShareProxyPort(false)) {
    TPortOpening how;
    if (!N.OpenPort(how) && how.Skipped) return Stop(false);
    ok = ChainAfterPort(N, false);
  } else {
    ok = ChainAfterPort(N, false);
  }
  if (connectType != 21 || !ok) return {ok, true};
  KrnLogError("Инициализация оборудования", WindowsOnlyText(N));
  if (!HasMixor()) return Skip(N.Id, true, " Пропускаем ветку MixorMsgHandler=nil");
  MixorMsgHandler.load()->AddPortId(N.Id);
  DoLoadMixorCommTable(N.Id, false);
  return {true, true};
}

TRuleResult InitTracker(THwNode& N) {
  const std::int32_t subtype = N.Node->ObjSubtype;
  bool ok = false;
  if (N.ShareProxyPort(true)) {
    ok = ChainAfterPort(N, false);
  } else {
    TPortOpening how;
    how.StatesToDb = true;
    how.Ping = subtype != 8 && subtype != 9;
    if (!N.OpenPort(how) && how.Skipped) return Stop(false);
    ok = ChainAfterPort(N, false);
  }
  const THwSwitches& sw = HwSwitches();
  if (subtype == 9) {
    if (!sw.InitSarnix) return Skip(N.Id, false, " Пропускаем ветку SarnixMsgHandler = nil");
    if (SarnixMsgHandler.load() == nullptr) InitSarnixMsgHandler2();
    if (TSarnixMsgHandler* sarnix = SarnixMsgHandler.load()) {
      sarnix->LoadRetrList(N.Id);
      sarnix->LoadRelaysTable(N.Id);
    }
  }
  if (subtype == 10 || subtype == 14) {
    if (!sw.InitMixor) return Skip(N.Id, false, " Пропускаем ветку MixorMsgHandler=nil");
    if (!HasMixor()) InitMixorMsgHandler2();
    if (TMixorMsgHandler* mixor = MixorMsgHandler.load()) {
      mixor->AddPortId(N.Id);
      DoLoadMixorCommTable(N.Id, false);
    }
  }
  if ((subtype == 12 && sw.InitVelkor) || (subtype == 13 && sw.InitGPS))
    if (KrnGPSMsgHandler.load() == nullptr) InitKrnGPSMsgHandler();
  return {ok, true};
}

TRuleResult InitCommModule(THwNode& N) {
  const std::int32_t subtype = N.Node->ObjSubtype;
  if (subtype == 2) {
    if (!HasMixor()) return Skip(N.Id, false, " Пропускаем ветку MixorMsgHandler=nil");
    MixorMsgHandler.load()->AddPortId(N.Id);
    return {DoLoadMixorCommTable(N.Id, false), true};
  }
  if (subtype == 5) {
    N.SetStates(104, -1, 101, false);
    if (HwSwitches().InitSarnix && SarnixMsgHandler.load() == nullptr) InitSarnixMsgHandler2();
    return {true, true};
  }
  if (subtype == 7) return InitTrackerServer7(N);
  if (subtype >= 8 && subtype <= 14 && subtype != 11) return InitTracker(N);
  return {true, true};
}

TRuleResult InitNetDriver(THwNode& N) {
  if (!HwSwitches().InitDriverNet) return Skip(N.Id, false, " Пропускаем ветку not InitDriverNetEnable");
  bool waited = false;
  for (std::int32_t attempt = 1; attempt <= 7; ++attempt) {
    const std::uint32_t address = HwLocalAddress()();
    if (address != 0 && address != 0x0100007F) break;
    waited = true;
    KrnLogInfo(Format("  Ожидаем инициализацию сетевого интерфейса (%d)", attempt));
    HwPause()(5000);
  }
  if (waited) KrnLogInfo("  Завершено ожидание инициализации сетевого интерфейса");
  if (!RavixInited) init_ravix(HwSwitches().DoLogRavix);
  const bool ok = RavixInited;
  RavixCalls().set_notification(&RavixPortNotification);
  if (ok) {
    N.SetStates(-1, -1, 101, false);
  } else {
    N.SetStates(-1, -1, 102, false);
    KrnLogInfo("!!! - Не загрузили \"" + N.Node->GetLABEL_() + "\".");
  }
  return {ok, true};
}

TRuleResult InitModem(THwNode& N) {
  if (N.Node->ObjSubtype == 2) {
    TSarnixMsgHandler* sarnix = SarnixMsgHandler.load();
    if (sarnix == nullptr) return Skip(N.Id, true, " Пропускаем ветку SarnixMsgHandler = nil");
    sarnix->LoadRelaysTable(N.Id);
  } else if (N.Node->ObjSubtype == 3) {
    TMixorMsgHandler* mixor = MixorMsgHandler.load();
    if (mixor == nullptr) return Skip(N.Id, true, " Пропускаем ветку MixorMsgHandler=nil");
    mixor->AddPortId(N.Id);
    N.SetStates(108, -1, 101, false);
  }
  return {true, true};
}

TRuleResult InitBSServer(THwNode& N) {
  if (N.ShareProxyPort(false)) return {true, true};
  TPortOpening how;
  const bool opened = N.OpenPort(how);
  if (!opened && how.Skipped) return Stop(false);
  return {opened && how.CheckResult, true};
}

TRuleResult InitGPSBaseDevice(THwNode& N, TkrnObjCh& Cache) {
  const PKrnConfigTreeNodeRec2 parent = Cache.Get_ObjectById(N.Node->parID, N.Thread());
  if (parent == nullptr) return Stop(false);
  if (N.Node->ObjSubtype == 1) {
    const TKrnGPSCustomDevSetting& gps = N.Node->ObjInfo.GPSBASESettings;
    const std::int32_t dataType = gps.DATATYPE;
    SetGpsComPortDevice(gps.comport, N.Id, dataType);
    if (dataType == 0 || dataType == 1) N.SetStates(105, -1, 105, false);
    if (dataType == 2) {
      if (IsTrackerSubtype8to14(parent->objType, parent->ObjSubtype))
        N.SetStates(101, -1, 101, false);
      else
        N.SetStates(102, -1, 102, false);
    }
  } else if (N.Node->ObjSubtype == 2) {
    N.SetStates(101, -1, 101, false);
  }
  return {true, true};
}

TRuleResult InitNetnodeDevice(THwNode& N, TkrnObjCh& Cache) {
  if (N.Node->ObjSubtype != 6) return {false, true};
  const std::int32_t comDevId = Cache.Get_DeviceComDevId(N.Id);
  TKrnConfigTreeNodeRec2 comDev;
  if (!Cache.Get_ObjectById2(comDevId, &comDev, N.Thread()) || comDev.objType != 156 || comDev.ObjSubtype != 34)
    return {false, true};
  TKrnEventHandlerRec rec{};
  rec.ComDevId = comDevId;
  rec.ComDevType = 156;
  rec.ComDevSubtype = 34;
  rec.OP_id = N.Id;
  rec.OPType = N.Node->objType;
  rec.OPSubtype = N.Node->ObjSubtype;
  std::vector<std::uint8_t> packet(7, 0);
  packet[6] = 34;
  TKrnNetnodeMessageHandler* netnode = KrnNetnodeMsgHandler.load();
  if (netnode != nullptr && netnode->PrepareNetnodeAuxCmd(rec, packet) && N.DM != nullptr)
    N.DM->xEnqueueRavixCmd(rec, static_cast<std::int32_t>(packet.size()), packet, false);
  return {false, true};
}

TRuleResult InitContactIdUnit(THwNode& N) {
  if (N.Node->state_hw == 4) {
    N.SetStates(-1, -1, 108, false);
    N.Node->ObjInfo.CICommSettings.LastTestDateTime = 0;
    if (HwSwitches().DoLogContactId)
      WriteToNamedLog("!CI", "HW : Изменили состояние \"" + N.Node->GetLABEL_() + "\" на " + KrnStateToStr(108),
                      true, 0);
  }
  return Stop(true);
}

TRuleResult InitProxy(THwNode& N) {
  if (N.Node->ObjSubtype != 1) return {false, true};
  TPortOpening how;
  how.NotifyBeforeCreate = true;
  how.IpSkipText = " Пропускаем ветку IP<=0";
  how.Ping = true;
  if (!N.OpenPort(how) && how.Skipped) return Stop(false);
  return {true, true};
}

// The guard name of each class rule.
const char* InitRuleName(std::int32_t Type) {
  switch (Type) {
    case 152: return " init ocPCs";
    case 154: return " init ocP_BS";
    case 156: return " init ocP_UT";
    case 157: return " Init ppkS20TCP или ppkJupCenter";
    case 159: return " init ocP_CM";
    case 160: return " init ocNetDriver";
    case 163: return " init ocModem";
    case 164: return " init ocBSServer";
    case 167: return " init ocGPSDriver";
    case 168: return " init ocGPSBaseDevice";
    case 172: return " init ocHWServerManager";
    case 176: return " init ocP_BSSProxy";
    default: return nullptr;
  }
}

TRuleResult RunInitRule(THwNode& N, TkrnObjCh& Cache) {
  switch (N.Node->objType) {
    case 152: return InitComputer(N);
    case 154: return InitBaseStation(N);
    case 155:
      if (!KrnObjIsActive(N.Node->isActive)) return {false, true};
      N.Node->ObjInfo.ChainAddress = addr_t{};
      return {N.ChainAddress(), true};
    case 156: return InitComDevice(N, Cache);
    case 157: return InitPanel(N);
    case 159: return InitCommModule(N);
    case 160: return InitNetDriver(N);
    case 163: return InitModem(N);
    case 164: return InitBSServer(N);
    case 167:
      if (!HwSwitches().InitDriverGPS) return Skip(N.Id, false, "Пропускаем ветку not InitDriverGPSEnable");
      return {true, true};
    case 168: return InitGPSBaseDevice(N, Cache);
    case 169: return InitNetnodeDevice(N, Cache);
    case 172:
      KrnLogInfo("KV service is not supported more...");
      return {false, true};
    case 175: return InitContactIdUnit(N);
    case 176: return InitProxy(N);
    default: return {true, true};
  }
}

}  // namespace

std::function<bool(const std::string&, std::string&, std::int32_t)>& HwPingHost() {
  static std::function<bool(const std::string&, std::string&, std::int32_t)> ping = &Ping;
  return ping;
}

void BuildRavixPortParams(const TKrnObjInfo2& Info, TRavixPortParams& Params) {
  Params = TRavixPortParams{};
  Params.Address = IPaddress2Str(Info.IPaddress);
  if (Info.port > 0) Params.Address += ":" + std::to_string(Info.port);
  Params.Block.address = Params.Address.c_str();
  if (const TKrnBSSCryptoParams* crypto = NodeCryptoParams(Info)) {
    Params.HasCrypto = true;
    Params.Method = std::to_string(crypto->EncryptionMethod);
    Params.Key = crypto->GetCryptoKey();
    Params.Block.method = Params.Method.c_str();
    Params.Block.key = Params.Key.c_str();
  }
}

bool InitDeviceBranch(std::int32_t Id, TDM_44* DM) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  THwNode n(*cache, Id, DM);
  if (n.Node == nullptr) return false;
  HW_WriteLogs(Id, kStartEvent, kStartClass, "Инициализируем");
  if (!KrnObjIsActive(n.Node->isActive)) {
    cache->Set_ObjectStates(Id, 102, -1, -1);
    HW_WriteLogs(Id, kStartEvent, kStartClass, " Пропускаем ветку по причине ее неактивности");
    return false;
  }
  TRuleResult rule;
  try {
    rule = RunInitRule(n, *cache);
  } catch (const std::exception& E) {
    const char* name = InitRuleName(n.Node->objType);
    KrnLogError(name != nullptr ? name : "InitDeviceBranch", E.what());
  }
  if (!rule.Walk) return rule.Ok;
  if (!rule.Ok) return true;
  bool result = true;
  for (const std::int32_t child : cache->Get_ChildsIdsByObjID(Id, true, n.Thread()))
    result = InitDeviceBranch(child, DM) && result;
  return result;
}

void InitAllDevices2(TDM_44* DM) {
  KrnHwReinitObjId = -1;
  KrnHwReinit = true;
  try {
    TkrnObjCh* cache = kc.load();
    if (cache != nullptr) {
      const std::string thread = DM != nullptr ? DM->fOwnerThreadName : std::string();
      const Tabc computers = cache->Get_ObjectsIdsByType(152, thread);
      if (!computers.empty()) HW_WriteLogs(-1, kStartEvent, kStartClass, "Инициализация всего оборудования");
      for (const std::int32_t id : computers) {
        TKrnConfigTreeNodeRec2 node;
        if (!cache->Get_ObjectById2(id, &node, thread)) continue;
        KrnLogInfo("Инициализация оборудования : " + node.GetLABEL_() + "(" +
                   IPaddress2Str(node.ObjInfo.IPaddress) + ")");
        KrnHwOwnBranch = id == KrnCompId.load() || !HwSwitches().UseOnlyOwnHw;
        if (node.isActive > 0) InitDeviceBranch(id, DM);
      }
      InitTcpProxy();
      InitIntellectLinks();
      InitMorvikClient();
      InitConnectionServers(DM, false);
    }
  } catch (const std::exception& E) {
    KrnLogError("InitAllDevices2", E.what());
  }
  KrnHwReinit = false;
}

void InitConnectionServers(TDM_44* DM, bool WithEvent) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  const std::string thread = DM != nullptr ? DM->fOwnerThreadName : std::string();
  const Tabc servers = cache->Get_ObjectsIdsByTypeSubType(156, 34, thread);
  if (WithEvent && !servers.empty())
    HW_WriteLogs(-1, kStartEvent, kStartClass, "Инициализация серверов TCP(UDP) подключений");
  for (const std::int32_t id : servers) {
    TKrnConfigTreeNodeRec2 node;
    if (!cache->Get_ObjectById2(id, &node, thread)) continue;
    KrnLogInfo("Инициализация оборудования : " + node.GetLABEL_() + "(" + IPaddress2Str(node.ObjInfo.IPaddress) +
               ")");
    if (node.isActive > 0) InitDeviceBranch(id, DM);
  }
}

bool CheckRavixConnection(std::int32_t Id, TDM_44* DM, bool LogEvents, bool Ping) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  TKrnConfigTreeNodeRec2 node;
  const std::string thread = DM != nullptr ? DM->fOwnerThreadName : std::string();
  if (!cache->Get_ObjectById2(Id, &node, thread)) return false;
  const std::uint64_t port = node.ObjInfo.ravixport;
  bool ok = RavixCalls().get_port_status(port) > 0;
  std::int32_t r = 0;
  if (ok) {
    std::int32_t own = 0;
    r = RavixCalls().messages_enabled(port, &own);
  }
  std::string pingText;
  if (ok && Ping) ok = HwPingHost()(IPaddress2Str(node.ObjInfo.IPaddress), pingText, kCheckPingWaitSec);
  const bool server = node.objType == 156 && node.ObjSubtype == 34;
  const std::string idText = std::to_string(Id);
  THwNode n(*cache, Id, DM);
  if (!ok) {
    const std::int32_t code = server ? 301 : 730;
    if (!pingText.empty()) KrnLogInfo(pingText);
    n.SetStates(110, 0, 110, true);
    if (DM != nullptr) {
      const std::uint32_t evId = DM->xLogEvent(Id, KrnAppObjId, code, -1, 0x84000, -1, -1, "");
      xSmartUpdateAlarmWithStatusTecCode(*DM, Id, -1, evId, 13, -1, code, 260, "wcBSSGetTime");
    }
    KrnQueueQueryByCode("<DevId>" + idText + "</DevId><Bool>0</Bool>", 5, 0);
    return false;
  }
  const std::int32_t code = server ? 128 : 729;
  const bool receiving = r >= 1;
  if (LogEvents && DM != nullptr)
    DM->xLogEvent(Id, KrnAppObjId, code, 0, 0x40000, -1, -1,
                  receiving ? "Прием событий включен" : "Прием событий ВЫКЛЮЧЕН");
  if (receiving)
    n.SetStates(106, -1, 106, true);
  else
    n.SetStates(101, -1, 101, true);
  if (DM != nullptr) xRmAlaByObjIdFromSpecPot(*DM, Id, 13, false);
  KrnQueueQueryByCode("<DevId>" + idText + "</DevId><Bool>1</Bool>", 5, 0);
  return true;
}

}  // namespace qardoa::krn
