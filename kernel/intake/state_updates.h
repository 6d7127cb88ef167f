// The state-update thread TKrnThrStateUpdater: every thread of the kernel reports card and
// device state changes to it as small requests; at most every 2 seconds it merges them,
// reads the current states from the caches and broadcasts them to the clients as the
// states packet (1354) and the device status packet (2378).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/core/thread_without_database.h"
#include "kernel/intake/state_update_packets.h"

namespace qardoa::krn {

// One request: a card (ObjId -1) or a device (CustId -1); Tag_ 1 asks for the device's
// status word.
struct TUpdateQueueRec {
  std::int32_t CustId = -1;
  std::int32_t ObjId = -1;
  std::int32_t OP_Id = -1;
  std::int32_t ShlId = -1;
  std::int32_t XoId = -1;
  std::int32_t Tag_ = 0;
};
static_assert(sizeof(TUpdateQueueRec) == 24);

// Queues a state update of the card; a device or loop of 0 goes on as -1. False when the
// request was refused (kernel not running, ring closed or full); nothing is logged.
bool PushCustStateUpdate(std::int32_t CustId, std::int32_t OP_Id, std::int32_t ShlId,
                         std::int32_t XoId, std::int32_t Tag_);
// Queues a state update of the device: Tag_ 1 for its status word, 0 for its state.
bool PushObjStateUpdate(std::int32_t ObjId, std::int32_t Tag_);

// The send of a finished packet: TKrnCorraSender.PushBinData unless a test records it.
using TStatePacketSend = std::function<void(std::int32_t acCode, std::uint64_t Link, std::int32_t Mode,
                                            std::int32_t DataSize, std::int16_t CrrCode, const void* Data)>;

class TKrnThrStateUpdater : public TGlobalThreadNotBD {
 public:
  static constexpr std::int32_t kCollectEveryMs = 2000;
  // A collection that filled a list starts the next one this much sooner.
  static constexpr std::int32_t kFullListHeadStartMs = 1900;
  static constexpr std::int32_t kLongDelayMs = 200;
  static constexpr std::int32_t kShortDelayMs = 5;

  // Send empty: the kernel's client sender.
  explicit TKrnThrStateUpdater(void* AOwner, TStatePacketSend Send = {});
  ~TKrnThrStateUpdater() override;

  // Any thread: false, and nothing queued, when the kernel is not running or the ring
  // refuses the request.
  bool PushMSG1(std::int32_t CustId, std::int32_t ObjId, std::int32_t OP_Id, std::int32_t ShlId,
                std::int32_t XoId, std::int32_t Tag_);

  // The owning thread: the last collection time is now.
  void StartTimes();
  // Milliseconds until the next collection is due; 0 or less when due now.
  std::int64_t MsUntilCollection() const;
  // One collection: takes the queued requests, merges them and sends the packets.
  void Collect();

  // Requests refused since the thread was made.
  std::int64_t RefusedCount() const noexcept { return fRefused.load(); }
  std::string LivenessNote() const override;

 protected:
  void Execute() override;

 private:
  // Each false when the request left no entry.
  void TakeStatusRequest(const TUpdateQueueRec& Req);
  void TakeCardRequest(const TUpdateQueueRec& Req);
  void TakeObjectRequest(const TUpdateQueueRec& Req);
  bool AnyListFull() const;
  void SendStatePacket(std::int16_t Code, const void* Data, std::size_t Size);

  struct TCardKey {
    std::int32_t Id, OP_Id, ShlId, Idx;
  };
  struct TObjKey {
    std::int32_t Id, Idx;
  };
  // The index position of the key, and whether it is there.
  static std::pair<std::size_t, bool> Find(const std::vector<TCardKey>& List, const TCardKey& Key);
  static std::pair<std::size_t, bool> Find(const std::vector<TObjKey>& List, std::int32_t Id);

  TStatePacketSend fSend;
  TUpdateStatePacketBuilder fStates;
  TUpdateStatusPacketWriter fStatus;
  std::vector<TCardKey> fCardIndex;
  std::vector<TObjKey> fObjIndex;
  std::vector<TObjKey> fStatusIndex;
  TDateTime fLastCollection = 0;
  std::atomic<std::int64_t> fRefused{0};
};

// Calls Visit with the kernel's thread under its slot's lock; false while there is none.
bool VisitKrnStateUpdater(const std::function<void(TKrnThrStateUpdater&)>& Visit);
// Puts Updater (started or not) in the kernel's slot and hands back the one there before.
TThreadPtr<TKrnThrStateUpdater> SetKrnStateUpdater(TThreadPtr<TKrnThrStateUpdater> Updater);
// The kernel's stop: the thread is taken out of its slot, ended and freed; requests made
// after it start a new one only once the kernel runs again.
void DoneKrnStateUpdater();

}  // namespace qardoa::krn
