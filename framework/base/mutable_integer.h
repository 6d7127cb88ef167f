// AMutable: a value guarded by a lock that threads can step and wait on; TMutableInteger
// is its integer form, the counter behind the kernel's rolling request numbers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <shared_mutex>

namespace qardoa {

enum class TMutableStepDir : std::uint8_t { msdUp = 0, msdDown = 1 };

// True when the calling thread has been asked to terminate.
bool CurrentThreadTerminated();

template <class T>
class AMutable {
 public:
  explicit AMutable(T StartValue) : fValue(StartValue) {}
  // Wakes every waiter and returns once none of them is inside the object any more.
  virtual ~AMutable() { CloseWaiters(); }
  AMutable(const AMutable&) = delete;
  AMutable& operator=(const AMutable&) = delete;

  T Get() const {
    const std::shared_lock lock(fSync);
    return fValue;
  }

  void Step(TMutableStepDir Dir) { StepAndGet(Dir); }

  // Steps and returns the value this step produced (no other step comes between).
  T StepAndGet(TMutableStepDir Dir) {
    T result;
    {
      const std::unique_lock lock(fSync);
      DoStep(fValue, Dir);
      result = fValue;
    }
    WakeWaiters();
    return result;
  }

  // Returns when DoCompare(current value, Value) holds, when the calling thread has been
  // asked to terminate, or when the object is being destroyed.
  void WaitFor(const T& Value) {
    std::unique_lock lock(fBrakeLock);
    const WaiterCount counted(*this);
    for (;;) {
      if (fClosing || DoCompare(Get(), Value) || CurrentThreadTerminated()) return;
      // A termination does not signal the brake; look again at short intervals.
      fBrake.wait_for(lock, kTerminationPoll);
    }
  }

  // Waits until DoCompare(current value, Value) holds, then steps; the last test and the
  // step are one action, so threads waiting for the same value step one after the other.
  // Returns without stepping when the thread is asked to terminate or the object is being
  // destroyed.
  void StepWhen(const T& Value, TMutableStepDir Dir) {
    {
      std::unique_lock lock(fBrakeLock);
      const WaiterCount counted(*this);
      for (;;) {
        if (fClosing) return;
        {
          const std::unique_lock valueLock(fSync);
          if (DoCompare(fValue, Value)) {
            DoStep(fValue, Dir);
            break;
          }
        }
        if (CurrentThreadTerminated()) return;
        fBrake.wait_for(lock, kTerminationPoll);
      }
    }
    WakeWaiters();
  }

 protected:
  // Wakes the waiters for good and waits until they have left. A concrete class calls it
  // first in its destructor, while its DoCompare can still be called.
  void CloseWaiters() {
    std::unique_lock lock(fBrakeLock);
    fClosing = true;
    fBrake.notify_all();
    fBrake.wait(lock, [this] { return fWaiters == 0; });
  }

  virtual void DoStep(T& Value, TMutableStepDir Dir) = 0;
  virtual bool DoCompare(const T& Value, const T& Target) = 0;

 private:
  static constexpr std::chrono::milliseconds kTerminationPoll{100};

  // Counts a waiter inside the object for the destructor (fBrakeLock held).
  class WaiterCount {
   public:
    explicit WaiterCount(AMutable& Owner) : fOwner(Owner) { ++fOwner.fWaiters; }
    ~WaiterCount() {
      if (--fOwner.fWaiters == 0 && fOwner.fClosing) fOwner.fBrake.notify_all();
    }
    WaiterCount(const WaiterCount&) = delete;
    WaiterCount& operator=(const WaiterCount&) = delete;

   private:
    AMutable& fOwner;
  };

  void WakeWaiters() {
    // Taking the brake's lock orders this wake-up after a waiter's test.
    const std::lock_guard lock(fBrakeLock);
    fBrake.notify_all();
  }

  mutable std::shared_mutex fSync;
  T fValue;
  std::mutex fBrakeLock;
  std::condition_variable fBrake;
  std::uint32_t fWaiters = 0;
  bool fClosing = false;
};

class TMutableInteger : public AMutable<std::int32_t> {
 public:
  static constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

  // Rounded: wrap at the ends (0 <-> 2147483647) instead of stopping there.
  TMutableInteger(std::int32_t StartValue, bool Rounded)
      : AMutable(StartValue), fRounded(Rounded) {}
  ~TMutableInteger() override { CloseWaiters(); }

  void IncOnly() { Step(TMutableStepDir::msdUp); }
  std::int32_t IncAndGet() { return StepAndGet(TMutableStepDir::msdUp); }
  void DecOnly() { Step(TMutableStepDir::msdDown); }
  std::int32_t DecAndGet() { return StepAndGet(TMutableStepDir::msdDown); }
  // Waits until the value is Value, then steps it up.
  void IncWhen(std::int32_t Value) { StepWhen(Value, TMutableStepDir::msdUp); }

 protected:
  void DoStep(std::int32_t& Value, TMutableStepDir Dir) override;
  bool DoCompare(const std::int32_t& Value, const std::int32_t& Target) override {
    return Value == Target;
  }

 private:
  bool fRounded;
};

}  // namespace qardoa
