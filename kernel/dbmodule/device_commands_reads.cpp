// The module's base-station connection type and its device-command hand-over: a command is
// routed through the object tree to the node that carries it (route node R) and the device
// that answers for it (X), packed into a command record and handed to the packet sender.
#include <exception>
#include <optional>
#include <span>
#include <string>

#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/interpreter/ravix_cmd_queue.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

// pending: Kernel database module: core and start-up load
std::int32_t TDM_44::xGetBSConnectionType(std::int32_t BsId) {
  NotePendingCall("xGetBSConnectionType", {BsId});
  return static_cast<std::int32_t>(PendingAnswer("xGetBSConnectionType", 0).Value);
}

namespace {

using PNode = PKrnConfigTreeNodeRec2;

bool IsCmdController(PNode N) { return N != nullptr && IsControllerSubtype(N->objType, N->ObjSubtype); }
bool IsCmdTracker(PNode N) { return N != nullptr && IsTrackerSubtype8to14(N->objType, N->ObjSubtype); }
bool IsCmdConcentrator(PNode N) { return N != nullptr && N->objType == 156 && N->ObjSubtype == 34; }
bool IsCmdConcentratorUnit(PNode N) { return N != nullptr && N->objType == 156 && N->ObjSubtype == 35; }
bool IsRadioModule(std::int32_t Type, std::int32_t Subtype) {
  return IsRadioSubtype169_13(Type, Subtype) || IsDevSubtype433(Type, Subtype);
}

// The two fixed routes: through a panel of type 157/600, and to a radio-module device.
addr_t FixedAddress(std::uint16_t First) {
  addr_t a{};
  a.size = 2;
  a.address[0] = First;
  return a;
}
bool IsPanelAddress(const addr_t& A) {
  return A.size == 2 && A.address[0] == 11 && A.address[1] == 0;
}

// The route worked out for one command.
struct TCmdRoute {
  PNode R = nullptr;  // the node whose port carries the packet
  PNode X = nullptr;  // the device that answers for the target
  PNode P = nullptr;  // the operating device (OP_id), when given
  PNode Child170 = nullptr;
  bool Radio = false;
  std::uint8_t ConMode = 0;
};

// Fills the route of a command for an operating device (OP_id above 0); false: no route.
bool RouteForOperatingDevice(TkrnObjCh& Cache, TKrnEventHandlerRec& CHR, bool SkipGPRSConCheck,
                             const std::string& Thread, TCmdRoute& Route) {
  Route.P = Cache.Get_ObjectById(CHR.OP_id, Thread);
  if (Route.P == nullptr) return false;
  CHR.cust_id = Route.P->cust_id;
  if (CHR.OPType == 157 && CHR.OPSubtype == 600) {
    Route.R = IsControllerSubtype(CHR.ComDevType, CHR.ComDevSubtype)
                  ? Cache.Get_ObjectById(CHR.ComDevId, Thread)
                  : Cache.Get_ForerunnerByType(CHR.OP_id, 164, Thread);
    if (Route.R == nullptr) return false;
    CHR.address = FixedAddress(11);
    Route.X = Route.R;
    return true;
  }
  Route.Radio = IsRadioModule(CHR.OPType, CHR.OPSubtype);
  const std::uint8_t gprsMode = Route.P->ObjInfo.LayoutA.GPRS_ConMode;
  if (Route.P->LUID > 0 && (SkipGPRSConCheck || Route.P->Socket.dt != 0) &&
      (gprsMode == 1 || gprsMode == 2))
    Route.ConMode = gprsMode;
  PNode comDev = Cache.Get_ObjectById(CHR.ComDevId, Thread);
  if (IsCmdConcentratorUnit(comDev)) comDev = Cache.Get_ObjectById(comDev->parID, Thread);
  if (IsCmdConcentrator(comDev)) {
    Route.X = comDev;
    CHR.OK_id = comDev->id;
  } else {
    Route.X = Cache.Get_ForerunnerByType(CHR.OP_id, 155, Thread);
  }
  if (Route.X == nullptr && CHR.OK_id > 0) {
    const PNode ok = Cache.Get_ObjectById(CHR.OK_id, Thread);
    if (IsCmdController(ok) || IsCmdTracker(ok) || IsCmdConcentrator(ok)) Route.X = ok;
  }
  if (Route.X == nullptr) return false;
  PNode X = Route.X;
  if (IsCmdController(X)) {
    CHR.address = addr_t{};
    if (!Cache.Get_DevChainAddress(CHR.OK_id, CHR.address, Thread)) return false;
    Route.R = X;
  } else if (IsCmdTracker(X)) {
    CHR.address = addr_t{};
    if (!Cache.Get_DevChainAddress(CHR.UT_id, CHR.address, Thread)) return false;
    Route.R = X;
  } else if (IsCmdConcentrator(X)) {
    if (CHR.address.size <= 1) {
      CHR.address = addr_t{};
      if (!Cache.Get_DevChainAddress(X->id, CHR.address, Thread)) return false;
    }
    Route.R = X;
  } else {
    CHR.OK_id = X->id;
    CHR.address = addr_t{};
    if (!Cache.Get_DevChainAddress(CHR.OK_id, CHR.address, Thread)) return false;
    Route.R = Cache.Get_ForerunnerByType(CHR.OK_id, 164, Thread);
  }
  return Route.R != nullptr;
}

// Fills the route of a command addressed by OK_id alone; false: no route.
bool RouteForDevice(TkrnObjCh& Cache, TKrnEventHandlerRec& CHR, const std::string& Thread,
                    TCmdRoute& Route) {
  if (CHR.OK_id <= 0) return false;
  const PNode X = Cache.Get_ObjectById(CHR.OK_id, Thread);
  if (X == nullptr) return false;
  Route.X = X;
  CHR.address = addr_t{};
  if (IsCmdController(X)) {
    if (!Cache.Get_DevChainAddress(CHR.OK_id, CHR.address, Thread)) return false;
    Route.R = X;
  } else if (IsCmdTracker(X)) {
    if (CHR.UT_id > 0 && CHR.UTType == 168 && CHR.UTSubtype == 2) {
      if (!Cache.Get_DevChainAddress(CHR.UT_id, CHR.address, Thread)) return false;
      if (!Cache.Get_DevChainAddress(CHR.OK_id, CHR.address, Thread)) return false;
    }
    Route.R = X;
  } else if (IsCmdConcentrator(X)) {
    if (!Cache.Get_DevChainAddress(X->id, CHR.address, Thread)) return false;
    Route.R = X;
  } else {
    Route.Child170 = Cache.Get_FirstChildByType(CHR.OK_id, 170, -1, Thread);
    if (!Cache.Get_DevChainAddress(CHR.OK_id, CHR.address, Thread)) return false;
    Route.R = Cache.Get_ForerunnerByType(CHR.OK_id, 164, Thread);
  }
  return Route.R != nullptr;
}

void TakeTimingFrom(TKrnCmdQueueHandlerRec& Rec, PNode N) {
  Rec.NMTIK = N->ObjInfo.LayoutA.NMTIK;
  Rec.NMTWS = N->ObjInfo.LayoutA.NMTWS;
  Rec.MaxTryCnt = N->ObjInfo.TACTIC;
  Rec.tries = 0;
}

// The target and the route kind by the kind of the route node.
void SetCmdTarget(TkrnObjCh& Cache, const TKrnEventHandlerRec& CHR, const TCmdRoute& Route,
                  const std::string& Thread, TKrnCmdQueueHandlerRec& Rec) {
  const PNode R = Route.R;
  if (IsCmdTracker(R)) {
    switch (R->ObjSubtype) {
      case 8: {
        const PNode unit = CHR.UT_id > 0 ? Cache.Get_ObjectById(CHR.UT_id, Thread) : nullptr;
        if (unit == nullptr) {
          Rec.OK_id = CHR.OK_id;
          return;
        }
        Rec.OK_id = CHR.UT_id;
        TakeTimingFrom(Rec, unit);
        Rec.mType = -1;
        return;
      }
      case 9:
      case 10:
      case 14:
        Rec.OK_id = CHR.OK_id;
        TakeTimingFrom(Rec, R);
        if (R->ObjSubtype != 9) Rec.mType = -3;
        return;
      default:  // 12 and 13 keep OK_id 0
        return;
    }
  }
  if (IsCmdConcentrator(R)) {
    Rec.OK_id = CHR.OP_id > 0 ? CHR.OP_id : CHR.OK_id;
    TakeTimingFrom(Rec, R);
    Rec.mType = -4;
    Rec.QardoType = R->ObjInfo.QardoType;
    Rec.Use_X_Cmd = R->ObjInfo.Use_X_Cmd;
    return;
  }
  Rec.OK_id = CHR.OK_id;
}

// The command bytes and the card numbers; the record goes to the sender, which owns it from
// then on. False when the sender refused it (the record is freed here).
bool HandOverCmd(TKrnCmdPtr Rec, std::int32_t CmdSize, std::span<const std::uint8_t> Bytes) {
  Rec->LastTryDT = Now();
  Rec->STATUS = 2;
  SetKrnCmdBytes(*Rec, Bytes.data(), CmdSize);
  if (!KrnQueueRavixPacket2(Rec.get())) return false;
  Rec.release();
  return true;
}

bool BadCmdSize(const std::string& Place, std::int32_t CmdSize, std::size_t Given) {
  if (CmdSize >= 0 && static_cast<std::size_t>(CmdSize) <= Given) return false;
  KrnLogError(Place, "Неверный размер команды: " + std::to_string(CmdSize) + " (передано байт: " +
                         std::to_string(Given) + ")");
  return true;
}

}  // namespace

bool TDM_44::xEnqueueRavixCmd(TKrnEventHandlerRec& CHR, std::int32_t CmdSize,
                              std::span<const std::uint8_t> buf, bool SkipGPRSConCheck) {
  const std::string place = ThreadPlace("xEnqueueRavixCmd");
  try {
    if (BadCmdSize(place, CmdSize, buf.size())) return false;
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return false;
    TCmdRoute route;
    const bool routed = CHR.OP_id > 0
                            ? RouteForOperatingDevice(*cache, CHR, SkipGPRSConCheck, thrname, route)
                            : RouteForDevice(*cache, CHR, thrname, route);
    if (!routed) return false;
    if (route.Radio) {
      CHR.address = FixedAddress(27);
      route.ConMode = 2;
    }
    TKrnCmdPtr rec = MakeKrnCmd();
    rec->BSS_id = route.R->id;
    rec->ravix_port = route.R->ObjInfo.ravixport;
    rec->address = CHR.address;
    rec->ConMode = route.ConMode;
    rec->SetCmdInfo(CHR.fCmdInfo.Get());
    TakeTimingFrom(*rec, route.X);
    SetCmdTarget(*cache, CHR, route, thrname, *rec);
    if (IsCmdController(route.X))
      rec->QardoType = route.X->ObjInfo.QardoType;
    else if (route.Child170 != nullptr)
      rec->QardoType = route.Child170->ObjSubtype;
    rec->Use_X_Cmd = !IsPanelAddress(rec->address) && route.X->ObjInfo.Use_X_Cmd;
    if (CHR.MKR_MasterId > 0 && CHR.MKR_SlaveId > 0) rec->Use_X_Cmd = true;
    rec->OP_id = CHR.OP_id;
    const std::string pass = CHR.fpass.Get();
    if (CHR.OP_id <= 0 && CHR.cust_id > 0 && !pass.empty()) {
      rec->AuxCustId = CHR.cust_id;
      rec->SetAuxTextInfo(pass);
      CHR.cust_id = -1;
    }
    if (CHR.cust_id > 0)
      rec->custID = CHR.cust_id;
    else if (CHR.OP_id > 0)
      rec->custID = route.P->cust_id;
    rec->CmdId = CHR.CmdId;
    rec->cmdCode = CHR.cmdCode;
    rec->RelNumber = CHR.RelNum;
    rec->CmdMask = CHR.Mask;
    std::int32_t zoneNum = -1;
    rec->custNum = xGetCardNumByCardId(*this, rec->custID, zoneNum);
    rec->CUSTZONENUM = zoneNum;
    return HandOverCmd(std::move(rec), CmdSize, buf);
  } catch (const std::exception& E) {
    KrnLogError(place, E.what());
    return false;
  }
}

bool TDM_44::xEnqueueRavixCmdForOK(std::int32_t DevId, std::int32_t CmdSize,
                                   std::span<const std::uint8_t> buf) {
  const std::string place = ThreadPlace("xEnqueueRavixCmdForOK");
  try {
    if (BadCmdSize(place, CmdSize, buf.size())) return false;
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return false;
    const PNode D = cache->Get_ObjectById(DevId, thrname);
    if (D == nullptr) return false;
    const bool carrier = IsCmdController(D) || IsCmdTracker(D) || IsCmdConcentrator(D);
    if (!carrier && D->objType != 155) return false;
    addr_t address{};
    if (!cache->Get_DevChainAddress(DevId, address, thrname)) return false;
    const PNode R = carrier ? D : cache->Get_ForerunnerByType(DevId, 164, thrname);
    if (R == nullptr) return false;
    TKrnCmdPtr rec = MakeKrnCmd();
    const PNode child = cache->Get_FirstChild(DevId, thrname);
    rec->QardoType = child != nullptr ? child->ObjSubtype : D->ObjInfo.QardoType;
    rec->BSS_id = R->id;
    rec->ravix_port = R->ObjInfo.ravixport;
    rec->address = address;
    rec->OK_id = DevId;
    rec->OP_id = -1;
    rec->Use_X_Cmd = !IsPanelAddress(address) && (D->ObjInfo.Use_X_Cmd || CmdSize != 6);
    return HandOverCmd(std::move(rec), CmdSize, buf);
  } catch (const std::exception& E) {
    KrnLogError(place, E.what());
    return false;
  }
}

}  // namespace qardoa::krn
