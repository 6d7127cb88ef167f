// The message record from the object tree: the numbers a raw message of the main device
// family names its source by, turned into the terminal, zone object, loop, slave, master and
// card of the configuration tree.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/dev_message_handler.h"
#include "kernel/intake/message_bytes.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kThr = "TKrnDEVMessageHandler";
constexpr std::int32_t kLoopType = 162;
constexpr std::int32_t kPanelType = 157;
constexpr std::int32_t kObjProgType = 170;

TkrnObjCh& Cache() {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) throw std::runtime_error("нет кэша объектов");
  return *cache;
}

PKrnConfigTreeNodeRec2 NodeOf(std::int32_t Id) { return Id > 0 ? Cache().Get_ObjectById(Id, kThr) : nullptr; }

PKrnConfigTreeNodeRec2 ChildAt(std::int32_t Parent, std::int32_t La) {
  return Parent > 0 ? Cache().Get_ChildByLa2(Parent, La, kThr) : nullptr;
}

std::int32_t IdOf(PKrnConfigTreeNodeRec2 Node) { return Node != nullptr ? Node->id : -1; }

void TimedLog(std::string_view Text) { WriteExtMHlTimedLog(Text, false); }

void StepLog(const char* Step) {
  if (DevTraceOn.load(std::memory_order_relaxed)) TimedLog(std::string("             FillNonPrepareMHR----") + Step);
}

bool IsMaskCode(std::uint8_t Code) {
  switch (Code) {
    case 0x21:
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x27:
    case 0x60:
    case 0x61:
    case 0x62:
      return true;
    default:
      return false;
  }
}

bool IsMaskSubtype(std::int32_t Subtype) {
  switch (Subtype) {
    case 601:
    case 603:
    case 608:
    case 610:
    case 613:
    case 615:
    case 617:
      return true;
    default:
      return false;
  }
}

// The mask rule: zone messages of these codes carry a mask of zones, no loop number.
bool ApplyMaskRule(TKrnMsgHandlerRec& MHR, const TMsgBytes& d, std::int32_t& L) {
  if (!IsMaskCode(d[0])) return false;
  L = 0;
  MHR.Mask = static_cast<std::uint32_t>(d[1] + 256 * d[3]);
  return true;
}

// The loop at LA L of the zone object: ShleifId, UnknownZone.
void LoopLookup(TKrnMsgHandlerRec& MHR, std::int32_t L) {
  MHR.ShleifId = IdOf(ChildAt(MHR.OP_id, L));
  MHR.UnknownZone = MHR.ShleifId < 1;
}

std::int32_t CmdOriginOf(const TKrnMsgHandlerRec& MHR) {
  return MHR.buf256[0] <= 253 ? MHR.buf256[MHR.buf256[0] + 2] : 0;
}

bool InRange(std::int32_t V, std::int32_t Lo, std::int32_t Hi) { return V >= Lo && V <= Hi; }

// The zone object of the record's relative number, with its terminal and whether the zone is
// configured (the record's fields are packed: the lookups fill locals).
std::int32_t OpByRelNum(TKrnMsgHandlerRec& MHR, bool NewRanges) {
  std::int32_t ut = MHR.UT_id;
  bool unknown = MHR.UnknownZone;
  const std::int32_t op = NewRanges ? Cache().Get_OpIdByRelNum_New(MHR.OK_id, MHR.RelNum, ut, unknown, kThr)
                                    : Cache().Get_OPidByRelNum(MHR.OK_id, MHR.RelNum, ut, unknown, kThr);
  MHR.UT_id = ut;
  MHR.UnknownZone = unknown;
  return op;
}

bool IsSlavePanelSubtype(std::int32_t S) {
  return (InRange(S, 300, 350) && !InRange(S, 307, 309)) || S == 352 || S == 353 || S == 355;
}

}  // namespace

std::int32_t UserIdOrKernel(std::int32_t id) { return id > 0 ? id : KrnAppObjId.load(); }

bool TKrnDEVMessageHandler::GetUtInfo(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length) {
  try {
    const TMsgBytes d(data, length);
    MHR.UT_id = -1;
    const PKrnConfigTreeNodeRec2 c = NodeOf(MHR.OK_id);
    if (c == nullptr) return false;
    if (IsControllerSubtype(c->objType, c->ObjSubtype)) {
      MHR.ComDevType = c->objType;
      MHR.ComDevSubtype = c->ObjSubtype;
      MHR.QardoType = c->ObjInfo.QardoType;
      const std::int32_t bsct = c->ObjInfo.BsConnectType;
      if (MHR.ComDevSubtype == 357 || bsct == 19) {
        const PKrnConfigTreeNodeRec2 ut = ChildAt(c->id, d[2] + 1);
        MHR.UT_num = static_cast<std::uint8_t>(d[2] + 1);
        if (ut != nullptr) {
          MHR.UT_id = ut->id;
          MHR.UTType = ut->objType;
          MHR.UTSubtype = ut->ObjSubtype;
        }
        return MHR.UT_id > 0;
      }
      MHR.UT_num = static_cast<std::uint8_t>(d[2] > 7 ? d[2] - 8 : d[2]);
      if (bsct == 7 || bsct == 20) {
        if (MHR.QardoType == 0) MHR.QardoType = 19;
        MHR.UT_id = c->id;
        MHR.UT_num = 0;
        MHR.UTType = c->objType;
        MHR.UTSubtype = c->ObjSubtype;
        if (MHR.OP_id < 1) {
          const PKrnConfigTreeNodeRec2 op = ChildAt(c->id, d[4]);
          if (op != nullptr) {
            MHR.OP_id = op->id;
            MHR.OPType = op->objType;
            MHR.OPSubtype = op->ObjSubtype;
            MHR.cust_id = op->cust_id;
          }
        }
        return MHR.UT_id > 0;
      }
      if ((bsct == 9 || bsct == 12 || bsct == 13) && MHR.QardoType == 0) MHR.QardoType = bsct == 9 ? 20 : 22;
      if (bsct == 8) {
        MHR.UT_num = static_cast<std::uint8_t>(MHR.UT_num + 1);
        if (MHR.QardoType == 0) MHR.QardoType = 24;
      }
      const PKrnConfigTreeNodeRec2 ut = ChildAt(c->id, MHR.UT_num);
      if (ut != nullptr) {
        MHR.UT_id = ut->id;
        MHR.UTType = ut->objType;
        MHR.UTSubtype = ut->ObjSubtype;
      }
      return MHR.UT_id > 0;
    }
    const PKrnConfigTreeNodeRec2 t = Cache().Get_FirstChildByType(MHR.OK_id, kObjProgType, -1, kThr);
    if (t == nullptr) return false;
    PKrnConfigTreeNodeRec2 ut = nullptr;
    if (MHR.QardoType == 14 || MHR.QardoType == 16) {
      std::int32_t k = d[2];
      if (InRange(k, 9, 14)) k -= 8;
      if (InRange(k, 200, 204)) k -= 200;
      const Tabc children = Cache().Get_ChildsIdsByObjID(t->id, true, kThr);
      ut = children.size() == 1 ? NodeOf(children[0]) : ChildAt(t->id, k + 1);
    } else if (MHR.QardoType == 23 || MHR.QardoType == 24) {
      ut = ChildAt(t->id, d[2] + 1);
      MHR.UT_id = IdOf(ut);
      if (ut != nullptr) MHR.UTSubtype = ut->ObjSubtype;
      return MHR.UT_id > 0;
    } else {
      std::int32_t k = d[2];
      if (k >= 200) k -= 200;
      for (const std::int32_t id : Cache().Get_ChildsIdsByObjID(t->id, false, kThr)) {
        const PKrnConfigTreeNodeRec2 child = NodeOf(id);
        if (child == nullptr) break;
        if (child->LA == k) {
          ut = child;
          break;
        }
      }
    }
    if (ut != nullptr) {
      MHR.UT_id = ut->id;
      MHR.UTType = ut->objType;
      MHR.UTSubtype = ut->ObjSubtype;
    }
    return MHR.UT_id > 0;
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.GetUtInfo", e.what());
    return false;
  }
}

std::int32_t TKrnDEVMessageHandler::FillNonPrepareMHR(TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                                                      std::int64_t length) {
  const TMsgBytes d(data, length);
  if (MHR.ComDevId > 0 && MHR.ComDevType == 156 && MHR.ComDevSubtype == 34) return MHR.MHExResult;
  const bool trace = DevTraceOn.load(std::memory_order_relaxed);
  if (trace) TimedLog(Format("%.02x %.02x - %s", d[0], d[1], "FillNonPrepareMHR started"));
  std::int32_t result = -1;
  try {
    result = FillZoneObject(MHR, data, length);
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.FillNonPrepareMHR", e.what());
  }
  try {
    if (!MHR.UnknownZone && MHR.ShleifNum > 0) {
      // A slave panel's message names its panel by SlaveNum under the master.
      MHR.UnknownZone = InRange(MHR.MasterSubtype, 300, 350) && !InRange(MHR.MasterSubtype, 307, 309) &&
                        ChildAt(MHR.Master_id, MHR.SlaveNum - 1) == nullptr;
    }
    if (trace) TimedLog(Format("%.02x %.02x - %s", d[0], d[1], "FillNonPrepareMHR finished"));
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.FillNonPrepareMHR(finally)", e.what());
  }
  return result;
}

// Steps of FillNonPrepareMHR up to its closing check; the result.
std::int32_t TKrnDEVMessageHandler::FillZoneObject(TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                                                   std::int64_t length) {
  const TMsgBytes d(data, length);
  std::int32_t L = 0;  // the loop number the message names
  MHR.Cust_CurrentXoId = -1;
  MHR.IsBranchCard = false;
  MHR.AlarmViewParam = 0;
  MHR.PINCode = 0;
  MHR.Mask = d[1];
  MHR.AlarmMask = d[6];
  MHR.zoneId = MHR.ShleifId = MHR.MKR_MasterId = MHR.MKR_SlaveId = MHR.UT_id = -1;
  MHR.RelNum = d[3] | (d[4] << 8);
  MHR.UnknownZone = false;
  MHR.UT_num = d[2];

  const PKrnConfigTreeNodeRec2 c = NodeOf(MHR.ComDevId);
  if (c == nullptr) {
    MHR.MHExResult = -2;
    return MHR.OP_id < 1 ? -2 : -3;
  }
  const bool controller = IsControllerSubtype(c->objType, c->ObjSubtype);
  bool resolved = false;  // the zone object is settled; on to the zone object's own rules
  if (controller) {
    MHR.ComDevType = MHR.OKType = c->objType;
    MHR.ComDevSubtype = MHR.OKSubtype = c->ObjSubtype;
    MHR.OK_id = c->id;
    MHR.QardoType = c->ObjInfo.QardoType;
    const std::int32_t bsct = c->ObjInfo.BsConnectType;
    bool tail = false;
    if (MHR.ComDevSubtype == 357 || bsct == 19) {
      Cache().Get_RtOpIdByRelNum(MHR, kThr);
      MHR.UnknownZone = MHR.OP_id < 1;
      resolved = true;
    } else if (MHR.ComDevSubtype == 356 || bsct == 18) {
      if (d[4] == 0) {
        MHR.OP_id = c->id;
        MHR.OPType = c->objType;
        MHR.OPSubtype = c->ObjSubtype;
        MHR.cust_id = -1;
      } else {
        MHR.ShleifNum = d[3];
        const PKrnConfigTreeNodeRec2 op = ChildAt(c->id, d[4]);
        MHR.OP_id = IdOf(op);
        if (op != nullptr) {
          MHR.OPType = op->objType;
          MHR.OPSubtype = op->ObjSubtype;
          MHR.cust_id = op->cust_id;
          MHR.zoneId = op->ZONE_ID;
          if (MHR.ShleifNum >= 1) {
            MHR.zoneNum = MHR.ShleifNum;
            const PKrnConfigTreeNodeRec2 loop = ChildAt(op->id, MHR.ShleifNum);
            MHR.ShleifId = IdOf(loop);
            if (loop != nullptr) {
              MHR.cust_id = loop->cust_id;
              MHR.zoneId = loop->ZONE_ID;
            }
          }
        }
        MHR.UnknownZone = MHR.OP_id < 1;
      }
      resolved = true;
    } else if (bsct == 7 || bsct == 20) {
      if (MHR.QardoType == 0) MHR.QardoType = 19;
      MHR.UT_id = c->id;
      MHR.UT_num = 0;
      MHR.UTType = c->objType;
      MHR.UTSubtype = c->ObjSubtype;
      tail = true;
    } else if (bsct == 9 || bsct == 12 || bsct == 13) {
      if (MHR.QardoType == 0) MHR.QardoType = bsct == 9 ? 20 : 22;
      std::int32_t k = d[2];
      if (InRange(k, 8, 15)) k -= 8;
      if (InRange(k, 200, 204)) k -= 200;
      const PKrnConfigTreeNodeRec2 ut = ChildAt(c->id, k);
      if (ut != nullptr) {
        MHR.UT_id = ut->id;
        MHR.UTType = ut->objType;
        MHR.UTSubtype = ut->ObjSubtype;
      }
      tail = true;
    }
    if (tail) {
      resolved = true;
      L = d[3];
      const PKrnConfigTreeNodeRec2 op = ChildAt(MHR.UT_id, d[4]);
      MHR.OP_id = IdOf(op);
      if (op == nullptr) {
        MHR.UnknownZone = true;
        MHR.zoneNum = L;
      } else {
        MHR.OPType = op->objType;
        MHR.OPSubtype = op->ObjSubtype;
        if (IsMaskSubtype(MHR.OPSubtype)) ApplyMaskRule(MHR, d, L);
        if (L != 0) {
          const PKrnConfigTreeNodeRec2 child = ChildAt(op->id, L);
          if (child != nullptr && (child->objType == kLoopType || child->objType == kPanelType)) {
            if (child->objType == kLoopType) {
              MHR.ShleifNum = L;
              MHR.ShleifId = child->id;
            } else {
              MHR.SlaveNum = L;
              MHR.SlaveId = child->id;
            }
            MHR.cust_id = child->cust_id;
            MHR.zoneId = child->ZONE_ID;
          } else {
            MHR.UnknownZone = true;
            MHR.zoneNum = L;
          }
        } else {
          MHR.cust_id = op->cust_id;
          MHR.zoneId = op->ZONE_ID;
          MHR.IsBranchCard = true;
        }
      }
    }
  }

  if (!resolved && MHR.OP_id < 1) {
    StepLog("001");
    const PKrnConfigTreeNodeRec2 t =
        controller ? c : Cache().Get_FirstChildByType(MHR.OK_id, kObjProgType, -1, kThr);
    if (t == nullptr) return -1;
    StepLog("002");
    const std::int32_t q = MHR.QardoType;
    if (q == 19 || q == 21) {
      if (q == 21) MHR.UT_id = -1;
      MHR.OP_id = OpByRelNum(MHR, true);
      L = MHR.RelNum & 0xFF;
      if (q == 19) {
        const PKrnConfigTreeNodeRec2 op = NodeOf(MHR.OP_id);
        if (op != nullptr) {
          MHR.OPType = op->objType;
          MHR.OPSubtype = op->ObjSubtype;
        } else {
          MHR.OP_id = -1;
        }
        if (MHR.UnknownZone) MHR.zoneNum = L;
        if ((MHR.OPSubtype == 601 || MHR.OPSubtype == 603) && ApplyMaskRule(MHR, d, L)) MHR.UnknownZone = false;
      }
      StepLog("003");
    } else if (q == 23 || q == 24) {
      const PKrnConfigTreeNodeRec2 ut = ChildAt(t->id, d[2] + 1);
      MHR.UT_id = IdOf(ut);
      if (ut != nullptr) {
        MHR.UTSubtype = ut->ObjSubtype;
        const PKrnConfigTreeNodeRec2 op = ChildAt(ut->id, MHR.RelNum / 256);
        MHR.OP_id = IdOf(op);
        if (op != nullptr) {
          MHR.OPType = op->objType;
          MHR.OPSubtype = op->ObjSubtype;
        }
        MHR.UnknownZone = MHR.OP_id < 1;
        L = MHR.RelNum & 0xFF;
        if (L > 15) {
          MHR.Cust_CurrentXoNum = L / 16;
          L %= 16;
        }
      }
      StepLog("004");
    } else if (q == 16 || q == 20 || q == 22) {
      const bool byte = q == 20 || q == 22;
      std::int32_t k = d[2];
      if (InRange(k, 8, 15)) k -= 8;
      if (InRange(k, 200, 204)) k -= 200;
      MHR.UT_id = MHR.OP_id = -1;
      if (Cache().Get_ChildCount(t->id, kThr) == 0) {
        MHR.OP_id = byte ? OpByRelNum(MHR, true)
                         : OpByRelNum(MHR, false);
      } else {
        const PKrnConfigTreeNodeRec2 ut = ChildAt(t->id, k);
        if (ut != nullptr) {
          MHR.UT_id = ut->id;
          MHR.UTSubtype = ut->ObjSubtype;
          MHR.OP_id = IdOf(ChildAt(ut->id, byte ? MHR.RelNum / 256 : MHR.RelNum / 10));
        }
      }
      L = byte ? (MHR.RelNum & 0xFF) : MHR.RelNum % 10;
      if (const PKrnConfigTreeNodeRec2 op = NodeOf(MHR.OP_id); op != nullptr) {
        MHR.OPType = op->objType;
        MHR.OPSubtype = op->ObjSubtype;
        MHR.cust_id = op->cust_id;
        if (MHR.OPSubtype == 601 || MHR.OPSubtype == 603) ApplyMaskRule(MHR, d, L);
      }
    } else if (q == 5 || q == 8 || q == 14) {
      Cache().Get_RtOpIdByRelNum(MHR, kThr);
    } else {
      MHR.OP_id = OpByRelNum(MHR, false);
      L = MHR.RelNum % 10;
    }
    MHR.zoneNum = L;
    StepLog("005");
  }

  // The zone object and its own rules.
  MHR.Master_id = MHR.OP_id;
  PKrnConfigTreeNodeRec2 z = NodeOf(MHR.OP_id);
  StepLog("006");
  if (z == nullptr) {
    if (MHR.OP_id < 1) {
      MHR.MHExResult = -2;
      return -2;
    }
    return -3;
  }
  if (MHR.ComDevId < 1) {
    MHR.ComDevId = Cache().Get_DeviceComDevId(z->id);
    if (const PKrnConfigTreeNodeRec2 cd = NodeOf(MHR.ComDevId); cd != nullptr) {
      MHR.ComDevType = cd->objType;
      MHR.ComDevSubtype = cd->ObjSubtype;
    }
  }
  if (z->objType == kPanelType && z->ObjSubtype == 359) {
    MHR.MKR_MasterId = z->id;
    MHR.MasterType = MHR.OPType = kPanelType;
    MHR.MasterSubtype = MHR.OPSubtype = 359;
    MHR.cust_id = z->cust_id;
    if (d[6] != 0) {
      const PKrnConfigTreeNodeRec2 slave = ChildAt(z->id, d[6]);
      MHR.MKR_SlaveId = IdOf(slave);
      if (slave != nullptr) {
        L = d[3];
        MHR.OP_id = L == 255 ? slave->id : Cache().Get_ChildByLa(slave->id, -2, kThr);
        z = NodeOf(MHR.OP_id);
        if (z == nullptr) return -3;
      }
    }
  }
  if (!(MHR.MasterType == 159 && MHR.MasterSubtype == 359)) {
    MHR.MasterType = z->objType;
    MHR.OPType = kPanelType;
    MHR.MasterSubtype = MHR.OPSubtype = z->ObjSubtype;
    if (MHR.cust_id < 1 || (MHR.ShleifId < 1 && MHR.SlaveId < 1)) MHR.cust_id = z->cust_id;
  }

  const std::int32_t sub = MHR.OPSubtype;
  if (InRange(sub, 1, 45) || sub == 604) {
    MHR.ShleifNum = L;
    if (sub == 45) {
      switch (d[0]) {
        case 0x21:
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x28:
        case 0x29:
          MHR.zoneNum = MHR.ShleifNum = 0;
          MHR.Mask = static_cast<std::uint32_t>(d[1] + 256 * L);
          break;
        default:
          break;
      }
    }
    if (sub == 4 && L < 5) {
      if (const PKrnConfigTreeNodeRec2 slave = Cache().Get_FirstChildByType(MHR.OP_id, kPanelType, -1, kThr)) {
        MHR.SlaveId = slave->id;
        MHR.HasSlave = true;
      }
    } else if (sub == 4) {
      MHR.IsShifted = true;
      for (const std::int32_t id : Cache().Get_ChildsIdsByObjIDandType(MHR.OP_id, kPanelType, kThr)) {
        const PKrnConfigTreeNodeRec2 child = NodeOf(id);
        if (child == nullptr) continue;
        MHR.OP_id = child->id;
        MHR.OPSubtype = child->ObjSubtype;
        MHR.HasSlave = false;
        MHR.ShleifNum = L - 4;
        MHR.UnknownZone = false;
      }
      if (const PKrnConfigTreeNodeRec2 loop = ChildAt(MHR.OP_id, MHR.ShleifNum)) MHR.cust_id = loop->cust_id;
    }
    if (MHR.ShleifNum > 0) {
      if (const PKrnConfigTreeNodeRec2 loop = ChildAt(MHR.OP_id, MHR.ShleifNum)) {
        MHR.ShleifId = loop->id;
        MHR.cust_id = loop->cust_id;
        MHR.zoneId = loop->ZONE_ID;
      }
    }
    StepLog("007");
  } else if (InRange(sub, 100, 102) || sub == 111 || sub == 112 || sub == 120) {
    const PKrnConfigTreeNodeRec2 loop = Cache().Get_FirstChildByType(MHR.OP_id, kLoopType, -1, kThr);
    MHR.ShleifId = IdOf(loop);
    if (loop != nullptr) {
      MHR.cust_id = loop->cust_id;
      MHR.zoneId = loop->ZONE_ID;
    }
    MHR.UnknownZone = MHR.ShleifId < 1;
  } else if (sub == 117) {
    MHR.ShleifNum = L;
    if (L == 0) {
      MHR.ShleifNum = 1;
      LoopLookup(MHR, 1);
    }
  } else if (InRange(sub, 200, 217) || sub == 250 || sub == 251) {
    MHR.ShleifNum = d[1];
    MHR.ShleifId = IdOf(ChildAt(MHR.OP_id, MHR.ShleifNum));
    MHR.SlaveNum = L;
    const PKrnConfigTreeNodeRec2 parent = NodeOf(z->parID);
    if (parent == nullptr) {
      MHR.MHExResult = -2;
      return -2;
    }
    MHR.Master_id = parent->id;
    MHR.MasterType = parent->objType;
    MHR.MasterSubtype = parent->ObjSubtype;
  } else if (IsSlavePanelSubtype(sub)) {
    MHR.SlaveNum = L;
    if (L >= 1) {
      const PKrnConfigTreeNodeRec2 panel = ChildAt(MHR.OP_id, L - 1);
      if (panel == nullptr || panel->objType != kPanelType) {
        MHR.UnknownZone = true;
        MHR.zoneNum = L;
        MHR.cust_id = z->cust_id;
        MHR.MHExResult = -2;
        return -2;
      }
      MHR.OP_id = MHR.SlaveId = panel->id;
      MHR.OPType = panel->objType;
      MHR.OPSubtype = panel->ObjSubtype;
      MHR.cust_id = panel->cust_id;
      MHR.zoneId = panel->ZONE_ID;
      const PKrnConfigTreeNodeRec2 loop = MHR.ShleifNum < 1 && panel->ObjSubtype == 217
                                              ? Cache().Get_FirstChildByType(panel->id, kLoopType, -1, kThr)
                                              : ChildAt(panel->id, MHR.ShleifNum);
      MHR.ShleifId = IdOf(loop);
    }
  } else if (sub == 351 || sub == 358) {
    if (MHR.RelNum >= 1) {
      MHR.zoneNum = L;
      if (sub == 351) {
        MHR.ShleifNum = L % 20;
        if (MHR.ShleifNum == 0 && L > 0) MHR.ShleifNum = 20;
        MHR.OP_id = Cache().Get_ChildByLa(z->id, (L - 1) / 20, kThr);
        MHR.UnknownZone = MHR.OP_id < 1;
        MHR.ShleifId = IdOf(ChildAt(MHR.OP_id, MHR.ShleifNum));
      } else {
        MHR.ShleifNum = L;
        if (L > 0) MHR.ShleifId = IdOf(ChildAt(MHR.OP_id, L));
        MHR.UnknownZone = L >= 1 && MHR.ShleifId < 1;
      }
      const PKrnConfigTreeNodeRec2 loop = NodeOf(MHR.ShleifId);
      MHR.cust_id = loop != nullptr ? loop->cust_id
                                    : (MHR.OP_id > 0 ? Cache().Get_CustIdByObjId(MHR.OP_id) : z->cust_id);
    }
  } else if ((InRange(sub, 400, 403) || InRange(sub, 405, 408) || sub == 420 || sub == 421 || sub == 410) &&
             !(sub != 410 && controller && (L < 1 || MHR.ShleifNum > 0))) {
    MHR.ShleifNum = L;
    MHR.zoneId = -1;
    if (L > 0)
      LoopLookup(MHR, L);
    else
      MHR.ShleifId = -1;
  } else if (sub == 404) {
    if (L >= 1) {
      const PKrnConfigTreeNodeRec2 loop = ChildAt(MHR.OP_id, L);
      if (loop == nullptr || loop->objType != kLoopType) {
        MHR.ShleifId = -1;
        MHR.UnknownZone = true;
        return MHR.cust_id < 1 ? 1 : 2;
      }
      MHR.ShleifId = loop->id;
      MHR.cust_id = loop->cust_id;
      MHR.zoneId = loop->ZONE_ID;
      MHR.UnknownZone = false;
    }
  } else if (sub == 600) {
    PKrnConfigTreeNodeRec2 loop = Cache().Get_FirstChildByType(MHR.OP_id, kLoopType, 4, kThr);
    if (loop == nullptr) loop = Cache().Get_FirstChildByType(MHR.OP_id, kLoopType, 8, kThr);
    if (loop != nullptr) {
      MHR.ShleifId = loop->id;
      MHR.cust_id = loop->cust_id;
    }
    MHR.IsTCShleif = true;
  } else if (sub == 601 || sub == 603 || InRange(sub, 606, 625) || sub == 103 || sub == 110 ||
             InRange(sub, 113, 116) || sub == 118 || InRange(sub, 150, 153) || sub == 160) {
    if (sub == 601 || sub == 603 || InRange(sub, 606, 625)) ApplyMaskRule(MHR, d, L);
    MHR.ShleifNum = L;
    if (L < 1) {
      MHR.ShleifId = MHR.zoneId = -1;
    } else {
      LoopLookup(MHR, L);
    }
  }

  std::int32_t result = MHR.cust_id < 1 ? 1 : 2;
  StepLog("10");
  Cache().Get_ZoneInfo(MHR);
  StepLog("11");
  DM().xGetCustInfo2(MHR);
  StepLog("12");
  const PKrnConfigTreeNodeRec2 zone = NodeOf(MHR.OP_id);
  if (zone != nullptr && zone->objType == kPanelType && (zone->ObjSubtype == 6 || zone->ObjSubtype == 7) &&
      MHR.ShleifNum == 9) {
    MHR.IsTCShleif = true;
  } else if (const PKrnConfigTreeNodeRec2 loop = NodeOf(MHR.ShleifId); loop != nullptr) {
    MHR.IsTCShleif = KrnIsRoundTheClockLoop(loop->objType, loop->ObjSubtype, false, false);
  }
  MHR.IsBranchCard = (MHR.zoneId < 1 || MHR.ShleifId < 1) && (MHR.SlaveId < 1 || MHR.OPSubtype == 4);
  StepLog("13");

  TCockedEventHandler* awaited = KrnCockedEvents.load();
  MHR.QueryCmdCode = -1;
  if (awaited != nullptr) {
    const bool group = IsDevSubtype400Group(MHR.OPType, MHR.OPSubtype, MHR.QardoType) ||
                       IsDevSubtype410(MHR.OPType, MHR.OPSubtype, MHR.QardoType);
    MHR.QueryCmdCode = awaited->GetPCComandByCustId2(MHR.cust_id, MHR.buf256.data(), false, group, false);
  }
  MHR.IsOperatorCmdAnswer = MHR.QueryCmdCode > 0;
  MHR.CmdOrigin = static_cast<std::uint8_t>(CmdOriginOf(MHR));
  StepLog("14");
  if (!MHR.IsOperatorCmdAnswer && !MHR.IsBranchCard) {
    const std::int32_t k = Cache().Get_CustIdByObjId(MHR.Master_id);
    if (k > 0) {
      MHR.QueryCmdCode = awaited != nullptr ? awaited->GetPCComandByCustId3(k, MHR.buf256.data(), 0) : -1;
      if (MHR.QueryCmdCode > 0) MHR.CmdOrigin = static_cast<std::uint8_t>(CmdOriginOf(MHR));
      const std::int32_t loop = MHR.ShleifId > 0 ? MHR.ShleifNum : (MHR.SlaveId > 0 ? MHR.SlaveNum : 0);
      MHR.IsAutoStateReqAnswer = MHR.QueryCmdCode == 61 && MHR.buf256[0] != 0 &&
                                 loop >= 0 && loop <= 255 && IsBitInPackedSet(MHR.buf256.data(), loop);
      MHR.IsOperatorCmdAnswer = MHR.QueryCmdCode == 4;
    }
  }
  if (!MHR.IsOperatorCmdAnswer && MHR.HasSlave && MHR.OPSubtype == 4 && awaited != nullptr) {
    const PKrnConfigTreeNodeRec2 slave = NodeOf(MHR.SlaveId);
    if (slave != nullptr) {
      std::array<std::uint8_t, 256> buf{};
      const std::int32_t answer = awaited->GetPCComandByCustId3(slave->cust_id, buf.data(), 0);
      if (answer == 4 || answer == 5) {
        MHR.IsOperatorCmdAnswer = true;
        MHR.Master_id = MHR.OP_id;
        MHR.MasterType = MHR.OPType;
        MHR.MasterSubtype = MHR.OPSubtype;
        MHR.OP_id = slave->id;
        MHR.OPSubtype = slave->ObjSubtype;
        MHR.cust_id = slave->cust_id;
        MHR.zoneId = slave->ZONE_ID;
        MHR.IsShifted = MHR.IsBranchCard = true;
        MHR.QueryCmdCode = answer;
        MHR.buf256 = buf;
        MHR.CmdOrigin = static_cast<std::uint8_t>(CmdOriginOf(MHR));
        result = 2;
      }
    }
  }
  return result;
}

bool TKrnDEVMessageHandler::FillZoneInfo(TKrnMsgHandlerRec& MHR, bool logIfMissing) {
  try {
    if (MHR.OP_id < 1 || MHR.ShleifNum < 1) return false;
    PKrnConfigTreeNodeRec2 loop = nullptr;
    if (MHR.ShleifId > 0) {
      loop = NodeOf(MHR.ShleifId);
    } else if (Cache().IsNewZorviDevice(MHR.OP_id)) {
      std::int32_t count = 0;
      loop = NodeOf(Cache().GetZorviZoneByNum(MHR.OP_id, MHR.ShleifNum, count));
    } else {
      loop = ChildAt(MHR.OP_id, MHR.ShleifNum);
    }
    if (loop != nullptr) {
      MHR.ShleifId = loop->id;
      MHR.cust_id = loop->cust_id;
      MHR.zoneId = loop->ZONE_ID;
      Cache().Get_ZoneInfo(MHR);
      return true;
    }
    if (logIfMissing) {
      MHR.EventClass = 0x42000;
      MHR.EventId = DM().xLogEvent(MHR.OP_id, UserIdOrKernel(MHR.ComDevId), MHR.EventCode, MHR.MsgId,
                                   MHR.EventClass, MHR.cust_id, -1,
                                   Format("Зона %d - нет в конфигурации", std::int32_t(MHR.ShleifNum)));
    }
    return false;
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.FillZoneInfo", e.what());
    return false;
  }
}

bool TKrnDEVMessageHandler::CheckOperatorCmdAnswer(TKrnMsgHandlerRec& MHR, bool force, std::int32_t kind) {
  if (MHR.IsOperatorCmdAnswer || MHR.IsAutoStateReqAnswer) return true;
  if (MHR.ShleifId < 1 && !force) return false;
  const std::int32_t query = MHR.QueryCmdCode;
  const bool autoAnswer = MHR.IsAutoStateReqAnswer;
  TCockedEventHandler* awaited = KrnCockedEvents.load();
  std::int32_t answer = 0;
  try {
    if (awaited != nullptr) {
      if (force) answer = awaited->GetPCComandByCustId3(Cache().Get_CustIdByObjId(MHR.OP_id), MHR.buf256.data(), kind);
      if (answer <= 0 && MHR.ShleifId > 0)
        answer = awaited->GetPCComandByCustId3(Cache().Get_CustIdByObjId(MHR.ShleifId), MHR.buf256.data(), kind);
    }
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.CheckOperatorCmdAnswer", e.what());
    answer = 0;
  }
  if (answer > 0) {
    MHR.QueryCmdCode = answer;
    MHR.IsOperatorCmdAnswer = true;
    MHR.IsAutoStateReqAnswer = answer == 61;
  } else {
    MHR.QueryCmdCode = query;
    MHR.IsAutoStateReqAnswer = autoAnswer;
  }
  return MHR.IsOperatorCmdAnswer || MHR.IsAutoStateReqAnswer;
}

bool TKrnDEVMessageHandler::ResolveZorviModuleZone(TKrnMsgHandlerRec& MHR) {
  MHR.ShleifId = -1;
  try {
    return ResolveZorviZone(MHR);
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.ResolveZorviModuleZone", e.what());
    return false;
  }
}

bool TKrnDEVMessageHandler::ResolveZorviZone(TKrnMsgHandlerRec& MHR) {
  const PKrnConfigTreeNodeRec2 z = NodeOf(MHR.OP_id);
  if (z == nullptr) return false;
  std::int32_t zoneId = -1;
  if (IsDevSubtype709or710(z->objType, z->ObjSubtype)) {
    std::int32_t param = 0;
    zoneId = Cache().GetZorviIntRadioModuleSubstitutedZone(MHR.OP_id, MHR.ShleifNum, param);
  } else if (IsDevSubtype700to722Ex(z->objType, z->ObjSubtype, false)) {
    zoneId = Cache().GetZorviModuleProjectedZone2(MHR.OP_id, MHR.ShleifNum, true);
  }
  const PKrnConfigTreeNodeRec2 zone = NodeOf(zoneId);
  if (zone == nullptr) return false;
  MHR.ShleifId = zone->id;
  MHR.ShlType = zone->objType;
  MHR.ShlSubType = zone->ObjSubtype;
  MHR.cust_id = zone->cust_id;
  return true;
}

void TKrnDEVMessageHandler::FindVekraSubDevice(TKrnMsgHandlerRec& MHR) {
  try {
    FindVekraSlave(MHR);
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.FindVekraSubDevice", e.what());
  }
}

void TKrnDEVMessageHandler::FindVekraSlave(TKrnMsgHandlerRec& MHR) {
  if (isVekraA(MHR.OPType, MHR.OPSubtype)) {
    MHR.SlaveId = -1;
    for (const std::int32_t id : Cache().Get_ChildsIdsByObjID(MHR.OP_id, true, kThr)) {
      const PKrnConfigTreeNodeRec2 child = NodeOf(id);
      if (child == nullptr || (child->ObjSubtype != 719 && child->ObjSubtype != 722)) continue;
      if ((child->ObjInfo.LayoutA.useForSKD & 1) == 0 || child->ObjInfo.LayoutA.numReader != MHR.SlaveNum) continue;
      MHR.SlaveId = child->id;
      MHR.cust_id = -1;
      return;
    }
    return;
  }
  MHR.SlaveId = IdOf(Cache().Get_FirstChildByType(MHR.OP_id, 173, -1, kThr));
}

void xMHR_2_log(TKrnMsgHandlerRec& MHR, const std::string& text, TDM_44& DM, bool queued, bool skipLoop) {
  try {
    WriteExtMHlTimedLog("       +++xMHR_2_log", false);
    std::int32_t object = -1;
    if (!skipLoop && MHR.ShleifId > 0)
      object = MHR.ShleifId;
    else if (!skipLoop && MHR.SlaveId > 0)
      object = MHR.SlaveId;
    else if (MHR.OP_id > 0)
      object = MHR.OP_id;
    else if (MHR.UT_id > 0)
      object = MHR.UT_id;
    else if (MHR.OK_id > 0)
      object = MHR.OK_id;
    std::string eventText = text;
    std::int32_t user = KrnAppObjId.load();
    if (MHR.ComDevId == std::numeric_limits<std::int32_t>::max()) {
      eventText = text.empty() ? "Кардо-Wardex" : "Кардо-Wardex: " + text;
    } else if (MHR.ComDevId > 0 || (MHR.ComDevType == 168 && MHR.ComDevSubtype == 2)) {
      user = MHR.ComDevId > 0 ? MHR.ComDevId : user;
    } else if (MHR.PC_id > 0) {
      user = MHR.PC_id;
    }
    if (MHR.cust_id > 0 &&
        (MHR.EventCode == 489 || MHR.EventCode == 497 || MHR.EventCode == 498 || MHR.EventCode == 501) &&
        MHR.PINCode != 0 && MHR.Cust_CurrentXoId <= 0) {
      eventText = Format("%.12X", std::int64_t(MHR.PINCode));
    }
    if (queued) {
      KrnQueueLogEvent(object, user, MHR.EventCode, MHR.MsgId, static_cast<std::int32_t>(MHR.EventClass),
                       MHR.cust_id, MHR.Cust_CurrentXoId, eventText, 0, 0);
    } else {
      MHR.EventId = DM.xLogEvent(object, user, MHR.EventCode, MHR.MsgId, MHR.EventClass, MHR.cust_id,
                                 MHR.Cust_CurrentXoId, eventText);
    }
    WriteExtMHlTimedLog("       ---xMHR_2_log", false);
    ++MHR.LoggedEventCount;
  } catch (const std::exception& e) {
    KrnLogError("xMHR_2_log", e.what());
  }
}

}  // namespace qardoa::krn
