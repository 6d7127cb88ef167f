#include "kernel/transport/update_handler.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>

#include "kernel/globals/dated_logs.h"
#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/hardware_shutdown.h"
#include "kernel/hardware/hardware_start.h"
#include "kernel/hardware/link_startup.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/links/outside_links.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/change_dispatch.h"

namespace qardoa::krn {

std::atomic<TKrnUpdateHandler*> KrnUpdateHandler{nullptr};

namespace {

constexpr std::int32_t kReinitEventCode = 637;
constexpr std::int32_t kReinitEventClass = 0x41000;
constexpr std::int32_t kReinitPosition = 0x1000000;
constexpr std::int32_t kAfterChangePosition = 0x5555;
constexpr std::int64_t kLossLogSpacingMs = 60000;

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct TApplierSlot {
  std::mutex Lock;
  TThreadPtr<TKrnUpdateHandler> Applier;
};

TApplierSlot& ApplierSlot() {
  static TApplierSlot slot;
  return slot;
}

}  // namespace

TKrnUpdateHandler::TKrnUpdateHandler(const TDM_44& maindb, void* AOwner, TModuleFactory Factory)
    : TGlobalThread(maindb, AOwner, "TKrnUpdateHandler", std::move(Factory)) {}

TKrnUpdateHandler::~TKrnUpdateHandler() {
  try {
    void* item = nullptr;
    while (GetGTMsgFromBuffer(item)) delete static_cast<TUpdateInfoRec3*>(item);
  } catch (const std::exception& E) {
    KrnLogError("TKrnUpdateHandler.Destroy", E.what());
  }
}

void TKrnUpdateHandler::TerminatedSet() {
  TGlobalThread::TerminatedSet();
  std::lock_guard lock(fWakeLock);
  fWake.notify_all();
}

bool TKrnUpdateHandler::PushMSG(std::int32_t objCode, std::int32_t actCode, const std::string& as1,
                                std::uint64_t link, std::int32_t mode) {
  try {
    auto rec = std::make_unique<TUpdateInfoRec3>();
    rec->objCode = objCode;
    rec->actCode = actCode;
    rec->mode = mode;
    rec->XML_len = static_cast<std::int32_t>(as1.size());
    rec->XML_descr = as1;
    rec->link = link;
    void* item = rec.get();
    if (!PutGTMsgOntoBuffer(item)) {
      CountLoss();
      return false;
    }
    rec.release();
    std::lock_guard lock(fWakeLock);
    fWake.notify_one();
    return true;
  } catch (const std::exception& E) {
    KrnLogError("TKrnUpdateHandler.PushMSG", E.what());
    return false;
  }
}

// A lost change leaves caches stale until the next change of the same rows: say so, at most
// once a minute, with the count since the last line.
void TKrnUpdateHandler::CountLoss() {
  fLost.fetch_add(1);
  fLostTotal.fetch_add(1);
  const std::int64_t now = SteadyMs();
  std::int64_t last = fLastLossLog.load();
  if (last != 0 && now - last < kLossLogSpacingMs) return;
  if (!fLastLossLog.compare_exchange_strong(last, now)) return;
  KrnLogError("TKrnUpdateHandler.PushMSG",
              "Очередь изменений переполнена, изменения потеряны: " + std::to_string(fLost.exchange(0)));
}

namespace {

template <class TA>
bool SameLink(const TA& A, const TKrnConfigTreeNodeRec2& B) {
  return A.ObjInfo.IPaddress == B.ObjInfo.IPaddress && A.ObjInfo.port == B.ObjInfo.port && A.isActive == B.isActive;
}

template <class TA>
bool SameApn(const TA& A, const TKrnConfigTreeNodeRec2& B) {
  const TKrnGprsConnParams& a = A.ObjInfo.GPSSettings.GPRSConnParams;
  const TKrnGprsConnParams& b = B.ObjInfo.GPSSettings.GPRSConnParams;
  return a.GetAPN_UserLogin() == b.GetAPN_UserLogin() && a.GetAPN_UserPassw() == b.GetAPN_UserPassw();
}

// True when the fields that matter for the device's kind differ.
bool HardwareFieldsChanged(TKrnObjNode& Cur, const TKrnConfigTreeNodeRec2& Old) {
  const std::int32_t type = Cur.objType;
  const std::int32_t sub = Cur.ObjSubtype;
  const bool sameActive = Cur.isActive == Old.isActive;
  const bool sameParent = Cur.parID == Old.parID;
  const bool sameIp = Cur.ObjInfo.IPaddress == Old.ObjInfo.IPaddress;
  if ((type == 157 && (sub == 356 || sub == 357)) ||
      (type == 159 && (sub == 7 || (sub >= 8 && sub <= 10) || (sub >= 12 && sub <= 14) || sub == 16)))
    return !SameLink(Cur, Old) || !sameParent || Cur.ObjInfo.BsConnectType != Old.ObjInfo.BsConnectType;
  if (type == 156 && sub == 34)
    return !SameLink(Cur, Old) ||
           std::memcmp(Cur.ObjInfo.LayoutB.CrParams.data(), Old.ObjInfo.LayoutB.CrParams.data(), 8) != 0;
  if (type == 152) return !sameIp || !sameActive || !sameParent;
  if (type == 154 || type == 160) return !sameActive || !sameParent;
  if (type == 172) return !sameActive || Cur.LA != Old.LA || !sameParent;
  if ((type == 164 || type == 176) && sub == 4)
    return !sameActive || Cur.ObjInfo.GPSSettings.GetFIOOwner() != Old.ObjInfo.GPSSettings.GetFIOOwner() ||
           !SameApn(Cur, Old);
  if (type == 164 || type == 176)
    return !SameLink(Cur, Old) || !SameApn(Cur, Old) || !sameParent ||
           Cur.ObjInfo.GPSSettings.WorkMode != Old.ObjInfo.GPSSettings.WorkMode;
  // A Trelx module newly fitted counts; one taken away does not.
  if (type == 177 && sub == 4)
    return !SameLink(Cur, Old) || (Cur.ObjInfo.TrelxUse != Old.ObjInfo.TrelxUse && Cur.ObjInfo.TrelxUse);
  if (type == 184 && sub == 1) return !SameLink(Cur, Old) || Cur.ObjInfo.GetRemotePort() != Old.ObjInfo.GetRemotePort();
  if (type == 184 && sub == 101)
    return !sameActive || Cur.ObjInfo.GPSSettings.GetFIOOwner() != Old.ObjInfo.GPSSettings.GetFIOOwner();
  if (type == 157) {
    // A tactic newly given to the device marks it for its first arming check.
    const bool tacticSet = (Cur.ObjInfo.TACTIC & 0xFFFF) != 0 && (Old.ObjInfo.TACTIC & 0xFFFF) == 0;
    std::int16_t& flags = Cur.ObjInfo.LayoutA.SomeFlags;
    flags = static_cast<std::int16_t>(tacticSet ? (flags | 0x10) : (flags & ~0x10));
  }
  return false;
}

}  // namespace

bool TKrnUpdateHandler::CanUpdateHWById(std::int32_t Id, const TKrnConfigTreeNodeRec2& NewNode) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  const PKrnConfigTreeNodeRec2 current = cache->Get_ObjectById(Id, NameThr());
  if (current == nullptr) return false;
  if (HardwareFieldsChanged(*current, NewNode)) return true;
  const PKrnConfigTreeNodeRec2 branch = cache->Get_ForerunnerByType(Id, 172, NameThr());
  return branch != nullptr && branch->ObjSubtype == 9;
}

void TKrnUpdateHandler::UpdateLog(const std::string& Text, std::int32_t Id) {
  try {
    if (!LogBinds.load() || Id == -1) return;
    std::string line = "-----> " + Text;
    TKrnConfigTreeNodeRec2 node{};
    TkrnObjCh* cache = kc.load();
    if (cache != nullptr && cache->Get_ObjectById2(Id, &node, NameThr()))
      line += " : (" + std::to_string(node.id) + "--" + std::to_string(node.parID) + ")";
    WriteToNamedLog("bindlog", line, true, 0);
  } catch (const std::exception& E) {
    KrnLogError("TKrnUpdateHandler.UpdateLog", E.what());
  }
}

void TKrnUpdateHandler::ApplyOne(TUpdateInfoRec3& Rec) {
  const std::string text = Rec.XML_len < 1 ? std::string() : Rec.XML_descr;
  SetExecPosition(static_cast<std::int32_t>(static_cast<std::uint32_t>(Rec.actCode) * 65536u +
                                            static_cast<std::uint32_t>(Rec.objCode)));
  std::int32_t r = 0;
  {
    auto module = LockModule();
    r = DoUpdateQardoObject(*this, Rec.objCode, Rec.actCode, text, Rec.link, Rec.mode);
  }
  if (r > 0 && !KrnReinitBusy.load()) Reinit(r);
  SetExecPosition(kAfterChangePosition);
}

void TKrnUpdateHandler::Reinit(std::int32_t Id) {
  SetExecPosition(ExecPosition() | kReinitPosition);
  KrnReinitFromId.store(Id);
  KrnReinitBusy.store(true);
  struct TDone {
    ~TDone() {
      KrnReinitFromId.store(-1);
      KrnReinitBusy.store(false);
    }
  } done;
  KrnQueueLogEvent(Id, KrnAppObjId.load(), kReinitEventCode, -1, kReinitEventClass, -1, -1, "Переинициализация", 0,
                   0);
  TkrnObjCh* cache = kc.load();
  TKrnConfigTreeNodeRec2 node{};
  if (cache == nullptr || !cache->Get_ObjectById2(Id, &node, NameThr())) {
    KrnLogInfo("Вызвана переинициализация оборудования начиная с ID:" + std::to_string(Id) +
               " - неизвестное устройство!");
    return;
  }
  KrnLogInfo("Переинит железа начиная с ID:" + std::to_string(Id) + "-" + node.GetLABEL_());
  auto module = LockModule();
  TDM_44* dm = Module();
  const std::int32_t type = node.objType;
  const std::int32_t subtype = node.ObjSubtype;
  if (type == 176 && subtype == 2) {
    ConnStartTcpProxy(cache->Get_ObjectById(Id, NameThr()));
  } else if (type == 184 && subtype == 1) {
    // A web-service device of this kind is brought up by its own link.
  } else if (type == 184 && subtype == 101) {
    Init_i_Wardex(Id, dm, false);
  } else if (type == 176 && subtype == 4) {
    Init_i_SMP(Id, dm);
  } else if (type == 176 && subtype == 3) {
    EGTS_ServerStart(Id, dm);
  } else if (type == 159 && subtype == 16) {
    Init_i_Morvik(Id, dm);
  } else if (type == 177 && subtype == 4) {
    Init_i_DominationV2(Id, dm);
  } else {
    if (type == 156 && subtype == 34) {
      const std::int32_t n = cache->UpdateConServOnOff(Id, (node.isActive & 1) != 0, dm != nullptr ? dm->fOwnerThreadName : NameThr());
      KrnLogInfo("Количество устройств с обновленным списком каналов - " + std::to_string(n));
    }
    KillDeviceBranch(Id, dm);
    InitDeviceBranch(Id, dm);
  }
}

void TKrnUpdateHandler::WaitStep() {
  std::unique_lock lock(fWakeLock);
  fWake.wait_for(lock, std::chrono::milliseconds(std::max(1, fLongDelay.load())),
                 [this] { return Terminated() || GetGTMsgBufferCount() > 0; });
}

void TKrnUpdateHandler::Execute() {
  fLongDelay.store(500);
  fShortDelay.store(50);
  SetExecPosition(0);
  while (!Terminated()) {
    try {
      SetExecPosition(1);
      void* item = nullptr;
      while (GetGTMsgFromBuffer(item)) {
        std::unique_ptr<TUpdateInfoRec3> rec(static_cast<TUpdateInfoRec3*>(item));
        item = nullptr;
        SetExecPosition(2);
        if (ExitFromOurThread()) return;
        ApplyOne(*rec);
      }
      if (ExitFromOurThread()) return;
      const std::int32_t steps = 2 * LoopTimeout.load();
      for (std::int32_t i = 0; i < steps; ++i) {
        if (ExitFromOurThread()) return;
        if (GetGTMsgBufferCount() > 0) break;
        WaitStep();
      }
      DoSleep(false, 1);
      UpdateConnection();
    } catch (const std::exception& E) {
      KrnLogError("TKrnUpdateHandler.Execute(ExecPosition=" + std::to_string(ExecPosition()) + ")", E.what());
    }
  }
}

void InitKrnUpdateHandler(const TDM_44& maindb, void* AOwner, std::int32_t LoopTimeout, bool LogBinds,
                          TGlobalThread::TModuleFactory Factory) {
  try {
    std::lock_guard lock(ApplierSlot().Lock);
    if (ApplierSlot().Applier) return;
    ApplierSlot().Applier = TThread::Create<TKrnUpdateHandler>(maindb, AOwner, std::move(Factory));
    ApplierSlot().Applier->LoopTimeout.store(LoopTimeout);
    ApplierSlot().Applier->LogBinds.store(LogBinds);
    KrnUpdateHandler.store(ApplierSlot().Applier.get());
  } catch (const std::exception& E) {
    KrnLogError("InitKrnUpdateHandler", E.what());
  }
}

void DoneKrnUpdateHandler() {
  TThreadPtr<TKrnUpdateHandler> applier;
  {
    std::lock_guard lock(ApplierSlot().Lock);
    KrnUpdateHandler.store(nullptr);
    applier = std::move(ApplierSlot().Applier);
  }
}

}  // namespace qardoa::krn
