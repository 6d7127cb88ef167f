// Runs an action once, a given time after the last request: every request before
// that time pushes the launch back (unless the launcher was made with Nostep).
// Goal runs on a launch thread of its own; two Goals can overlap when a request
// arrives while one runs, so Goal must tolerate that.
//
// Freeing the launcher stops a pending launch and waits for a running Goal. A
// descendant whose Goal uses its own members calls Close() first in its
// destructor, so that no Goal runs while its members are being destroyed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "framework/base/thread_base.h"

namespace qardoa {

class ADelayncher {
 public:
  explicit ADelayncher(bool Nostep);
  virtual ~ADelayncher();
  ADelayncher(const ADelayncher&) = delete;
  ADelayncher& operator=(const ADelayncher&) = delete;

  // Restarts the pending launch's delay with Latency, or starts a new launch.
  void Exec(std::uint32_t Latency);
  // Restarts the pending launch's delay with the delay it has; idle: nothing.
  void Postpone();
  // Restarts the pending launch's delay with Latency; false when none is pending.
  bool Postpone(std::uint32_t Latency);
  // Launches the pending launch now, or starts a launch at once when none is
  // pending (that one cannot be stopped).
  void Force();
  // Ends a pending launch without launching.
  void Stop();
  // Stops a pending launch, refuses new ones and waits until no launch thread
  // uses this launcher any more. Called by the destructor; safe to call twice.
  void Close();

  bool Pending();

 protected:
  virtual void Goal() = 0;

 private:
  class TExeThr;
  friend class TExeThr;

  void StartLaunch(std::uint32_t Latency);
  void RunGoal(TExeThr* Launch);
  void LaunchEnded(TExeThr* Launch);

  const bool fNostep;
  TExeThr* thr = nullptr;  // the pending launch; it clears this before it ends
  std::mutex sync;
  std::condition_variable fIdle;
  unsigned fActive = 0;  // launch threads that may still call into this launcher
  bool fClosed = false;
};

}  // namespace qardoa
