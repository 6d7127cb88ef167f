#include "kernel/intake/state_updates.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/device_intake_flags.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn {
namespace {

constexpr const char* kStateUpdaterName = "TKrnThrStateUpdater";
// A binary broadcast to the clients that take state packets.
constexpr std::int32_t kBroadcastAppCode = -1;
constexpr std::uint64_t kBroadcastLink = 0;
constexpr std::int32_t kBroadcastMode = 3;

void PushStatePacketToSender(std::int32_t acCode, std::uint64_t Link, std::int32_t Mode, std::int32_t DataSize,
                        std::int16_t CrrCode, const void* Data) {
  if (const std::shared_ptr<TKrnCorraSender> sender = KrnCorraSender())
    sender->PushBinData(acCode, Link, Mode, DataSize, CrrCode, Data);
}

bool StateUpdatesAccepted() { return KrnRunning.load() && !KrnStopping.load(); }

// The kernel's thread, made by the first request of a running kernel and ended by the
// stop; a kernel that starts again makes a new one. Pushes hold the slot's lock, so the
// stop never frees the thread under a producer.
struct TStateUpdaterSlot {
  std::mutex Lock;
  TThreadPtr<TKrnThrStateUpdater> Updater;
};

TStateUpdaterSlot& StateUpdaterSlot() {
  static TStateUpdaterSlot slot;
  return slot;
}

bool PushToStateUpdater(const TUpdateQueueRec& Req) {
  TStateUpdaterSlot& slot = StateUpdaterSlot();
  const std::lock_guard lock(slot.Lock);
  if (!slot.Updater) {
    if (!StateUpdatesAccepted()) return false;
    slot.Updater = TThread::Create<TKrnThrStateUpdater>(nullptr);
  }
  return slot.Updater->PushMSG1(Req.CustId, Req.ObjId, Req.OP_Id, Req.ShlId, Req.XoId, Req.Tag_);
}

}  // namespace

TKrnThrStateUpdater::TKrnThrStateUpdater(void* AOwner, TStatePacketSend Send)
    : TGlobalThreadNotBD(AOwner, kStateUpdaterName),
      fSend(Send ? std::move(Send) : TStatePacketSend(&PushStatePacketToSender)),
      fStates([this](std::span<const std::uint8_t> P) { SendStatePacket(crrUpdateStatesPacket, P.data(), P.size()); },
              "TKrnThrStateUpdater.Execute") {
  SetEnableExecWoDBConnect(true);
  fCardIndex.reserve(kStatePacketEntries);
  fObjIndex.reserve(kStatePacketEntries);
  fStatusIndex.reserve(kStatePacketEntries);
}

TKrnThrStateUpdater::~TKrnThrStateUpdater() {
  void* item = nullptr;
  while (GetGTMsgFromBuffer(item)) delete static_cast<TUpdateQueueRec*>(item);
}

bool TKrnThrStateUpdater::PushMSG1(std::int32_t CustId, std::int32_t ObjId, std::int32_t OP_Id, std::int32_t ShlId,
                                   std::int32_t XoId, std::int32_t Tag_) {
  try {
    if (StateUpdatesAccepted()) {
      auto req = std::make_unique<TUpdateQueueRec>(TUpdateQueueRec{CustId, ObjId, OP_Id, ShlId, XoId, Tag_});
      void* item = req.get();
      if (PutGTMsgOntoBuffer(item)) {
        req.release();
        return true;
      }
    }
  } catch (const std::exception&) {
    // Refused like a full ring: callers go on without the update.
  }
  fRefused.fetch_add(1);
  return false;
}

std::string TKrnThrStateUpdater::LivenessNote() const {
  const std::int64_t refused = fRefused.load();
  return refused > 0 ? "(отклонено запросов: " + std::to_string(refused) + ")" : std::string();
}

void TKrnThrStateUpdater::StartTimes() { fLastCollection = KrnNow(); }

std::int64_t TKrnThrStateUpdater::MsUntilCollection() const {
  const std::int64_t passed = MilliSecondsBetween(fLastCollection, KrnNow());
  // A clock set back makes the collection due at once rather than hours later.
  if (passed < 0) return 0;
  return kCollectEveryMs - passed;
}

void TKrnThrStateUpdater::SendStatePacket(std::int16_t Code, const void* Data, std::size_t Size) {
  if (fSend) fSend(kBroadcastAppCode, kBroadcastLink, kBroadcastMode, static_cast<std::int32_t>(Size), Code, Data);
}

std::pair<std::size_t, bool> TKrnThrStateUpdater::Find(const std::vector<TCardKey>& List, const TCardKey& Key) {
  const auto less = [](const TCardKey& A, const TCardKey& B) {
    return std::tie(A.Id, A.OP_Id, A.ShlId) < std::tie(B.Id, B.OP_Id, B.ShlId);
  };
  const auto at = std::lower_bound(List.begin(), List.end(), Key, less);
  const bool found = at != List.end() && !less(Key, *at);
  return {static_cast<std::size_t>(at - List.begin()), found};
}

std::pair<std::size_t, bool> TKrnThrStateUpdater::Find(const std::vector<TObjKey>& List, std::int32_t Id) {
  const auto at = std::lower_bound(List.begin(), List.end(), Id,
                                   [](const TObjKey& A, std::int32_t B) { return A.Id < B; });
  return {static_cast<std::size_t>(at - List.begin()), at != List.end() && at->Id == Id};
}

void TKrnThrStateUpdater::TakeStatusRequest(const TUpdateQueueRec& Req) {
  TkrnObjCh* cache = kc.load();
  if (Req.ObjId <= 0 || cache == nullptr) return;
  const auto [pos, found] = Find(fStatusIndex, Req.ObjId);
  TUpdateObjParamsRec entry{};
  if (!cache->Get_ObjectStatus(Req.ObjId, entry)) return;
  entry.ObjId = Req.ObjId;
  if (found) {
    fStatus.Put(static_cast<std::size_t>(fStatusIndex[pos].Idx), entry);
    return;
  }
  const auto idx = static_cast<std::int32_t>(fStatus.Count());
  if (!fStatus.Put(fStatus.Count(), entry)) return;
  fStatusIndex.insert(fStatusIndex.begin() + static_cast<std::ptrdiff_t>(pos), TObjKey{Req.ObjId, idx});
}

void TKrnThrStateUpdater::TakeCardRequest(const TUpdateQueueRec& Req) {
  SetExecPosition(5);
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) return;
  const TCardKey key{Req.CustId, Req.OP_Id, Req.ShlId, 0};
  const auto [pos, found] = Find(fCardIndex, key);
  TCustStateUpdateRec1 entry = found ? fStates.RecordAt(static_cast<std::size_t>(fCardIndex[pos].Idx))
                                     : TCustStateUpdateRec1{};
  SetExecPosition(6);
  if (!custs->Get_CustStatesEx2(Req.CustId, entry)) return;
  entry.OPid = Req.OP_Id;
  entry.ShlfId = Req.ShlId;
  if (Req.XoId > 0)
    entry.XOid = Req.XoId;
  else if (!found || entry.XOid <= 0)
    entry.XOid = -1;
  if (Req.Tag_ != 0) entry.TAG = static_cast<std::int16_t>(Req.Tag_ & 0xFFFF);
  if (found) {
    fStates.SetRecordAt(static_cast<std::size_t>(fCardIndex[pos].Idx), entry);
    return;
  }
  const auto idx = static_cast<std::int32_t>(fStates.RecordCount());
  fCardIndex.insert(fCardIndex.begin() + static_cast<std::ptrdiff_t>(pos), TCardKey{key.Id, key.OP_Id, key.ShlId, idx});
  fStates.AddRecord(entry);
}

void TKrnThrStateUpdater::TakeObjectRequest(const TUpdateQueueRec& Req) {
  SetExecPosition(10);
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  const auto [pos, found] = Find(fObjIndex, Req.ObjId);
  TObjStateUpdateRec1 entry{};
  SetExecPosition(11);
  if (!cache->Get_ObjectStates2(Req.ObjId, entry)) return;
  if (found) {
    fStates.SetRemovedAt(static_cast<std::size_t>(fObjIndex[pos].Idx), entry);
    return;
  }
  const auto idx = static_cast<std::int32_t>(fStates.RemovedCount());
  fObjIndex.insert(fObjIndex.begin() + static_cast<std::ptrdiff_t>(pos), TObjKey{Req.ObjId, idx});
  fStates.AddRemoved(entry);
}

bool TKrnThrStateUpdater::AnyListFull() const {
  return fCardIndex.size() >= kStatePacketEntries || fObjIndex.size() >= kStatePacketEntries ||
         fStatusIndex.size() >= kStatePacketEntries;
}

// A list that reaches 512 entries ends the collection; the states packet then goes at once
// with what was gathered, and the requests left wait for the next collection.
void TKrnThrStateUpdater::Collect() {
  SetExecPosition(2);
  fStates.Discard();
  fStatus.Clear();
  fLastCollection = KrnNow();
  fCardIndex.clear();
  fObjIndex.clear();
  fStatusIndex.clear();
  SetExecPosition(3);
  void* item = nullptr;
  while (!AnyListFull() && StateUpdatesAccepted() && GetGTMsgFromBuffer(item)) {
    SetExecPosition(4);
    const std::unique_ptr<TUpdateQueueRec> req(static_cast<TUpdateQueueRec*>(item));
    item = nullptr;
    if (req->Tag_ == 1)
      TakeStatusRequest(*req);
    else if (req->CustId > 0)
      TakeCardRequest(*req);
    else if (req->ObjId > 0)
      TakeObjectRequest(*req);
  }
  SetExecPosition(20);
  if (fStatus.Count() > 0) {
    const std::span<const std::uint8_t> bytes = fStatus.Bytes();
    SendStatePacket(crrUpdateDeviceStateInfoPacket, bytes.data(), bytes.size());
  }
  SetExecPosition(21);
  fStates.Finalize();
  SetExecPosition(25);
  if (AnyListFull()) fLastCollection = IncMilliSecond(KrnNow(), -kFullListHeadStartMs);
}

void TKrnThrStateUpdater::Execute() {
  IniTKrnCorraSender(nullptr);
  StartTimes();
  fLongDelay.store(kLongDelayMs);
  fShortDelay.store(kShortDelayMs);
  while (!Terminated()) {
    SetExecPosition(0);
    if (ExitFromOurThread()) break;
    try {
      SetExecPosition(1);
      if (MsUntilCollection() > 0) {
        do DoSleep(false, 100);
        while (MsUntilCollection() > 0 && KrnRunning.load() && !Terminated());
        continue;
      }
      Collect();
    } catch (const std::exception& E) {
      KrnLogError("TKrnThrStateUpdater.Execute", E.what());
    }
    DoSleep(!DevQueueOverloaded.load(), 0);
  }
}

bool PushCustStateUpdate(std::int32_t CustId, std::int32_t OP_Id, std::int32_t ShlId, std::int32_t XoId,
                         std::int32_t Tag_) {
  return PushToStateUpdater({CustId, -1, OP_Id == 0 ? -1 : OP_Id, ShlId == 0 ? -1 : ShlId, XoId, Tag_});
}

bool PushObjStateUpdate(std::int32_t ObjId, std::int32_t Tag_) { return PushToStateUpdater({-1, ObjId, -1, -1, -1, Tag_}); }

bool VisitKrnStateUpdater(const std::function<void(TKrnThrStateUpdater&)>& Visit) {
  TStateUpdaterSlot& slot = StateUpdaterSlot();
  const std::lock_guard lock(slot.Lock);
  if (!slot.Updater) return false;
  Visit(*slot.Updater);
  return true;
}

TThreadPtr<TKrnThrStateUpdater> SetKrnStateUpdater(TThreadPtr<TKrnThrStateUpdater> Updater) {
  TStateUpdaterSlot& slot = StateUpdaterSlot();
  const std::lock_guard lock(slot.Lock);
  std::swap(slot.Updater, Updater);
  return Updater;
}

void DoneKrnStateUpdater() {
  TThreadPtr<TKrnThrStateUpdater> updater = SetKrnStateUpdater(nullptr);
  if (updater) updater->SetQueueingEnabled(false);
}

}  // namespace qardoa::krn
