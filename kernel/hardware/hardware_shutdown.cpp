#include "kernel/hardware/hardware_shutdown.h"

#include <atomic>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/core/car_list_stat.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/hardware/hardware_logs.h"
#include "kernel/hardware/hardware_start.h"
#include "kernel/hardware/hardware_switches.h"
#include "kernel/hardware/link_startup.h"
#include "kernel/hardware/port_handling.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/links/outside_links.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kKillEvent = 637;
constexpr double kReinitRestDays = 120.0 / 86400.0;

std::atomic_flag ReinitBusy = ATOMIC_FLAG_INIT;
std::atomic<TDateTime> ReinitNextAllowed{0};

// The port of a node that may sit under a proxy: handed back, or its own closed.
void ProxyOrClose(THwNode& N) {
  if (!N.HandBackProxyPort()) N.ClosePort(0x4000);
}

// False: the children are left alone.
bool RunKillRule(THwNode& N) {
  TKrnObjNode& node = *N.Node;
  const std::int32_t subtype = node.ObjSubtype;
  switch (node.objType) {
    case 156:
      if (subtype == 34 && node.ObjInfo.ravixport != 0) N.ClosePort(0x1000);
      return true;
    case 157:
      if (subtype == 356 || subtype == 357) ProxyOrClose(N);
      return true;
    case 159:
      if (subtype == 7 || (subtype >= 8 && subtype <= 14 && subtype != 11)) ProxyOrClose(N);
      if (subtype == 16) Done_i_Morvik(N.Id, N.DM);
      return true;
    case 164:
      ProxyOrClose(N);
      return true;
    case 168: {
      HW_WriteLogs(N.Id, kKillEvent, 0x4000, "Принудительное отсоединение");
      const TKrnGPSCustomDevSetting& gps = node.ObjInfo.GPSBASESettings;
      const std::int32_t dataType = gps.DATATYPE;
      SetGpsComPortDevice(gps.comport, N.Id, dataType);
      if (dataType == 0 || dataType == 1) N.SetStates(105, -1, 105, false);
      if (dataType == 2) N.SetStates(102, -1, 102, false);
      return false;
    }
    case 172:
      return false;
    case 176:
      if (subtype == 1) N.ClosePort(0x4000);
      if (subtype == 2) ConnStopTcpProxy(N.Node);
      if (subtype == 3) EGTS_ServerStop(N.Id, N.DM);
      if (subtype == 4) Done_i_SMP(N.Id, N.DM);
      return false;
    case 184:
      if (subtype == 101) Done_i_Wardex(N.Id, N.DM);
      return true;
    default:
      return true;
  }
}

const char* KillRuleName(std::int32_t Type) {
  switch (Type) {
    case 157: return " kill  ppkS20TCP or ppkJupCenter";
    case 159: return " kill  TCP/IP communicator";
    case 164: return " kill ocBSServer";
    case 168: return " init ocGPSBaseDevice";
    case 176: return " kil ocP_BSSProxy";
    default: return "KillDeviceBranch";
  }
}

void KillBranchesOf(TkrnObjCh& Cache, const Tabc& Ids, TDM_44* DM, bool Computers) {
  const std::string thread = DM != nullptr ? DM->fOwnerThreadName : std::string();
  for (const std::int32_t id : Ids) {
    TKrnConfigTreeNodeRec2 node;
    if (!Cache.Get_ObjectById2(id, &node, thread)) continue;
    if (Computers) KrnHwOwnBranch = id == KrnCompId.load() || !HwSwitches().UseOnlyOwnHw;
    KrnLogInfo("Прибиваем оборудование : " + node.GetLABEL_() + "(" + IPaddress2Str(node.ObjInfo.IPaddress) + ")");
    if (node.isActive > 0) KillDeviceBranch(id, DM);
  }
}

// Reloads the configuration from the database before the start half.
void ReloadConfiguration(TDM_44& DM) {
  TkrnObjCh* cache = kc.load();
  if (cache != nullptr) cache->Strings_ClearTable();
  DM.xKrnFillInMemObjects3("ReinitAllDevices");
  DM.xKrnFillInObjLinksTable("ReinitAllDevices");
  DM.xKrnFillInStringsTable("ReinitAllDevices");
  DM.xLoadRangeTable("ReinitAllDevices");
  DM.xGetXmlPotsList("ReinitAllDevices", false);
  DM.xKrnFillInTempDevConInfoTab("SetDBConnection");
  if (cache != nullptr) {
    cache->RefreshTrelx_Tables(-1);
    cache->ClearTempDevConInfoTab();
  }
}

}  // namespace

bool KillDeviceBranch(std::int32_t Id, TDM_44* DM) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  THwNode n(*cache, Id, DM);
  if (n.Node == nullptr) return false;
  bool ok = true;
  const std::int32_t type = n.Node->objType;
  try {
    ok = RunKillRule(n);
  } catch (const std::exception& E) {
    KrnLogError(KillRuleName(type), E.what());
    ok = type != 168 && type != 172 && type != 176;
  }
  if (!ok) return true;
  bool result = true;
  for (const std::int32_t child : cache->Get_ChildsIdsByObjID(Id, true, n.Thread()))
    result = KillDeviceBranch(child, DM) && result;
  return result;
}

void KillAllDevices2(TDM_44* DM) {
  KrnHwReinitObjId = -1;
  KrnHwReinit = true;
  try {
    if (TkrnObjCh* cache = kc.load()) {
      const std::string thread = DM != nullptr ? DM->fOwnerThreadName : std::string();
      const Tabc computers = cache->Get_ObjectsIdsByType(152, thread);
      if (!computers.empty()) HW_WriteLogs(-1, kKillEvent, 0x1000, "Прибиваем все оборудование");
      KillBranchesOf(*cache, computers, DM, true);
      KillBranchesOf(*cache, cache->Get_ObjectsIdsByTypeSubType(156, 34, thread), DM, false);
    }
  } catch (const std::exception& E) {
    KrnLogError("KillAllDevices2", E.what());
  }
  KrnHwReinit = false;
}

void StopRavixConnections2() {
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return;
    Tabc ids = cache->Get_ObjectsIdsByType(164, {});
    for (const std::int32_t subtype : {7, 8, 9, 10, 14, 13})
      for (const std::int32_t id : cache->Get_ObjectsIdsByTypeSubType(159, subtype, {})) ids.push_back(id);
    for (const std::int32_t id : ids) {
      const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectById(id, {});
      if (node == nullptr) continue;
      const std::uint64_t port = node->ObjInfo.ravixport;
      HW_WriteLogs(id, kKillEvent, 0x1000,
                   Format("Принудительное отсоединение(h=%d)", static_cast<std::int64_t>(port)));
      if (RavixCalls().get_port_status(port) < 1) {
        HW_WriteLogs(id, kKillEvent, 0x1000, "  Неправильный порт соединения!!!");
        continue;
      }
      if (RavixCalls().disable_messages(port) == 0) cache->Set_ObjectStates(id, 105, -1, 105);
      RavixCalls().delete_port(port);
      if (port != 0)
        HW_WriteLogs(id, kKillEvent, 0x1000, "Останов");
      else
        KrnLogInfo("  :: Не останов (obj^.ObjInfo.ravixport <=0)");
    }
  } catch (const std::exception& E) {
    KrnLogError("StopRavixConnections2", E.what());
  }
}

void ReinitAllDevices(TDM_44* DM) {
  if (KrnNow() < ReinitNextAllowed.load() || ReinitBusy.test_and_set()) {
    HW_WriteLogs(-1, kKillEvent, 0x1000, "Повторный запрос переинициализации всего оборудования!!!");
    return;
  }
  try {
    HW_WriteLogs(-1, kKillEvent, 0x1000, "Переинициализация всего оборудования");
    StopRavixConnections2();
    KillAllDevices2(DM);
    if (DM != nullptr) ReloadConfiguration(*DM);
    InitAllDevices2(DM);
    SendXmlDataToClients2("<HWConfigurationReinited/>", true);
    if (!HwSwitches().PPKOP011StrictOwnHandler) {
      SaveCarListStat();
      RefillCarListStat();
    }
  } catch (const std::exception& E) {
    KrnLogError("ReinitAllDevices", E.what());
  }
  ReinitNextAllowed = KrnNow() + kReinitRestDays;
  ReinitBusy.clear();
}

TDateTime ReinitAllowedFrom() { return ReinitNextAllowed.load(); }

void ResetReinitRest() { ReinitNextAllowed = 0; }

std::int32_t FindMainHW(std::int32_t Id) {
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return -1;
    std::int32_t current = Id;
    for (std::int32_t depth = 0; depth < 1000; ++depth) {
      TKrnConfigTreeNodeRec2 node;
      if (!cache->Get_ObjectById2(current, &node, {})) return -1;
      switch (node.objType) {
        case 152: case 154: case 155: case 160: case 164: case 172: return node.id;
        default: break;
      }
      if (node.parID < 1) return -1;
      current = node.parID;
    }
    return -1;
  } catch (const std::exception& E) {
    KrnLogError("FindMainHW", E.what());
    return -1;
  }
}

std::int32_t FindCommonHWBranch(std::int32_t A, std::int32_t B) {
  try {
    const std::int32_t ma = FindMainHW(A);
    const std::int32_t mb = FindMainHW(B);
    if (ma == mb) return ma;
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return -1;
    const PKrnConfigTreeNodeRec2 sa = ma > 0 ? cache->Get_ForerunnerByTypeFirst(ma, 152, {}) : nullptr;
    const PKrnConfigTreeNodeRec2 sb = mb > 0 ? cache->Get_ForerunnerByTypeFirst(mb, 152, {}) : nullptr;
    if (sa == nullptr && sb == nullptr) return -1;
    if (sa == nullptr) return sb->id;
    if (sb == nullptr) return sa->id;
    if (sa == sb) return -1;
    TKrnConfigTreeNodeRec2 node;
    if (cache->Get_ObjectById2(sa->id, &node, {}) || cache->Get_ObjectById2(sb->id, &node, {})) return node.parID;
    return -1;
  } catch (const std::exception& E) {
    KrnLogError("FindMainHW", E.what());
    return -1;
  }
}

}  // namespace qardoa::krn
