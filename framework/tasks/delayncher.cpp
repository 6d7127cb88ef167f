#include "framework/tasks/delayncher.h"

#include <chrono>

namespace qardoa {

class ADelayncher::TExeThr : public ASelftitledThread {
 public:
  TExeThr(ADelayncher& Owner, std::uint32_t Latency)
      : ASelftitledThread(false), fLatency(Latency), fOwner(Owner) {}

  // A new delay from now; with Nostep the launch keeps its time.
  void Restart(bool HasLatency, std::uint32_t Latency) {
    if (fOwner.fNostep) return;
    std::lock_guard lock(fSync);
    if (HasLatency) fLatency = Latency;
    fBrake = true;
    fWake.notify_all();
  }

  void MakeImmediate() {
    std::lock_guard lock(fSync);
    fForced = true;
    fBrake = true;
    fWake.notify_all();
  }

 protected:
  void TerminatedSet() override {
    std::lock_guard lock(fSync);
    fBrake = true;
    fWake.notify_all();
  }

  void Execute() override {
    try {
      if (WaitOutDelay()) fOwner.RunGoal(this);
    } catch (...) {
      // Goal reports its own errors; the launch ends quietly.
    }
  }

  // Runs once also when a stop came before Execute began; the launcher is not
  // touched after this.
  void DoTerminate() override {
    try {
      ASelftitledThread::DoTerminate();
    } catch (...) {
    }
    fOwner.LaunchEnded(this);
  }

 private:
  // True when the launch is due, false when it was stopped.
  bool WaitOutDelay() {
    std::unique_lock lock(fSync);
    for (;;) {
      fBrake = false;
      if (fLatency == 0 || fForced) break;
      const bool woken = fWake.wait_for(lock, std::chrono::milliseconds(fLatency),
                                        [this] { return fBrake; });
      if (!woken || fForced) break;
      if (Terminated()) return false;
    }
    return !Terminated();
  }

  std::uint32_t fLatency;
  bool fForced = false;
  ADelayncher& fOwner;
  bool fBrake = false;
  std::mutex fSync;
  std::condition_variable fWake;
};

ADelayncher::ADelayncher(bool Nostep) : fNostep(Nostep) {}

ADelayncher::~ADelayncher() { Close(); }

void ADelayncher::StartLaunch(std::uint32_t Latency) {
  ++fActive;
  try {
    thr = TThread::CreateFreeing<TExeThr>(*this, Latency);
  } catch (...) {
    --fActive;
    throw;
  }
}

void ADelayncher::Exec(std::uint32_t Latency) {
  std::lock_guard lock(sync);
  if (fClosed) return;
  if (thr) {
    thr->Restart(true, Latency);
    return;
  }
  StartLaunch(Latency);
}

void ADelayncher::Postpone() {
  std::lock_guard lock(sync);
  if (thr) thr->Restart(false, 0);
}

bool ADelayncher::Postpone(std::uint32_t Latency) {
  std::lock_guard lock(sync);
  if (!thr) return false;
  thr->Restart(true, Latency);
  return true;
}

void ADelayncher::Force() {
  std::lock_guard lock(sync);
  if (fClosed) return;
  if (thr) {
    thr->MakeImmediate();
    return;
  }
  // Not recorded as pending: Stop cannot cancel it.
  StartLaunch(0);
  thr = nullptr;
}

void ADelayncher::Stop() {
  std::lock_guard lock(sync);
  if (!thr) return;
  thr->Terminate();
  thr = nullptr;
}

bool ADelayncher::Pending() {
  std::lock_guard lock(sync);
  return thr != nullptr;
}

void ADelayncher::Close() {
  std::unique_lock lock(sync);
  fClosed = true;
  if (thr) {
    thr->Terminate();
    thr = nullptr;
  }
  fIdle.wait(lock, [this] { return fActive == 0; });
}

void ADelayncher::RunGoal(TExeThr* Launch) {
  {
    std::lock_guard lock(sync);
    // From here on a new request starts a new launch.
    if (thr == Launch) thr = nullptr;
    // A Stop that came after the delay ended still wins.
    if (fClosed || Launch->Terminated()) return;
  }
  Goal();
}

void ADelayncher::LaunchEnded(TExeThr* Launch) {
  std::lock_guard lock(sync);
  if (thr == Launch) thr = nullptr;
  --fActive;
  fIdle.notify_all();
}

}  // namespace qardoa
