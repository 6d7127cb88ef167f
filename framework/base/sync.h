// Named read/write locks of the framework's shared tables and the process-wide
// critical section.
//
// ASync is the lock every shared table owns, with a read side and a write side:
//   TSyncMREW    the operating system's multi-reader/single-writer lock. A reader may
//                take its read side again while a writer waits (readers are preferred);
//                a writer asking again, or reading while it writes, gets an EOSError
//                (the deadlock error) instead of a hang.
//   TSyncSection a lock built on a critical section whose write owner may also read.
//                Readers spin while another thread writes, so keep writes short.
// Pair every Begin with its End; SyncReadGuard / SyncWriteGuard do that for a scope.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace qardoa {

class ASync {
 public:
  explicit ASync(std::string AName) : fName(std::move(AName)) {}
  virtual ~ASync() = default;
  ASync(const ASync&) = delete;
  ASync& operator=(const ASync&) = delete;

  // AContext names the caller's place; it is accepted for diagnostics and not used.
  virtual void BeginRead(std::string_view AContext = {}) = 0;
  virtual void EndRead(std::string_view AContext = {}) = 0;
  virtual void BeginWrite(std::string_view AContext = {}) = 0;
  virtual void EndWrite(std::string_view AContext = {}) = 0;

  const std::string& Name() const noexcept { return fName; }

 protected:
  std::string fName;
};

class TSyncMREW : public ASync {
 public:
  explicit TSyncMREW(std::string AName);
  ~TSyncMREW() override;

  // Each raises ESystemException (an EOSError carrying the system's error code) when the
  // operating system refuses.
  void BeginRead(std::string_view AContext = {}) override;
  void EndRead(std::string_view AContext = {}) override;
  void BeginWrite(std::string_view AContext = {}) override;
  void EndWrite(std::string_view AContext = {}) override;

 private:
  pthread_rwlock_t fSyncobj;
};

class TSyncSection : public ASync {
 public:
  explicit TSyncSection(std::string AName) : ASync(std::move(AName)) {}

  // Returns when no other thread writes; read holds nest, also inside the thread's own
  // write hold.
  void BeginRead(std::string_view AContext = {}) override;
  // Ends one read hold (never below zero) and wakes one waiting writer.
  void EndRead(std::string_view AContext = {}) override;
  // Returns when nobody writes and no read hold is open. The write owner asking again
  // gets an EOSError (the deadlock error) instead of waiting for ever.
  void BeginWrite(std::string_view AContext = {}) override;
  // Clears the write owner, whoever calls, and wakes one waiting writer.
  void EndWrite(std::string_view AContext = {}) override;

  // Diagnostics: open read holds and the write owner's id (0 when nobody writes).
  std::uint32_t ReadHolds();
  std::uint64_t WriteOwner();

 private:
  std::uint32_t fOwnerRd = 0;
  std::uint64_t fOwnerId = 0;
  std::mutex fOwnerCs;
  std::condition_variable fWriterWake;
};

// A non-zero id of the calling thread, unique for the life of the process.
std::uint64_t CurrentThreadSyncId() noexcept;

// Holds the read side of a lock for a scope.
class SyncReadGuard {
 public:
  explicit SyncReadGuard(ASync& Sync, std::string_view AContext = {})
      : fSync(Sync), fContext(AContext) {
    fSync.BeginRead(fContext);
  }
  ~SyncReadGuard() {
    try {
      fSync.EndRead(fContext);
    } catch (...) {  // a lock held by this guard is released; nothing left to report
    }
  }
  SyncReadGuard(const SyncReadGuard&) = delete;
  SyncReadGuard& operator=(const SyncReadGuard&) = delete;

 private:
  ASync& fSync;
  std::string_view fContext;
};

// Holds the write side of a lock for a scope.
class SyncWriteGuard {
 public:
  explicit SyncWriteGuard(ASync& Sync, std::string_view AContext = {})
      : fSync(Sync), fContext(AContext) {
    fSync.BeginWrite(fContext);
  }
  ~SyncWriteGuard() {
    try {
      fSync.EndWrite(fContext);
    } catch (...) {  // a lock held by this guard is released; nothing left to report
    }
  }
  SyncWriteGuard(const SyncWriteGuard&) = delete;
  SyncWriteGuard& operator=(const SyncWriteGuard&) = delete;

 private:
  ASync& fSync;
  std::string_view fContext;
};

// Runs Proc under the framework's one process-wide critical section (re-entrant for the
// thread that holds it). The section is released whether Proc returns or raises; an
// exception of Proc reaches the caller.
void ExecThreadSafe(const std::function<void()>& Proc);

}  // namespace qardoa
