#include "kernel/dbops/branch_arm_check.h"

#include <algorithm>
#include <exception>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/rez_time_engine.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kArmPanelType = 157;
constexpr std::int32_t kArmLoopType = 162;
constexpr std::int32_t kCardGroupSubtype = 700;
// A tree deeper than this is taken for a cycle: the walk gives up rather than the stack.
constexpr int kMaxDepth = 64;

bool IsFirstLevelLoop(std::int32_t Subtype) {
  static constexpr std::int32_t kSet[] = {1, 2, 3, 4, 8, 9, 14, 16, 17, 18, 19, 20, 21};
  return std::find(std::begin(kSet), std::end(kSet), Subtype) != std::end(kSet);
}
bool IsChildLoop(std::int32_t Subtype) {
  static constexpr std::int32_t kSet[] = {1, 2, 3, 4, 5, 8, 9, 14, 16, 17, 18, 19, 20, 21, 22, 23};
  return std::find(std::begin(kSet), std::end(kSet), Subtype) != std::end(kSet);
}
bool IsPowerUpLoop(std::int32_t Subtype) {
  static constexpr std::int32_t kSet[] = {1, 2, 9, 14, 21};
  return std::find(std::begin(kSet), std::end(kSet), Subtype) != std::end(kSet);
}
bool IsGroupController(const TKrnConfigTreeNodeRec2& N) {
  return IsDevSubtypeGroup200(N.objType, N.ObjSubtype) || IsDevSubtypeGroup412(N.objType, N.ObjSubtype, true);
}

struct TCardState {
  std::int32_t State = 0;
  std::int32_t StateEx = 0;
  std::int32_t TzId = 0;
};

struct TArmCheck {
  TDM_44& DM;
  TkrnObjCh& Objects;
  TkrnCustsCh& Cards;
  std::int32_t Mode;
  TDateTime Now;  // taken once per call

  bool CardOf(std::int32_t CardId, TCardState& S) {
    TDateTime at = 0;
    return Cards.Get_CustStatesWithTZ(CardId, S.State, S.StateEx, S.TzId, at);
  }

  // The regime-time part of the card check: 2 when the zone holds now.
  std::int32_t RegimeTime(std::int32_t TzId) {
    if ((Mode & kArmCheckRegimeTime) == 0 || TzId <= 0 || TzId == NeverTimeId.load()) return 0;
    if (TzId == AlwaysTimeId.load() || !xCheckTimeZone(DM, TzId, true, Now)) return 2;
    return 0;
  }

  std::int32_t CardCheck(std::int32_t CardId) {
    TCardState s;
    if (!CardOf(CardId, s)) return 0;
    if (IsArmedState(s.State, s.StateEx, 0)) return 1;
    return RegimeTime(s.TzId);
  }

  bool Node(std::int32_t Id, TKrnConfigTreeNodeRec2& N) { return Objects.Get_ObjectById2(Id, &N, DM.thrname); }

  Tabc ChildrenWithCards(std::int32_t Id) {
    Tabc result;
    for (const std::int32_t child : Objects.Get_ChildsIdsByObjID(Id, false, DM.thrname)) {
      TKrnConfigTreeNodeRec2 n;
      if (Node(child, n) && n.cust_id > 0) result.push_back(child);
    }
    return result;
  }

  std::int32_t Full(std::int32_t DevId, int Depth) {
    TKrnConfigTreeNodeRec2 dev;
    if (Depth > kMaxDepth || !Node(DevId, dev) || !KrnObjIsActive(dev.isActive)) return 0;
    std::int32_t result = 0;
    const bool controller = IsGroupController(dev);
    if (controller) {
      result = CardCheck(dev.cust_id);
    } else if (dev.objType == kArmPanelType && dev.ObjSubtype == 411) {
      TCardState s;
      if (Objects.Get_ChildsIdsByObjID(DevId, false, DM.thrname).empty() && CardOf(dev.cust_id, s) &&
          IsArmedState(s.State, s.StateEx, 0))
        result = 1;
    } else if (IsDevSubtype300to317(dev.objType, dev.ObjSubtype, true)) {
      const std::int32_t child = Objects.Get_ChildByLa(DevId, 0, DM.thrname);
      if (child > 0) result = Full(child, Depth + 1);
    } else if (IsDevSubtype433(dev.objType, dev.ObjSubtype)) {
      result = dev.ObjInfo.TACTIC == 1 ? 1 : 0;
    } else if (dev.objType == kArmLoopType && IsFirstLevelLoop(dev.ObjSubtype)) {
      result = CardCheck(dev.cust_id);
    }
    if (result <= 0) {
      for (const std::int32_t id : ChildrenWithCards(DevId)) {
        TKrnConfigTreeNodeRec2 child;
        if (!Node(id, child) || !KrnObjIsActive(child.isActive)) continue;
        if (child.objType == kArmPanelType) {
          result = IsGroupController(child) ? CardCheck(child.cust_id) : Full(id, Depth + 1);
        } else if (child.objType == kArmLoopType && IsChildLoop(child.ObjSubtype)) {
          if (controller) {
            result = IsArmedState(child.State, child.state_ex, 1) ? 1 : 0;
          } else {
            TCardState s;
            if (!CardOf(child.cust_id, s)) continue;
            result = IsArmedState(s.State, s.StateEx, 0) ? 1 : Full(id, Depth + 1);
            if (result <= 0) result = RegimeTime(s.TzId);
          }
        }
        if (result > 0) break;
      }
    }
    if (result == 0 && (dev.ObjInfo.LayoutA.NMTWS & 0x8000) != 0) result = 4;
    if (KrnObjIsTestMode(dev.isActive)) result |= 8;
    return result;
  }

  std::int32_t PowerUp(std::int32_t DevId) {
    TKrnConfigTreeNodeRec2 dev;
    if (!Node(DevId, dev) || !KrnObjIsActive(dev.isActive) || !IsDevSubtypeGroup200(dev.objType, dev.ObjSubtype))
      return 0;
    TCardState s;
    if (!CardOf(dev.cust_id, s)) return 0;
    const std::int32_t result = CardCheck(dev.cust_id);
    if (result > 0) return result;
    if (s.State != 7 || (s.StateEx != 34 && s.StateEx != 35 && s.StateEx != 36)) return result;
    for (const std::int32_t id : ChildrenWithCards(DevId)) {
      TKrnConfigTreeNodeRec2 loop;
      if (!Node(id, loop) || loop.objType != kArmLoopType || !KrnObjIsActive(loop.isActive)) continue;
      if (IsPowerUpLoop(loop.ObjSubtype) && IsArmedState(loop.State, loop.state_ex, 1)) return 1;
    }
    return result;
  }
};

}  // namespace

std::int32_t xCheckIsArmed(TDM_44& DM, std::int32_t DevId, std::int32_t Mode) {
  TkrnObjCh* objects = kc.load();
  TkrnCustsCh* cards = kcusts.load();
  if (objects == nullptr || cards == nullptr) return 0;
  TArmCheck check{DM, *objects, *cards, Mode, KrnNow()};
  if ((Mode & kArmCheckFull) != 0) return check.Full(DevId, 0);
  if ((Mode & kArmCheckPowerUp) != 0) return check.PowerUp(DevId);
  return 0;
}

namespace {

bool DependentRanges(TDM_44& DM, TkrnObjCh& Objects, std::int32_t DevId, Tabc& RangeList, std::int32_t& Mode,
                     int Depth) {
  Mode = 0;
  try {
    TKrnConfigTreeNodeRec2 dev;
    if (Depth <= kMaxDepth && Objects.Get_ObjectById2(DevId, &dev, DM.thrname)) {
      const std::int32_t type = dev.objType;
      const std::int32_t subtype = dev.ObjSubtype;
      bool ownRange = false;
      bool walk = false;
      bool cardGroup = false;
      static constexpr std::int32_t kWalkTypes[] = {154, 155, 160, 163, 164, 165, 170, 172, 176};
      if (IsControllerSubtype(type, subtype)) {
        ownRange = walk = true;
      } else if (IsTrackerSubtype8to14(type, subtype) ||
                 std::find(std::begin(kWalkTypes), std::end(kWalkTypes), type) != std::end(kWalkTypes)) {
        walk = true;
      } else if (type == 156) {
        ownRange = true;
      } else if (type == kArmPanelType && subtype == kCardGroupSubtype) {
        cardGroup = true;
      } else if (type == 168 && subtype == 2) {
        for (const std::int32_t base : Objects.GetLinks_GetGSMBasesForGsmTerm(DevId)) {
          TRangeTableRec range;
          if (Objects.Ranges_GetRangeByRootObjId(base, range)) RangeList.push_back(range.id);
        }
      }
      if (cardGroup) {
        Mode = 1;
        TkrnCustsCh* cards = kcusts.load();
        std::int32_t number = 0;
        std::int32_t low = 0;
        std::int32_t high = 0;
        for (const std::int32_t id : Objects.Get_ChildsIdsByObjID(DevId, false, DM.thrname)) {
          TKrnConfigTreeNodeRec2 child;
          if (cards == nullptr || !Objects.Get_ObjectById2(id, &child, DM.thrname) || child.cust_id <= 0) continue;
          std::int32_t zone = 0;
          const std::int32_t n = cards->Get_CustNumById(child.cust_id, zone);
          if (n <= 0) continue;
          if (number == 0) {
            number = n;
            low = high = zone;
          } else if (n == number && zone > 0) {
            low = std::min(low, zone);
            high = std::max(high, zone);
          }
        }
        RangeList = {number, low, number, high};
      } else {
        bool found = false;
        if (ownRange) {
          TRangeTableRec range;
          if (Objects.Ranges_GetRangeByRootObjId(DevId, range) && range.id > 0) {
            RangeList.push_back(range.id);
            Tabc subRanges;
            Objects.Ranges_GetSubRangesByParentRangeId(range.id, subRanges);
            RangeList.insert(RangeList.end(), subRanges.begin(), subRanges.end());
            found = true;
          }
        }
        if (walk && !found) {
          // The first child that adds a range ends the walk; what the list held before counts not.
          const std::size_t before = RangeList.size();
          for (const std::int32_t child : Objects.Get_ChildsIdsByObjID(DevId, false, DM.thrname)) {
            std::int32_t childMode = 0;
            DependentRanges(DM, Objects, child, RangeList, childMode, Depth + 1);
            if (RangeList.size() > before) break;
          }
        }
      }
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetDependentRangeList"), E.what());
  }
  KrnLogError("Dep_R:", Format("DevId=%d,DRC=%d", DevId, static_cast<std::int64_t>(RangeList.size())));
  return !RangeList.empty();
}

}  // namespace

bool xGetDependentRangeList(TDM_44& DM, std::int32_t DevId, Tabc& RangeList, std::int32_t& Mode) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) {
    Mode = 0;
    return !RangeList.empty();
  }
  return DependentRanges(DM, *objects, DevId, RangeList, Mode, 0);
}

}  // namespace qardoa::krn
