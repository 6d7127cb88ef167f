#include "framework/base/thread_base.h"

#include "framework/base/exceptions.h"

namespace qardoa {

void TThreadDeleter::operator()(TThread* Thread) const noexcept {
  if (!Thread) return;
  Thread->StopAndWait();
  delete Thread;
}

TThread::TThread(bool CreateSuspended) : fCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
  if (!fThread.joinable()) return;
  if (fThread.get_id() == std::this_thread::get_id()) {
    fThread.detach();
    return;
  }
  fTerminated.store(true);
  fThread.join();
}

void TThread::AfterConstruction() {
  if (!fCreateSuspended) Start();
}

void TThread::Start() {
  if (fStarted.exchange(true)) throw EIllegalInvocationException("TThread", "Start");
  try {
    // Run waits for this lock, so the thread object is complete before the thread can
    // end and, when it frees itself, destroy it.
    std::lock_guard lock(fMutex);
    fThread = std::thread(&TThread::Run, this);
  } catch (...) {
    fStarted.store(false);
    throw;
  }
}

void TThread::Terminate() {
  fTerminated.store(true);
  TerminatedSet();
}

int TThread::WaitFor() {
  if (FreeOnTerminate()) throw EIllegalInvocationException("TThread", "WaitFor");
  if (!Started()) return ReturnValue();
  if (ThreadID() == std::this_thread::get_id())
    throw EIllegalInvocationException("TThread", "WaitFor");
  std::unique_lock lock(fMutex);
  fFinishedChanged.wait(lock, [this] { return fFinished.load(); });
  return ReturnValue();
}

void TThread::DoTerminate() {
  if (fOnTerminate) fOnTerminate(*this);
}

void TThread::StopAndWait() noexcept {
  if (!Started() || Finished()) return;
  if (ThreadID() == std::this_thread::get_id()) return;
  try {
    Terminate();
  } catch (...) {
    // The stop request is set before the hook runs; the wait below still ends.
  }
  std::unique_lock lock(fMutex);
  fFinishedChanged.wait(lock, [this] { return fFinished.load(); });
}

namespace {
thread_local TThread* CurrentFrameworkThread = nullptr;
}  // namespace

TThread* TThread::CurrentThread() noexcept { return CurrentFrameworkThread; }

void TThread::Run() noexcept {
  { std::lock_guard lock(fMutex); }
  fThreadId.store(std::this_thread::get_id());
  CurrentFrameworkThread = this;
  try {
    if (!Terminated()) Execute();
  } catch (...) {
    fFatalException = std::current_exception();
  }
  try {
    DoTerminate();
  } catch (...) {
    if (!fFatalException) fFatalException = std::current_exception();
  }
  CurrentFrameworkThread = nullptr;
  const bool freeSelf = FreeOnTerminate();
  {
    std::lock_guard lock(fMutex);
    fFinished.store(true);
    fFinishedChanged.notify_all();
  }
  if (freeSelf) delete this;  // the destructor detaches the running thread
}

}  // namespace qardoa
