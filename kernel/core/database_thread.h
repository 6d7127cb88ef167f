// TGlobalThread: the base of the kernel threads that work on the database. Each owns a
// private data module with its own connection, so threads never share one. The body asks
// the gate ExitFromOurThread once per cycle; the gate holds the thread while the kernel
// keeps threads off the database, closes and reopens its connection, serves the park and
// unpark requests of Setoffline and tells the body when to leave.
//
// The module is used by one thread at a time: the owner holds LockModule() around its
// cycle's database work, and Setoffline takes the same lock for the disconnect or
// reconnect it does itself when the gate has not answered within 10 seconds.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/core/worker_thread_base.h"
#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// Live TGlobalThread objects.
extern std::atomic<std::int32_t> GlobalDBThreadCount;

class TGlobalThread : public TGTforGlobal {
 public:
  // Makes a thread's data module (TDM_44::Create unless a caller supplies another maker).
  using TModuleFactory = std::function<std::unique_ptr<TDM_44>(
      void* AOwner, const std::string& DatabaseName, const std::string& UserName,
      const std::string& Password, const std::string& ThreadName)>;

  ~TGlobalThread() override;

  // Parks (true) or unparks (false) the thread; called from another thread. DBCSCEC is 0
  // afterwards when the change succeeded.
  void Setoffline(bool Value);
  bool offline() const noexcept { return Foffline.load(); }
  // Connects the module; retries until connected or stop, at most 16 attempts with
  // TerminateOnFailedDBReconnect. True when connected.
  bool Reconnect();
  // The per-cycle gate: true tells the body to leave its loop now.
  bool ExitFromOurThread();
  // Once-per-cycle connection check: registers a changed attachment id and replaces a
  // module worn out by critical errors.
  void UpdateConnection();
  void UpdateDB_AttachmentID();
  // With true and pooling on, the module connects through the pooled definition.
  void SetEnableExecWoDBConnect(bool Value);

  std::int32_t DBCSCEC() const noexcept { return FDBConnectionStateChangeErrorCount.load(); }
  bool Autodisconect() const noexcept { return FAutodisconect.load(); }
  void SetAutodisconect(bool Value);
  bool AutoConnect() const noexcept { return FAutoConnect.load(); }
  void SetAutoConnect(bool Value);
  bool PrivateConnectEnable() const noexcept { return FPrivateConnectEnable.load(); }
  void SetPrivateConnectEnable(bool Value);
  bool TerminateOnFailedDBReconnect() const noexcept { return FTerminateOnFailedDBReconnect.load(); }
  void SetTerminateOnFailedDBReconnect(bool Value) { FTerminateOnFailedDBReconnect.store(Value); }
  // The client-application check of a client-link handler: its time stamp and counter.
  TDateTime PrevRegAppCheck() const noexcept { return fPrevRegAppCheck.load(); }
  void SetPrevRegAppCheck(TDateTime Value) noexcept { fPrevRegAppCheck.store(Value); }
  std::int32_t RegAppCheckCount() const noexcept { return fRegAppCheckCount.load(); }
  void SetRegAppCheckCount(std::int32_t Value) noexcept { fRegAppCheckCount.store(Value); }

  // The module, held while the caller keeps the lock from LockModule.
  std::unique_lock<std::recursive_mutex> LockModule() {
    return std::unique_lock<std::recursive_mutex>(fModuleLock);
  }
  TDM_44* Module() noexcept { return fDM.get(); }

 protected:
  // maindb: the kernel's main data module, whose database path, user name and password the
  // thread's own module uses.
  TGlobalThread(const TDM_44& maindb, void* AOwner, const std::string& NameThread,
                TModuleFactory Factory = {});

 private:
  bool Stop() const noexcept;
  bool ModuleConnected();
  void CountStateChangeError() noexcept { FDBConnectionStateChangeErrorCount.fetch_add(1); }
  void CheckAttachmentId();
  // Waits up to Ms for a kernel flag, a request of Setoffline or a terminate request.
  void WaitForChange(std::int32_t Ms, const std::function<bool()>& Done);
  void GoOffline();
  void GoOnline();

  TModuleFactory fFactory;
  std::recursive_mutex fModuleLock;
  std::unique_ptr<TDM_44> fDM;
  const std::string DatabaseName;
  const std::string ffuser;
  const std::string ffpswr;
  std::atomic<bool> FAutodisconect{false};
  std::atomic<bool> FAutoConnect{false};
  std::atomic<bool> FTerminateOnFailedDBReconnect{false};
  std::atomic<bool> FPrivateConnectEnable{false};
  std::atomic<bool> Foffline{false};
  std::atomic<std::int32_t> FDBConnectionStateChangeErrorCount{0};
  std::atomic<std::int64_t> FPrevDB_AttachmentID{-2};
  std::atomic<TDateTime> fPrevRegAppCheck{0};
  std::atomic<std::int32_t> fRegAppCheckCount{0};
};

}  // namespace qardoa::krn
