#include "kernel/objcache/conn_server_routing.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/default_device_key.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/device_versions.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

bool IsConnServNode(const TKrnObjNode* Node) noexcept {
  return Node != nullptr && Node->objType == 156 && Node->ObjSubtype == 34;
}

bool IsUdpPortNode(const TKrnObjNode* Node) noexcept {
  return Node != nullptr && Node->objType == 156 && Node->ObjSubtype == 35;
}

bool IsTcpPortNode(const TKrnObjNode* Node) noexcept {
  return Node != nullptr && Node->objType == 156 && Node->ObjSubtype == 36;
}

bool NodeActive(const TKrnObjNode* Node) noexcept {
  return Node != nullptr && KrnObjIsActive(NodeLoad(Node->isActive));
}

// Sets the cache's update-in-progress flag for a scope.
class TConnServUpdateFlag {
 public:
  explicit TConnServUpdateFlag(TkrnObjCh& Cache) : fCache(Cache) { fCache.SetUpdateInProgress(true); }
  ~TConnServUpdateFlag() { fCache.SetUpdateInProgress(false); }
  TConnServUpdateFlag(const TConnServUpdateFlag&) = delete;
  TConnServUpdateFlag& operator=(const TConnServUpdateFlag&) = delete;

 private:
  TkrnObjCh& fCache;
};

}  // namespace

void ConnServVersionNumbers(std::string_view Text, std::int32_t& Major, std::int32_t& Minor) {
  Major = -1;
  Minor = -1;
  std::int32_t runs = 0;
  std::size_t i = 0;
  while (i < Text.size() && runs < 3) {
    if (!std::isdigit(static_cast<unsigned char>(Text[i]))) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i]))) ++i;
    ++runs;
    if (runs == 3) break;
    std::int64_t value = 0;
    bool valid = i - start <= 9;
    for (std::size_t k = start; valid && k < i; ++k) value = value * 10 + (Text[k] - '0');
    if (!valid) {
      Major = -1;
      Minor = -1;
      return;
    }
    (runs == 1 ? Major : Minor) = static_cast<std::int32_t>(value);
  }
}

bool TObjConnServRouting::iUpdConServOnOffForDevice(std::int32_t ObjId, std::int32_t ConnServId, bool IsOn) {
  TTrelxConTableRec* row = fCache.TrelxConTable().iRowOf(ObjId);
  if (row == nullptr) return false;
  if (!IsOn && RowComDevId(*row) == ConnServId) SetRowComDevId(*row, -1);
  bool removed = false;
  for (std::int32_t i = 0; i < kTrelxChannels;) {
    TReserveComDevInfo& slot = row->RCD[i];
    if (slot.DevId > 0 && slot.DevId == ConnServId) {
      if (IsOn) return true;
      for (std::int32_t j = i; j + 1 < kTrelxChannels; ++j) row->RCD[j] = row->RCD[j + 1];
      row->RCD[kTrelxChannels - 1] = TReserveComDevInfo{};
      removed = true;
      continue;
    }
    if (slot.DevId <= 0 && IsOn) {
      slot = TReserveComDevInfo{};
      slot.DevId = ConnServId;
      return true;
    }
    ++i;
  }
  return removed;
}

std::int32_t TObjConnServRouting::iUpdConServOnOff(std::int32_t ConnServId, bool IsOn, std::string_view) {
  std::int32_t changed = 0;
  for (const std::int32_t panel : fCache.GetLinks_GetDevListForConnServer(ConnServId, false)) {
    if (iUpdConServOnOffForDevice(panel, ConnServId, IsOn)) ++changed;
  }
  return changed;
}

std::int32_t TObjConnServRouting::UpdateConServOnOff(std::int32_t ConnServId, bool IsOn, std::string_view ThreadName) {
  try {
    const TConnServUpdateFlag flag(fCache);
    const SyncWriteGuard guard(fCache.Store().Lock());
    return iUpdConServOnOff(ConnServId, IsOn, ThreadName);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.UpdateConServOnOff", e.what());
    return 0;
  }
}

std::int32_t TObjConnServRouting::GetValidTrelxDeviceList(std::int32_t ObjId, Tabc& DevList) {
  DevList.clear();
  try {
    const PKrnConfigTreeNodeRec2 panel = fCache.Get_ObjectById(ObjId, "");
    if (panel == nullptr || panel->LUID <= 0) return 0;
    const std::int32_t own = fCache.Get_DeviceComDevId(ObjId);
    if (own > 0) DevList.push_back(own);
    for (const std::int32_t server : fCache.GetLinks_GetReserveServersForDevice(ObjId, true)) {
      if (server == own) continue;
      const TObjReadGuard guard(fCache.Store());
      const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(server);
      if (node != nullptr && !node->IsDeleted && NodeActive(node)) DevList.push_back(server);
    }
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.GetValidTrelxDeviceList(ObjId=%d)", ObjId), e.what());
  }
  return static_cast<std::int32_t>(DevList.size());
}

std::int32_t TObjConnServRouting::GetConnServPortList(std::int32_t, Tabc&) { return -1; }

bool TObjConnServRouting::IsActiveDeviceChain(std::int32_t ObjId, bool DoNotCheckIsActiveFlag, bool Only011) {
  const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(ObjId);
  if (node == nullptr) return false;
  if (!DoNotCheckIsActiveFlag && !NodeActive(node)) return false;
  if (Only011 && !IsDevSubtypeGroup412(node->objType, node->ObjSubtype, true)) return false;
  std::int32_t parent = node->parID;
  for (int level = 0; level < 5; ++level) {
    const PKrnConfigTreeNodeRec2 up = fCache.iGet_ObjectById(parent);
    if (up == nullptr) break;
    if (!NodeActive(up)) return false;
    parent = up->parID;
  }
  return true;
}

std::int32_t TObjConnServRouting::GetConnServPortDevList(std::int32_t ConnServPortId, Tabc& DevList, bool ClearList,
                                                         bool CheckLUID, bool DoNotCheckIsActiveFlag, bool Only011) {
  if (ClearList) DevList.clear();
  if (ConnServPortId <= 0) return -1;
  std::int32_t appended = 0;
  try {
    {
      const TObjReadGuard guard(fCache.Store());
      TObjNodeStore& store = fCache.Store();
      for (std::int32_t pos = store.ObjIdx_FindFirstByParId(ConnServPortId); pos >= 0 && pos < store.Count(); ++pos) {
        const PKrnConfigTreeNodeRec2 child = store.ByParent(pos);
        if (child == nullptr || child->parID != ConnServPortId) break;
        if (CheckLUID && child->LUID < 1) break;
        if (!IsActiveDeviceChain(child->id, DoNotCheckIsActiveFlag, Only011)) continue;
        DevList.push_back(child->id);
        ++appended;
      }
    }
    // The links are copied first, then checked against the tree: the object index comes
    // before the links lock.
    for (const std::int32_t dev : fCache.GetLinks_GetDevListForConnServPort(ConnServPortId)) {
      if (std::find(DevList.begin(), DevList.end(), dev) != DevList.end()) continue;
      const TObjReadGuard guard(fCache.Store());
      if (!IsActiveDeviceChain(dev, DoNotCheckIsActiveFlag, Only011)) continue;
      DevList.push_back(dev);
      ++appended;
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetConnServPortDevList", e.what());
  }
  return appended;
}

Tabc TObjConnServRouting::GetConnServPortListByDevice(std::int32_t DeviceId, bool DoCheckEnabled) {
  Tabc result;
  if (DeviceId <= 0) return result;
  try {
    for (const std::int32_t port : fCache.GetLinks_GetConnServPortsForDevice(DeviceId)) {
      const TObjReadGuard guard(fCache.Store());
      const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(port);
      if (node == nullptr || (node->ZONE_ID != 0 && node->ZONE_ID != 27)) continue;
      if (DoCheckEnabled && (!NodeActive(node) || !NodeActive(fCache.iGet_ObjectById(node->parID)))) continue;
      result.push_back(port);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetConnServPortListByDevice", e.what());
  }
  return result;
}

std::int32_t TObjConnServRouting::LinkedPortKinds(std::int32_t ObjId, bool& ServerOrTcp) {
  ServerOrTcp = false;
  std::int32_t kinds = 0;
  const Tabc linked = fCache.GetLinks_PortLinkParIds(ObjId);
  if (linked.empty()) return 0;
  const TObjReadGuard guard(fCache.Store());
  for (const std::int32_t id : linked) {
    const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(id);
    if (IsUdpPortNode(node)) kinds |= kConnServUdpPort;
    if (IsTcpPortNode(node)) kinds |= kConnServTcpPort;
    if (IsTcpPortNode(node) || IsConnServNode(node)) ServerOrTcp = true;
  }
  return kinds;
}

bool TObjConnServRouting::IsConfiguredUseConnServ(std::int32_t ObjId, std::int32_t& PortTypes) {
  bool serverOrTcp = false;
  try {
    PortTypes = LinkedPortKinds(ObjId, serverOrTcp);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.IsConfiguredUseConnServ", e.what());
    PortTypes = 0;
  }
  return PortTypes != 0;
}

bool TObjConnServRouting::IsConnServByUDP(std::int32_t ObjId) {
  std::int32_t kinds = 0;
  return IsConfiguredUseConnServ(ObjId, kinds) && (kinds & kConnServUdpPort) != 0;
}

bool TObjConnServRouting::IsConnServTCPDevice(std::int32_t ObjId, std::int32_t) {
  bool serverOrTcp = false;
  try {
    LinkedPortKinds(ObjId, serverOrTcp);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.IsConnServTCPDevice", e.what());
    return false;
  }
  return serverOrTcp;
}

bool TObjConnServRouting::IsConnectedThroughCS(std::int32_t ObjId, std::int32_t& ConnServId, bool DoSearchIfNoActive) {
  ConnServId = -1;
  try {
    const TObjReadGuard guard(fCache.Store());
    TTrelxConTableRec* row = fCache.TrelxConTable().iRowOf(ObjId);
    if (row == nullptr) return false;
    ConnServId = RowComDevId(*row);
    if (ConnServId < 1 && DoSearchIfNoActive) {
      std::int32_t good = -1;
      std::int32_t untested = -1;
      std::int32_t first = -1;
      for (const TReserveComDevInfo& slot : row->RCD) {
        if (slot.DevId <= 0) continue;
        if (first < 0) first = slot.DevId;
        const bool online = fCache._Get_IsOnlineDevice(slot.DevId, true, "IsConnectedThroughCS");
        if (good < 0 && slot.State == kChnGood && online) good = slot.DevId;
        if (untested < 0 && slot.State == kChnUntested && online) untested = slot.DevId;
      }
      const std::int32_t chosen = good > 0 ? good : untested > 0 ? untested : first;
      if (chosen > 0) {
        SetRowComDevId(*row, chosen);
        ConnServId = chosen;
      }
    }
    return ConnServId >= 1 && IsConnServNode(fCache.iGet_ObjectById(ConnServId));
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.IsConnectedThroughCS", e.what());
    return false;
  }
}

bool TObjConnServRouting::CheckUsingCS(std::int32_t ObjId, std::int32_t& ConType, bool DoSetComDevId) {
  try {
    TTrelxConTableRec row{};
    if (!fCache.GetRowFromTrelxConTable(ObjId, row, "CheckUsingCS", false)) return false;
    std::int32_t kinds = 0;
    const auto hasPort = [&](std::int32_t Server, std::int16_t Subtype) {
      return fCache.Get_ChildCountByTypeSubtype(Server, 156, Subtype, "CheckUsingCS") > 0;
    };
    const auto pickKind = [&](std::int32_t Server) {
      if ((kinds & kConnServUdpPort) != 0 && hasPort(Server, 35)) {
        ConType = 2;
        return true;
      }
      if ((kinds & kConnServTcpPort) != 0 && hasPort(Server, 36)) {
        ConType = 1;
        return true;
      }
      return false;
    };
    if (row.ComDevId > 0) {
      TKrnConfigTreeNodeRec2 server{};
      if (!fCache.Get_ObjectById2(row.ComDevId, &server, "CheckUsingCS") || !KrnObjIsActive(server.isActive)) {
        return false;
      }
      if (!IsConfiguredUseConnServ(ObjId, kinds)) return false;
      return pickKind(row.ComDevId);
    }
    if (!DoSetComDevId || !IsConfiguredUseConnServ(ObjId, kinds)) return false;
    for (const TReserveComDevInfo& slot : row.RCD) {
      if (slot.DevId <= 0 || slot.LastActivity != 0 || slot.State != 0 || slot.CurChn != 0) continue;
      TKrnConfigTreeNodeRec2 dev{};
      if (!fCache.Get_ObjectById2(slot.DevId, &dev, "CheckUsingCS") || !KrnObjIsActive(dev.isActive)) continue;
      if (dev.State == 102 || dev.State == 103 || dev.State == 105 || dev.State == 110) continue;
      if (pickKind(slot.DevId)) return true;
    }
    return false;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.CheckUsingCS", e.what());
    return false;
  }
}

bool TObjConnServRouting::CheckConnServVersion(std::int32_t DevId, std::int32_t MajorMin, std::int32_t MinorMin) {
  if (DevId <= 0) return false;
  try {
    std::string version;
    {
      const TObjReadGuard guard(fCache.Store());
      const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(DevId);
      if (!IsConnServNode(node)) return false;
      version = node->ObjInfo.GetHWVersion();
    }
    if (version.empty()) return false;
    std::int32_t major = -1;
    std::int32_t minor = -1;
    ConnServVersionNumbers(version, major, minor);
    return major > MajorMin || (major == MajorMin && minor >= MinorMin);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.CheckConnServVersion", e.what());
    return false;
  }
}

std::string TObjConnServRouting::GetGPRS_OnParams(std::int32_t DevId, std::int32_t& ContParam) {
  try {
    TKrnConfigTreeNodeRec2 node{};
    if (!fCache.Get_ObjectById2(DevId, &node, "GetGPRS_OnParams")) return {};
    std::string key;
    TTrelxConTableRec row{};
    if (fCache.GetRowFromTrelxConTable(DevId, row, "GetGPRS_OnParams", false) && IsConnServTCPDevice(DevId, 0) &&
        row.EncodeKey[0] != 0) {
      key = BufToHexStrSep(TBytesView(row.EncodeKey, sizeof(row.EncodeKey)), 0);
    } else {
      key = KrnDefaultDeviceKeyText();
    }
    std::int32_t timeout = node.ObjInfo.LayoutA.GPRS_AnswerTimeout > 0 ? node.ObjInfo.LayoutA.GPRS_AnswerTimeout
                                                                        : KrnDefaultGprsAnswerTimeout.load();
    std::int32_t scaled = 0;
    GetQrdDevVersionInfo(timeout, ContParam, scaled, node.ObjInfo.GetHWVersion());
    return key;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetGPRS_OnParams", e.what());
    return {};
  }
}

}  // namespace qardoa::krn
