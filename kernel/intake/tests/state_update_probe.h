// The state-update thread of a test: an updater that is never started stands in the
// kernel's slot while the kernel counts as running, so the requests that
// producers push reach its ring. A test reads them back as queued, or collects them into
// the packets the updater sends, recorded here.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/globals/kernel_flags.h"
#include "kernel/intake/state_updates.h"

namespace qardoa::krn::testing {

struct TSentStatePacket {
  std::int32_t AcCode = 0;
  std::uint64_t Link = 0;
  std::int32_t Mode = 0;
  std::int16_t Code = 0;
  std::vector<std::uint8_t> Bytes;
};

class StateUpdateProbe {
 public:
  StateUpdateProbe() : fWasRunning(KrnRunning.load()) {
    KrnRunning.store(true);
    TThreadPtr<TKrnThrStateUpdater> updater(new TKrnThrStateUpdater(
        nullptr, [this](std::int32_t AcCode, std::uint64_t Link, std::int32_t Mode, std::int32_t Size,
                        std::int16_t Code, const void* Data) {
          const auto* bytes = static_cast<const std::uint8_t*>(Data);
          Sent.push_back({AcCode, Link, Mode, Code, std::vector<std::uint8_t>(bytes, bytes + Size)});
        }));
    fUpdater = updater.get();
    fBefore = SetKrnStateUpdater(std::move(updater));
  }
  ~StateUpdateProbe() {
    SetKrnStateUpdater(std::move(fBefore));
    KrnRunning.store(fWasRunning);
  }
  StateUpdateProbe(const StateUpdateProbe&) = delete;
  StateUpdateProbe& operator=(const StateUpdateProbe&) = delete;

  // The requests queued since the last take, oldest first.
  std::vector<TUpdateQueueRec> Take() {
    std::vector<TUpdateQueueRec> taken;
    void* item = nullptr;
    while (fUpdater->GetGTMsgFromBuffer(item)) {
      taken.push_back(*static_cast<TUpdateQueueRec*>(item));
      delete static_cast<TUpdateQueueRec*>(item);
    }
    return taken;
  }
  // The card requests among them.
  std::vector<TUpdateQueueRec> TakeCards() {
    std::vector<TUpdateQueueRec> cards;
    for (const TUpdateQueueRec& r : Take())
      if (r.CustId > 0) cards.push_back(r);
    return cards;
  }

  TKrnThrStateUpdater& Updater() { return *fUpdater; }
  std::vector<TSentStatePacket> Sent;

 private:
  bool fWasRunning;
  TKrnThrStateUpdater* fUpdater = nullptr;
  TThreadPtr<TKrnThrStateUpdater> fBefore;
};

}  // namespace qardoa::krn::testing
