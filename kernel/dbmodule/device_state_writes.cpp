// State writes that fan out over several objects (a chain, a zone's loops, a device's loops),
// and the device's active flag, a card's flag word and a panel's serial number.
#include <exception>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/feeds/card_record_feeds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kFanOutLoopType = 162;
// Loop subtypes that xUpdateAllShleifs may select: bit (subtype - 1) of the mask.
constexpr std::uint32_t kSelectableLoops = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 7) |
                                           (1u << 8) | (1u << 13);
constexpr std::uint16_t kRegimeTimeFlag = 1;
constexpr std::uint32_t kRegimeTimeEventClass = 0x200000;

bool NodeOf(TkrnObjCh& Objs, std::int32_t Id, TKrnConfigTreeNodeRec2& Node, std::string_view ThreadName) {
  return Id > 0 && Objs.Get_ObjectById2(Id, &Node, ThreadName) && Node.id == Id;
}

}  // namespace

void TDM_44::xUpdateDeviceChainStates(std::int32_t Id_From, std::int32_t Id_To, std::int32_t newState,
                                      std::int32_t NewExtState, std::int32_t NewHWState,
                                      bool CheckIsActive) {
  TkrnObjCh* objs = kc.load();
  if (objs == nullptr) return;
  std::vector<std::int32_t> chain;
  // A broken tree could link back into itself: the walk takes no more steps than there are
  // nodes.
  const std::int32_t maxSteps = objs->Store().Count();
  std::int32_t id = Id_From;
  bool reached = false;
  for (std::int32_t step = 0; step <= maxSteps; ++step) {
    TKrnConfigTreeNodeRec2 node{};
    if (!NodeOf(*objs, id, node, thrname)) break;
    if (!CheckIsActive || (node.isActive & 1) != 0) chain.push_back(id);
    if (id == Id_To) {
      reached = true;
      break;
    }
    id = node.parID;
    if (step == maxSteps) {
      KrnLogError(ThreadPlace("xUpdateDeviceChainStates"),
                  Format("цикл в дереве объектов: %d -> %d", Id_From, Id_To));
    }
  }
  if (!reached) return;
  for (const std::int32_t each : chain) xUpdateDeviceState(each, newState, NewExtState, NewHWState);
}

bool TDM_44::xUpdateAllZoneDeviceStates(std::int32_t ZoneId, std::int32_t DevId, std::int32_t newState,
                                        std::int32_t NewExtState, std::int32_t NewHWState) {
  try {
    if (newState < 0 && NewExtState < 0 && NewHWState < 0) return false;
    if (ZoneId <= 0) {
      if (DevId > 0) xUpdateDeviceState(DevId, newState, NewExtState, NewHWState);
      return true;
    }
    if (DevId <= 0) return false;
    TkrnObjCh* objs = kc.load();
    if (objs == nullptr) return false;
    const PKrnConfigTreeNodeRec2 first = objs->Get_FirstChild(DevId, thrname);
    if (first == nullptr) return false;
    const bool firstIsLoop = first->objType == kFanOutLoopType;
    const Tabc candidates = firstIsLoop && objs->IsZorviorTrelxModule(DevId)
                                ? objs->GetZorviIntZones(DevId)
                                : objs->Get_ChildsIdsByObjID(DevId, false, thrname);
    if (candidates.empty()) return false;
    std::int32_t zoneChanges = 0;
    std::int32_t nodes = 0;
    std::int32_t prevZone = -1;
    std::int32_t prevId = -1;
    for (const std::int32_t id : candidates) {
      TKrnConfigTreeNodeRec2 node{};
      if (!NodeOf(*objs, id, node, thrname)) continue;
      if (node.ZONE_ID != prevZone) ++zoneChanges;
      if (node.id != prevId) ++nodes;
      prevZone = node.ZONE_ID;
      prevId = node.id;
      if (node.ZONE_ID == ZoneId) xUpdateDeviceState(id, newState, NewExtState, NewHWState);
    }
    if (zoneChanges < 2 || nodes <= 1) xUpdateDeviceState(DevId, newState, NewExtState, NewHWState);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xUpdateAllZoneDeviceStates"), E.what());
    return false;
  }
}

void TDM_44::xUpdateAllShleifs(std::int32_t deviceId, std::uint32_t ShlTypeMask, std::int32_t newState,
                               std::int32_t NewExtState, std::int32_t NewHWState) {
  try {
    TkrnObjCh* objs = kc.load();
    if (objs == nullptr) return;
    const std::uint32_t mask = ShlTypeMask & kSelectableLoops;
    for (const std::int32_t id : objs->Get_ChildsIdsByObjID(deviceId, false, thrname)) {
      TKrnConfigTreeNodeRec2 node{};
      if (!NodeOf(*objs, id, node, thrname) || node.objType != kFanOutLoopType) continue;
      const std::int32_t bit = node.ObjSubtype - 1;
      if (bit < 0 || bit > 31 || (mask & (1u << bit)) == 0) continue;
      xUpdateDeviceState(id, newState, NewExtState, NewHWState);
    }
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xUpdateAllShleifs"), E.what());
  }
}

void TDM_44::xUpdateDeviceOnFlag(std::int32_t deviceId, bool DoEnable) {
  try {
    TkrnObjCh* objs = kc.load();
    if (objs == nullptr || deviceId <= 0) return;
    std::int16_t word = 0;
    {
      const SyncReadGuard guard(objs->Store().Lock());
      const PKrnConfigTreeNodeRec2 node = objs->iGet_ObjectById(deviceId);
      if (node == nullptr) return;
      word = NodeLoad(node->isActive);
      word = static_cast<std::int16_t>(DoEnable ? (word | 1) : (word & ~1));
      NodeStore(node->isActive, word);
    }
    KrnQueueQuery(Format("update objects set IsActive=%d where id=%d", word, deviceId));
    xUpdateDeviceParam(*this, deviceId, "IsActive", std::to_string(word));
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xUpdateDeviceOnFlag"), E.what());
  }
}

void TDM_44::xUpdateFlagCust(std::int32_t objid, std::int32_t custId, std::uint16_t addFlag, bool setFlag,
                             bool writeEvent, std::uint16_t eraseMask) {
  if (TkrnCustsCh* custs = kcusts.load()) {
    std::uint16_t flags = 0;
    if (custs->SetUpdateFlagCust(custId, addFlag, setFlag, flags, eraseMask)) {
      xSendAnotherCustById(*this, custId, true);
      KrnQueueQuery(Format("update ANOTHERCUST set FLAGCUST = %d where ID_CUST = %d", flags, custId));
    }
  }
  if (writeEvent && addFlag == kRegimeTimeFlag) {
    xLogEvent(objid, KrnAppObjId.load(), setFlag ? 931 : 930, -1, kRegimeTimeEventClass, custId, -1, "");
  }
}

void TDM_44::xUpdatePPKSerialNum(std::int32_t PPK_id, std::int32_t NewSeriaNumber) {
  try {
    if (PPK_id > 0)
      KrnQueueUpdateObjConfig(PPK_id, 1, "<SERIALNUM>" + std::to_string(NewSeriaNumber) + "</SERIALNUM>", "");
  } catch (const std::exception& E) {
    KrnLogError(thrname + ".xUpdatePPKSerialNum", E.what());
  }
}

}  // namespace qardoa::krn
