#include "framework/base/sync.h"

#include <atomic>
#include <cerrno>
#include <thread>

#include "framework/base/exceptions.h"

namespace qardoa {
namespace {

// The system call's error code reaches the exception through errno, where
// ESystemException reads it for its text.
[[noreturn]] void RaiseLockError(std::string_view Call, int Code, const std::string& Name) {
  errno = Code;
  throw ESystemException(Call, Code, {Name});
}

void Check(std::string_view Call, int Code, const std::string& Name) {
  if (Code != 0) RaiseLockError(Call, Code, Name);
}

}  // namespace

std::uint64_t CurrentThreadSyncId() noexcept {
  static std::atomic<std::uint64_t> next{1};
  thread_local const std::uint64_t id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

TSyncMREW::TSyncMREW(std::string AName) : ASync(std::move(AName)) {
  pthread_rwlockattr_t attr;
  pthread_rwlockattr_init(&attr);
  // Readers first: a thread may take the read side again while a writer waits.
  pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_READER_NP);
  const int rc = pthread_rwlock_init(&fSyncobj, &attr);
  pthread_rwlockattr_destroy(&attr);
  Check("pthread_rwlock_init", rc, fName);
}

TSyncMREW::~TSyncMREW() { pthread_rwlock_destroy(&fSyncobj); }

void TSyncMREW::BeginRead(std::string_view) {
  Check("pthread_rwlock_rdlock", pthread_rwlock_rdlock(&fSyncobj), fName);
}

void TSyncMREW::EndRead(std::string_view) {
  Check("pthread_rwlock_unlock", pthread_rwlock_unlock(&fSyncobj), fName);
}

void TSyncMREW::BeginWrite(std::string_view) {
  Check("pthread_rwlock_wrlock", pthread_rwlock_wrlock(&fSyncobj), fName);
}

void TSyncMREW::EndWrite(std::string_view) {
  Check("pthread_rwlock_unlock", pthread_rwlock_unlock(&fSyncobj), fName);
}

void TSyncSection::BeginRead(std::string_view) {
  const std::uint64_t self = CurrentThreadSyncId();
  for (;;) {
    {
      const std::lock_guard lock(fOwnerCs);
      if (fOwnerId == 0 || fOwnerId == self) {
        ++fOwnerRd;
        return;
      }
    }
    std::this_thread::yield();
  }
}

void TSyncSection::EndRead(std::string_view) {
  {
    const std::lock_guard lock(fOwnerCs);
    if (fOwnerRd > 0) --fOwnerRd;
  }
  fWriterWake.notify_one();
}

void TSyncSection::BeginWrite(std::string_view) {
  const std::uint64_t self = CurrentThreadSyncId();
  std::unique_lock lock(fOwnerCs);
  if (fOwnerId == self) {
    lock.unlock();
    RaiseLockError("TSyncSection.BeginWrite", EDEADLK, fName);
  }
  fWriterWake.wait(lock, [this] { return fOwnerId == 0 && fOwnerRd == 0; });
  fOwnerId = self;
}

void TSyncSection::EndWrite(std::string_view) {
  {
    const std::lock_guard lock(fOwnerCs);
    fOwnerId = 0;
  }
  fWriterWake.notify_one();
}

std::uint32_t TSyncSection::ReadHolds() {
  const std::lock_guard lock(fOwnerCs);
  return fOwnerRd;
}

std::uint64_t TSyncSection::WriteOwner() {
  const std::lock_guard lock(fOwnerCs);
  return fOwnerId;
}

void ExecThreadSafe(const std::function<void()>& Proc) {
  static std::recursive_mutex section;
  const std::lock_guard lock(section);
  Proc();
}

}  // namespace qardoa
