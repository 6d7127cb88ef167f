// The periodic task thread: one thread that asks the descendant how long to wait
// (Timeout), waits that long or until Force or stop, then runs one step (Task).
//
// Create it with TThread::CreateFreeing<T>(…): the task then destroys itself once its
// thread has ended, and Free() only asks it to stop (the pointer is dead after Free, and
// after a Task that answered false). TThread::Create<T>(…) gives an owned task instead;
// dropping that pointer stops the thread and waits for it.
//
// Timing rules the descendants rely on:
//   - Force is refused (false) while a step executes; an accepted Force is served by the
//     next step to begin, whatever phase the cycle is in, and that step gets Forced true.
//     All forces accepted before that step begins are served by it as one step.
//   - While paused the thread still wakes, but calls no Task; a Force that wakes a
//     paused cycle is consumed by it.
//   - A stop request ends the wait under way at once; once it is seen at the start of a
//     step no further step begins. OnFinish runs on the task thread after the cycle.
//   - Timeout is asked anew before every wait; 0 waits 1 ms, INFINITE waits for Force
//     or stop.
// Errors of the cycle go to OnError with the method text: the class name of the object
// followed directly by the operation ("TkrnTimerProcess"); the thread keeps running.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/thread_base.h"

namespace qardoa {

class ATaskProcessor : public ASelftitledThread {
 public:
  // Asks for a step now; false, with no effect, while a step is executing.
  bool Force();
  // Steps are skipped while paused; neither call wakes the thread.
  void Pause() noexcept { fPaused.store(true); }
  void Play() noexcept { fPaused.store(false); }
  bool Paused() const noexcept { return fPaused.load(); }
  // Only asks the thread to stop; a self-freeing task destroys itself later on its own
  // thread, so the caller must drop its pointer. There is no wait.
  void Free() { Terminate(); }

 protected:
  ATaskProcessor();

  // True: the first step runs at once.
  virtual bool RunAtStart() { return false; }
  // Once, on the task thread, after the cycle has ended.
  virtual void OnFinish() {}
  // On the caller's thread of an accepted Force, before the wake.
  virtual void OnForce() {}
  // Must not raise; may be called from any thread (Force errors are reported there).
  virtual void OnError(const std::exception& E, const std::string& Method) = 0;
  // One step; false ends the cycle and so the thread.
  virtual bool Task(bool Forced) = 0;
  // Milliseconds before the next step; INFINITE waits for Force or stop.
  virtual std::uint32_t Timeout() = 0;

  void Execute() override;
  void TerminatedSet() override;

  // The class name of the actual object followed directly by Method.
  std::string MethodText(const char* Method) const;

 private:
  // Guards one step; true ends the cycle.
  bool Process(bool Forced);
  // Hands the exception being handled to OnError.
  void ReportError(const char* Method);
  void SetBrake();

  // fSync makes Force (from its test of fExecution until the brake is set) and the
  // start of a step exclude each other.
  std::mutex fSync;
  std::condition_variable fWake;
  bool fForced = false;
  bool fBrake = false;  // the wake-up event, manual reset
  bool fExecution = false;
  std::atomic<bool> fPaused{false};
};

}  // namespace qardoa
