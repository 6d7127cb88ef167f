// The zone, loop and card that go with a device message or a command, completed from the
// configuration tree. Each node is read through the locked lookup, so the tree may change
// between two reads of one call; the records belong to the calling thread.
#include <exception>

#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/index_trace.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kZiLoopType = 162;
constexpr std::int32_t kZiDeviceType = 157;
constexpr std::int32_t kZiRadioType = 169;

bool IsZiLoopKeyedSubtype(std::int32_t Subtype) noexcept { return Subtype >= 200 && Subtype <= 231; }

bool IsRoundTheClock(const TKrnObjNode& Loop) noexcept {
  return KrnIsRoundTheClockLoop(Loop.objType, Loop.ObjSubtype, false, false);
}

void ApplyFlagsRule(TKrnMsgHandlerRec& MHR) noexcept {
  MHR.IsBranchCard = (MHR.zoneId < 1 || MHR.ShleifId < 1) && (MHR.SlaveId < 1 || MHR.OPSubtype == 4);
  MHR.UnknownZone = MHR.zoneNum > 0 && MHR.zoneId < 1 && MHR.ZoneCount < MHR.zoneNum;
}

void ZiLog(const char* Step) { WriteExtMHlTimedLog(Step, false); }

// The first existing child that is the named loop or belongs to the record's card.
template <class TRec>
PKrnConfigTreeNodeRec2 FirstChildOfLoopOrCard(TkrnObjCh& Cache, const Tabc& Children, const TRec& Rec) {
  for (const std::int32_t id : Children) {
    const PKrnConfigTreeNodeRec2 child = Cache.Get_ObjectById(id, "");
    if (child == nullptr) continue;
    if ((Rec.ShleifId > 0 && child->id == Rec.ShleifId) || (Rec.cust_id > 0 && child->cust_id == Rec.cust_id))
      return child;
  }
  return nullptr;
}

}  // namespace

bool TkrnObjCh::GetDeviceInfo(std::int32_t DevId, std::int32_t custId, TKrnMsgHandlerRec& MHR,
                              std::string_view ThreadName) {
  bool result = false;
  try {
    const TObjIdxTrace trace(ThreadName, "GetDeviceInfo", "Id", DevId);
    const TObjReadGuard guard(fStore);
    if (const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(DevId)) {
      if (node->objType == kZiLoopType) {
        MHR.ShleifId = node->id;
        MHR.ShleifNum = node->LA;
        MHR.OP_id = node->parID;
        MHR.cust_id = node->cust_id;
        MHR.zoneId = node->ZONE_ID;
      } else if (node->objType == kZiDeviceType || node->objType == kZiRadioType) {
        MHR.ShleifId = -1;
        MHR.OP_id = node->id;
        MHR.OPType = node->objType;
        MHR.OPSubtype = node->ObjSubtype;
        MHR.cust_id = node->cust_id;
        MHR.zoneId = node->ZONE_ID;
        MHR.Cust_TimeFailToAlarm = node->ObjInfo.TACTIC;
        TTrelxConTableRec row{};
        if (node->LUID > 0 && MHR.ComDevId < 1 && fTrelxConTable->iGetRowFromTrelxConTable(node->id, row, false))
          MHR.ComDevId = RowComDevId(row);
        if (node->objType == kZiRadioType) {
          MHR.IsBranchCard = true;
        } else {
          MHR.IsBranchCard = (MHR.zoneId < 1 || MHR.ShleifId < 1) && (MHR.SlaveId < 1 || MHR.OPSubtype == 4);
        }
      } else {
        MHR.cust_id = custId;
      }
      MHR.QardoType = node->ObjInfo.QardoType;
      result = MHR.OP_id > 0;
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetDeviceInfo", e.what());
  }
  Get_ZoneInfo(MHR);
  return result;
}

void TkrnObjCh::Get_ZoneInfo(TKrnMsgHandlerRec& MHR) {
  try {
    if (MHR.OPType > 0 && MHR.OPSubtype > 0 && IsDevSubtype700to722Ex(MHR.OPType, MHR.OPSubtype, true)) {
      if (MHR.ShleifId > 0) {
        const PKrnConfigTreeNodeRec2 loop = Get_ObjectById(MHR.ShleifId, "");
        if (loop != nullptr && MHR.cust_id == loop->cust_id) MHR.IsTCShleif = IsRoundTheClock(*loop);
      }
      ApplyFlagsRule(MHR);
      return;
    }
    if (MHR.OP_id < 1) return;
    if (const PKrnConfigTreeNodeRec2 device = Get_ObjectById(MHR.OP_id, "")) {
      MHR.OPType = device->objType;
      MHR.OPSubtype = device->ObjSubtype;
    }
    WriteExtMHlTimedLog(".......Get_ZoneInfo-->1.Start", true);
    const Tabc children = Get_ChildsIdsByObjID(MHR.OP_id, false, "");
    if (children.empty()) return;
    ZiLog(".......Get_ZoneInfo-->1.Get_ChildsIdsByObjID");
    MHR.ShleifCount = static_cast<std::int32_t>(children.size());
    PKrnConfigTreeNodeRec2 first = Get_ObjectById(children.front(), "");
    ZiLog(".......Get_ZoneInfo-->1.Get_ObjectById");
    if (first == nullptr) return;
    if (!Get_ZonesPresent(MHR.OP_id)) {
      ZiLog(".......Get_ZoneInfo-->2.(not Get_ZonesPresent(MHR.OP_id)).Start");
      MHR.ZoneCount = 1;
      if (MHR.ShleifId < 1 && MHR.SlaveId < 1) {
        if (MHR.zoneId > 0 && IsZiLoopKeyedSubtype(MHR.OPSubtype)) {
          if (MHR.ShleifCount == 1) {
            MHR.ShleifId = first->id;
          } else {
            MHR.SlaveId = MHR.OP_id;
          }
        } else {
          if (MHR.zoneId < 1) MHR.zoneId = first->ZONE_ID;
          if (MHR.cust_id < 1) MHR.cust_id = first->cust_id;
        }
      } else {
        first = Get_ObjectById(children.front(), "");
        if (first == nullptr) return;
        MHR.zoneId = first->ZONE_ID;
        if (first->cust_id > 0) MHR.cust_id = first->cust_id;
        if (MHR.ShleifId > 0) {
          if (const PKrnConfigTreeNodeRec2 loop = Get_ObjectById(MHR.ShleifId, "")) {
            MHR.IsTCShleif = IsRoundTheClock(*loop);
            MHR.ShleifNum = loop->LA;
          }
        }
      }
      ZiLog(".......Get_ZoneInfo-->2.(not Get_ZonesPresent(MHR.OP_id)).End");
    } else {
      ZiLog(".......Get_ZoneInfo-->3.(Get_ZonesPresent(MHR.OP_id)).Start");
      MHR.zoneId = -1;
      MHR.ZoneCount = static_cast<std::int32_t>(children.size());
      if (const PKrnConfigTreeNodeRec2 child = FirstChildOfLoopOrCard(*this, children, MHR)) {
        MHR.zoneId = child->ZONE_ID;
        MHR.cust_id = child->cust_id;
        MHR.ShleifId = child->id;
        MHR.IsTCShleif = IsRoundTheClock(*child);
        MHR.ShleifNum = child->LA;
      }
      ZiLog(".......Get_ZoneInfo-->3.(Get_ZonesPresent(MHR.OP_id)).End");
    }
    ApplyFlagsRule(MHR);
    ZiLog(".......Get_ZoneInfo-->1.End");
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ZoneInfo", e.what());
  }
}

void TkrnObjCh::Get_ZoneInfo2(TKrnEventHandlerRec& EVHR) {
  try {
    if (EVHR.OP_id < 1) return;
    const PKrnConfigTreeNodeRec2 device = Get_ObjectById(EVHR.OP_id, "");
    if (device == nullptr) return;
    EVHR.OPSubtype = device->ObjSubtype;
    if (EVHR.QardoType < 1) EVHR.QardoType = Get_QardoTypeByObjId(EVHR.OP_id);
    if (EVHR.cust_id < 1) EVHR.cust_id = device->cust_id;
    if (EVHR.cust_id == device->cust_id) EVHR.zoneId = device->ZONE_ID;
    const Tabc children = Get_ChildsIdsByObjID(EVHR.OP_id, false, "");
    if (children.empty()) return;
    const auto count = static_cast<std::int32_t>(children.size());
    if (!Get_ZonesPresent(EVHR.OP_id)) {
      EVHR.ShleifCount = count;
      EVHR.ZoneCount = 1;
      if (EVHR.ShleifId < 1 && EVHR.SlaveId < 1) {
        if (EVHR.zoneId > 0 && IsZiLoopKeyedSubtype(EVHR.OPSubtype)) {
          if (EVHR.ShleifCount == 1) {
            EVHR.ShleifId = EVHR.OP_id;
          } else {
            EVHR.SlaveId = EVHR.OP_id;
          }
        } else {
          EVHR.zoneId = -1;
        }
      } else {
        const PKrnConfigTreeNodeRec2 first = Get_ObjectById(children.front(), "");
        if (first == nullptr) return;
        if (EVHR.cust_id < 1) {
          EVHR.zoneId = first->ZONE_ID;
          if (first->cust_id > 0) EVHR.cust_id = first->cust_id;
        }
        if (EVHR.ShleifId > 0) {
          if (const PKrnConfigTreeNodeRec2 loop = Get_ObjectById(EVHR.ShleifId, "")) {
            EVHR.IsTCShleif = IsRoundTheClock(*loop);
            EVHR.ShleifNum = loop->LA;
          }
        }
      }
    } else {
      EVHR.zoneId = -1;
      EVHR.ZoneCount = count;
      if (const PKrnConfigTreeNodeRec2 child = FirstChildOfLoopOrCard(*this, children, EVHR)) {
        EVHR.zoneId = child->ZONE_ID;
        if (!IsDevSubtypeGroup200(child->objType, child->ObjSubtype)) {
          EVHR.cust_id = child->cust_id;
          EVHR.ShleifId = child->id;
          EVHR.IsTCShleif = IsRoundTheClock(*child);
          if (EVHR.ShleifNum < 1) EVHR.ShleifNum = child->LA;
        } else if (EVHR.ShleifId > 0) {
          if (const PKrnConfigTreeNodeRec2 loop = Get_ObjectById(EVHR.ShleifId, "")) EVHR.IsTCShleif = IsRoundTheClock(*loop);
        }
      }
    }
    EVHR.IsBranchCust = (EVHR.zoneId < 1 || EVHR.ShleifId < 1) && EVHR.SlaveId < 1;
    EVHR.UnknownZone = EVHR.zoneNum > 0 && EVHR.zoneId < 1 && EVHR.ZoneCount < EVHR.zoneNum;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ZoneInfo2", e.what());
  }
}

bool TkrnObjCh::Get_ZonesPresent(std::int32_t ObjId) {
  try {
    std::int32_t zone = -1;
    if (const PKrnConfigTreeNodeRec2 node = Get_ObjectById(ObjId, "")) {
      zone = node->ZONE_ID;
      // These devices carry the card's zone themselves, which their loops repeat.
      if (node->objType == kZiDeviceType && (node->ObjSubtype == 43 || node->ObjSubtype == 426)) zone = 0;
    }
    for (const std::int32_t id : Get_ChildsIdsByObjID(ObjId, false, "")) {
      const PKrnConfigTreeNodeRec2 child = Get_ObjectById(id, "");
      if (child == nullptr) continue;
      if (zone < 0) {
        zone = child->ZONE_ID;
      } else if (child->ZONE_ID != zone && child->ZONE_ID != -1) {
        return true;
      }
    }
    return false;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ZonesPresent", e.what());
    return false;
  }
}

std::int32_t TkrnObjCh::Get_ZoneIdById(std::int32_t AId) {
  const PKrnConfigTreeNodeRec2 node = Get_ObjectById(AId, "");
  return node != nullptr ? node->ZONE_ID : -1;
}

std::int32_t TkrnObjCh::Get_ZoneIdByCustId(std::int32_t custId) {
  try {
    const PKrnConfigTreeNodeRec2 card = Get_ObjectByCustId(custId, "");
    if (card == nullptr) return -1;
    if (card->ZONE_ID > 0) return card->ZONE_ID;
    for (const std::int32_t id : Get_ChildsIdsByObjID(card->id, false, "")) {
      const PKrnConfigTreeNodeRec2 child = Get_ObjectById(id, "");
      if (child != nullptr && child->cust_id == custId && child->ZONE_ID > 0) return child->ZONE_ID;
    }
    return -1;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ZoneIdByCustId", e.what());
    return -1;
  }
}

}  // namespace qardoa::krn
