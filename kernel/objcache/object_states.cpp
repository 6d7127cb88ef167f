#include "kernel/objcache/object_states.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>

#include "kernel/globals/device_kinds.h"
#include "kernel/globals/device_versions.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/index_trace.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kStatesModemType = 163;
constexpr std::int32_t kStatesModemSubtype = 1;
constexpr std::int32_t kStatesPanelType = 157;
constexpr std::int32_t kStatesRadioType = 169;
constexpr std::int16_t kTestModeBit = 0x20;
constexpr std::int16_t kChnSocketUp = 255;

// The status word goes into ObjInfo.QueueCount, which sits unaligned in the packed device
// settings; it is written by a compare-and-swap of the aligned eight bytes holding it, so
// that a concurrent reader never sees half of it.
constexpr std::size_t kQueueCountOffset = offsetof(TKrnObjNode, ObjInfo) + offsetof(TKrnObjInfo2, QueueCount);
static_assert(kQueueCountOffset % 8 + sizeof(std::int32_t) <= 8);

void StoreQueueCount(TKrnObjNode& Node, std::int32_t Value) noexcept {
  auto* base = reinterpret_cast<unsigned char*>(&Node);
  auto* word = reinterpret_cast<std::uint64_t*>(base + kQueueCountOffset / 8 * 8);
  std::atomic_ref<std::uint64_t> ref(*word);
  std::uint64_t old = ref.load(std::memory_order_relaxed);
  std::uint64_t next = 0;
  do {
    next = old;
    std::memcpy(reinterpret_cast<unsigned char*>(&next) + kQueueCountOffset % 8, &Value, sizeof(Value));
  } while (!ref.compare_exchange_weak(old, next, std::memory_order_relaxed));
}

// The channel step of a radio device (type 169) on the value the first steps found.
std::int16_t RadioDeviceChannel(const TKrnObjNode& Node, std::int16_t Current) noexcept {
  const bool socketUp = NodeLoad(Node.Socket.dt) > 0;
  if (IsType169Bit16(Node.objType, Node.ObjSubtype)) {
    const std::int16_t hw = NodeLoad(Node.state_hw);
    if (socketUp && hw != 105 && hw != 323) return kChnSocketUp;
    return Node.ObjSubtype == 13 && Current == kChnSocketUp ? Current : 0;
  }
  if (IsType169Bit32(Node.objType, Node.ObjSubtype)) return socketUp ? 5 : 4;
  return Current;
}

// 1: a panel of the general families with both option bytes marked; 2: 157/204, 205 or
// of the 412 group; 0: neither.
int PanelStatusWordKind(const TKrnObjNode& Node) noexcept {
  const std::uint8_t sensors = NodeLoad(Node.ObjInfo.LayoutA.IntOPSensors);
  const std::uint8_t modes = Node.ObjInfo.LayoutA.IntOPModes;
  if (isVekraA(Node.objType, Node.ObjSubtype) && (modes & 0x80) != 0 && (sensors & 0x80) != 0) return 1;
  if (Node.objType == kStatesPanelType &&
      (Node.ObjSubtype == 204 || Node.ObjSubtype == 205 || IsDevSubtypeGroup412(Node.objType, Node.ObjSubtype, false)))
    return 2;
  return 0;
}

// Firmware from which the panel reports its guard modes (0x0100).
bool HasModeReports(const TDeviceVersionInfo& V) noexcept {
  if (V.major != 2) return false;
  if (V.minor > 21) return true;
  return (V.minor == 14 && V.rel >= 128) || (V.minor == 17 && V.rel >= 61) || (V.minor == 18 && V.rel >= 93) ||
         (V.minor == 21 && V.rel >= 57);
}

// Firmware 2.20.97 and later (0x0400).
bool IsFrom2_20_97(const TDeviceVersionInfo& V) noexcept {
  return V.major > 2 || (V.major == 2 && (V.minor > 20 || (V.minor == 20 && V.rel >= 97)));
}

std::int32_t PanelStatusWord(const TKrnObjNode& Node, int Kind) {
  const std::uint8_t sensors = NodeLoad(Node.ObjInfo.LayoutA.IntOPSensors);
  const std::uint8_t modes = Node.ObjInfo.LayoutA.IntOPModes;
  std::int32_t word = 0;
  word |= (sensors & 0x01) != 0 ? 0x0002 : 0x0001;
  word |= (sensors & 0x04) != 0 ? 0x0008 : 0x0004;
  word |= (sensors & 0x02) != 0 ? 0x0020 : 0x0010;
  if (Kind == 1 && (modes & 0x04) != 0) {
    word |= 0x00C0;
  } else {
    word |= (sensors & 0x08) != 0 ? 0x0080 : 0x0040;
  }
  if (Kind != 1) return word;
  TDeviceVersionInfo version;
  try {
    tryToGetVersionDevice(version, Node.ObjInfo.GetHWVersion());
  } catch (const std::exception&) {
    version = TDeviceVersionInfo{};  // an unreadable text holds no version
  }
  if ((modes & 0x02) != 0) {
    word |= (NodeLoad(Node.isActive) & kTestModeBit) != 0 ? 0x0200 : 0x0300;
  } else if (HasModeReports(version)) {
    word |= 0x0100;
  }
  if ((modes & 0x01) != 0) {
    word |= 0x0800;
  } else if (IsFrom2_20_97(version)) {
    word |= 0x0400;
  }
  return word;
}

// Zorvi modules, which take their test mode from their panel.
bool IsModuleWithoutOwnTestMode(const TKrnObjNode& Node) noexcept {
  if (Node.objType != kStatesPanelType) return false;
  switch (Node.ObjSubtype) {
    case 703: case 704: case 707: case 709: case 710: case 712: case 713: case 714: case 715: case 716: case 720:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsKSPI_04(const TKrnObjNode& Node) noexcept { return Node.objType == 155 && Node.ObjSubtype == 4; }

bool IsLPP(const TKrnObjNode& Node) noexcept { return Node.objType == 155 && Node.ObjSubtype == 100; }

std::int32_t IsObjHaveModem(TkrnObjCh& Cache, const TKrnObjNode& Node) {
  try {
    if (Node.objType == kStatesModemType && Node.ObjSubtype == kStatesModemSubtype) return Node.id;
    const PKrnConfigTreeNodeRec2 port = Cache.Get_ForerunnerByType(Node.id, kStatesModemType, "");
    return port != nullptr && port->ObjSubtype == kStatesModemSubtype ? port->id : -1;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.IsObjHaveModem", e.what());
    return -1;
  }
}

bool TkrnObjCh::Get_ObjectStates(std::int32_t DeviceId, std::int32_t& State, std::int32_t& ExtState,
                                 std::int32_t& HWState, TDateTime& StateDT, TDateTime& HWStateDT) {
  try {
    const TObjIdxTrace trace("", "Get_ObjectStates", "Id", DeviceId);
    const TObjReadGuard guard(fStore);
    const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(DeviceId);
    if (node == nullptr) return false;
    State = NodeLoad(node->State);
    ExtState = NodeLoad(node->state_ex);
    HWState = NodeLoad(node->state_hw);
    StateDT = NodeLoad(node->statechanged);
    HWStateDT = NodeLoad(node->state_hwchanged);
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ObjectStates", e.what());
    return false;
  }
}

bool TkrnObjCh::Get_ObjectStates2(std::int32_t DeviceId, TObjStateUpdateRec1& ObjStateInfo) {
  try {
    const TObjIdxTrace trace("", "Get_ObjectStates2", "Id", DeviceId);
    const TObjReadGuard guard(fStore);
    const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(DeviceId);
    if (node == nullptr) return false;
    TObjStateUpdateRec1 info{};
    info.ObjId = DeviceId;
    info.state = NodeLoad(node->State);
    info.StateEx = NodeLoad(node->state_ex);
    info.StateHW = NodeLoad(node->state_hw);
    info.StateDt = NodeLoad(node->statechanged);
    info.StateHWDT = NodeLoad(node->state_hwchanged);
    std::int16_t channel = 0;
    const std::int16_t shown = NodeLoad(node->DevChnInfo);
    if (node->LUID < 1) {
      channel = 0;
    } else if (node->objType == kStatesPanelType && IsDevSubtypeGroup412(node->objType, node->ObjSubtype, true)) {
      channel = shown;
    } else {
      TTrelxConTableRec row{};
      if (fTrelxConTable->iGetRowFromTrelxConTable(DeviceId, row, false)) channel = std::max(row.CurDevChn, shown);
    }
    if (node->objType == kStatesRadioType) {
      channel = RadioDeviceChannel(*node, channel);
      NodeStore(node->DevChnInfo, channel);
    }
    info.DevCurChn = channel;
    ObjStateInfo = info;
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ObjectStates2", e.what());
    return false;
  }
}

bool TkrnObjCh::Get_ObjectStatus(std::int32_t DeviceId, TUpdateObjParamsRec& ObjParams) {
  try {
    const TObjReadGuard guard(fStore);
    const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(DeviceId);
    if (node == nullptr) return false;
    const int kind = PanelStatusWordKind(*node);
    if (kind == 0) {
      StoreQueueCount(*node, 0);
      return false;
    }
    const std::int32_t word = PanelStatusWord(*node, kind);
    ObjParams.ObjId = DeviceId;
    ObjParams.Params1 = word;
    StoreQueueCount(*node, word);
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ObjectStatus", e.what());
    return false;
  }
}

std::int32_t TkrnObjCh::getRealCapacity() {
  const TObjReadGuard guard(fStore);
  return fStore.Count();
}

std::int32_t TkrnObjCh::GetObjByModeTest(T2IA& lst) {
  try {
    const TObjReadGuard guard(fStore);
    lst.clear();
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnConfigTreeNodeRec2 node = fStore.ById(pos);
      if (node == nullptr || IsModuleWithoutOwnTestMode(*node)) continue;
      if ((NodeLoad(node->isActive) & kTestModeBit) == 0) continue;
      lst.push_back(T2IntRec{node->id, node->cust_id});
    }
    return static_cast<std::int32_t>(lst.size());
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetObjByModeTest", e.what());
    return 0;
  }
}

}  // namespace qardoa::krn
