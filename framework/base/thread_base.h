// The thread base of the framework's worker threads.
//
// A descendant implements Execute and polls Terminated(). The thread starts only after the
// whole object, the descendant included, has been constructed: construct threads through
//   TThread::Create<T>(args…)         -> TThreadPtr<T>, owned by the caller; dropping it
//                                        asks the thread to stop and waits for it, while the
//                                        descendant is still whole;
//   TThread::CreateFreeing<T>(args…)  -> T*, the thread owns itself and destroys itself
//                                        after its terminate notification; the pointer is
//                                        valid only until then.
// A thread created suspended starts with Start().
//
// Terminate() sets the stop request and then calls the hook TerminatedSet() on the
// requesting thread, so a descendant can wake a wait at once. After Execute returns (or
// raises; the exception is kept as FatalException) the terminate notification
// (DoTerminate, which calls OnTerminate) runs once on the thread itself, before the object
// can be destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace qardoa {

class TThread;

// Stops the thread (stop request, wait) before destroying it.
struct TThreadDeleter {
  void operator()(TThread* Thread) const noexcept;
};

template <class T>
using TThreadPtr = std::unique_ptr<T, TThreadDeleter>;

class TThread {
 public:
  using TNotifyEvent = std::function<void(TThread& Sender)>;

  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  // Stops and joins a running thread (without the descendant's hooks: use TThreadPtr so
  // that they run while the descendant is whole).
  virtual ~TThread();

  template <class T, class... A>
  static TThreadPtr<T> Create(A&&... Args);
  template <class T, class... A>
  static T* CreateFreeing(A&&... Args);

  // Starts a thread created suspended; raises when it was started already.
  void Start();
  // Sets the stop request, then calls TerminatedSet on the calling thread.
  void Terminate();
  bool Terminated() const noexcept { return fTerminated.load(); }
  bool Started() const noexcept { return fStarted.load(); }
  // True once Execute has returned and the terminate notification has run.
  bool Finished() const noexcept { return fFinished.load(); }
  // Waits until Finished and answers ReturnValue; raises for a free-on-terminate thread.
  int WaitFor();

  bool FreeOnTerminate() const noexcept { return fFreeOnTerminate.load(); }
  void SetFreeOnTerminate(bool Value) noexcept { fFreeOnTerminate.store(Value); }
  // Set before the thread starts; runs on the thread after Execute.
  void SetOnTerminate(TNotifyEvent Handler) { fOnTerminate = std::move(Handler); }
  std::exception_ptr FatalException() const noexcept { return fFatalException; }
  int ReturnValue() const noexcept { return fReturnValue.load(); }
  std::thread::id ThreadID() const noexcept { return fThreadId.load(); }
  // The framework thread whose Execute runs on the calling thread; null on any other.
  static TThread* CurrentThread() noexcept;

 protected:
  explicit TThread(bool CreateSuspended);

  virtual void Execute() = 0;
  // The terminate notification; the base calls OnTerminate.
  virtual void DoTerminate();
  // Called by Terminate right after the stop request was set.
  virtual void TerminatedSet() {}
  // Runs after the whole construction; starts the thread unless created suspended.
  virtual void AfterConstruction();

  void SetReturnValue(int Value) noexcept { fReturnValue.store(Value); }

 private:
  friend struct TThreadDeleter;
  void Run() noexcept;
  void StopAndWait() noexcept;

  const bool fCreateSuspended;
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fStarted{false};
  std::atomic<bool> fFinished{false};
  std::atomic<bool> fFreeOnTerminate{false};
  std::atomic<int> fReturnValue{0};
  std::atomic<std::thread::id> fThreadId{};
  TNotifyEvent fOnTerminate;
  std::exception_ptr fFatalException;
  std::mutex fMutex;
  std::condition_variable fFinishedChanged;
  std::thread fThread;
};

// The base of the framework's threads. Threads get no system-level name.
class ASelftitledThread : public TThread {
 protected:
  explicit ASelftitledThread(bool CreateSuspended) : TThread(CreateSuspended) {}
};

template <class T, class... A>
TThreadPtr<T> TThread::Create(A&&... Args) {
  static_assert(std::is_base_of_v<TThread, T>);
  TThreadPtr<T> thread(new T(std::forward<A>(Args)...));
  thread->SetFreeOnTerminate(false);
  thread->AfterConstruction();
  return thread;
}

template <class T, class... A>
T* TThread::CreateFreeing(A&&... Args) {
  static_assert(std::is_base_of_v<TThread, T>);
  TThreadPtr<T> thread(new T(std::forward<A>(Args)...));
  thread->SetFreeOnTerminate(true);
  thread->AfterConstruction();
  return thread.release();
}

}  // namespace qardoa
