#include "kernel/core/database_thread.h"

#include <chrono>
#include <exception>

#include "kernel/dbmodule/connection_definitions.h"
#include "kernel/globals/db_attachments.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

std::atomic<std::int32_t> GlobalDBThreadCount{0};

namespace {

constexpr std::string_view kOfflineMark = "(OFF-LINE)";
constexpr std::int32_t kWornOutLimit = 16;
constexpr std::int32_t kReconnectAttempts = 16;
constexpr std::int32_t kSetofflinePolls = 100;

bool EndsWithOfflineMark(const std::string& Name) {
  return Name.size() >= kOfflineMark.size() &&
         Name.compare(Name.size() - kOfflineMark.size(), kOfflineMark.size(), kOfflineMark) == 0;
}

}  // namespace

TGlobalThread::TGlobalThread(const TDM_44& maindb, void* AOwner, const std::string& NameThread,
                             TModuleFactory Factory)
    : TGTforGlobal(AOwner, NameThread),
      fFactory(Factory ? std::move(Factory)
                       : TModuleFactory(static_cast<std::unique_ptr<TDM_44> (*)(
                                            void*, const std::string&, const std::string&,
                                            const std::string&, const std::string&)>(
                             &TDM_44::Create))),
      DatabaseName(maindb.DatabaseName()),
      ffuser(maindb.UserName()),
      ffpswr(maindb.Password()) {
  fDM = fFactory(AOwner, DatabaseName, ffuser, ffpswr, NameThread);
  if (fDM) fDM->thrname = NameThread;
  GlobalDBThreadCount.fetch_add(1);
}

TGlobalThread::~TGlobalThread() {
  try {
    if (Started() && !Finished() && !FreeOnTerminate()) {
      Terminate();
      WaitFor();
    }
    std::lock_guard lock(fModuleLock);
    fDM.reset();
  } catch (const std::exception& E) {
    KrnLogError("(" + FullName() + ") TGlobalThread.Destroy", E.what());
  }
  GlobalDBThreadCount.fetch_sub(1);
}

bool TGlobalThread::Stop() const noexcept { return KrnStopping.load() || Terminated(); }

bool TGlobalThread::ModuleConnected() {
  std::lock_guard lock(fModuleLock);
  return fDM && fDM->DbConnected();
}

void TGlobalThread::SetAutodisconect(bool Value) {
  FAutodisconect.store(Value);
  KrnNotifyFlagWaiters();
}

void TGlobalThread::SetAutoConnect(bool Value) {
  FAutoConnect.store(Value);
  KrnNotifyFlagWaiters();
}

void TGlobalThread::SetPrivateConnectEnable(bool Value) {
  FPrivateConnectEnable.store(Value);
  KrnNotifyFlagWaiters();
}

void TGlobalThread::WaitForChange(std::int32_t Ms, const std::function<bool()>& Done) {
  KrnWaitForFlags([&] { return Stop() || Done(); }, std::chrono::milliseconds(Ms));
}

bool TGlobalThread::Reconnect() {
  const std::string full = FullName();
  try {
    if (Stop()) return false;
    if (Foffline.load()) {
      KrnSleep(5000);
      return false;
    }
    std::int32_t attempts = kReconnectAttempts;
    for (;;) {
      if (Terminated() || ModuleConnected()) break;
      if (FTerminateOnFailedDBReconnect.load() && --attempts < 0) return false;
      if (Stop()) return false;
      KrnLogInfo("Reconnect к БД Трэд(" + full + ") Start");
      {
        std::lock_guard lock(fModuleLock);
        if (fDM) {
          fDM->thrname = full;
          fDM->Reconnect(DatabaseName, ffuser, ffpswr, "TGlobalThread.Reconnect(" + full + ")");
        }
      }
      KrnSleep(100);
    }
    FAutoConnect.store(false);
    const bool connected = ModuleConnected();
    if (connected) FDBConnectionStateChangeErrorCount.store(0);
    return connected;
  } catch (const std::exception& E) {
    KrnLogError("(" + full + ") TGlobalThread.Reconnect", E.what());
    return false;
  }
}

void TGlobalThread::CheckAttachmentId() {
  std::int64_t id = 0;
  {
    std::lock_guard lock(fModuleLock);
    if (fDM) id = fDM->GetAttachmentId();
  }
  if (FPrevDB_AttachmentID.load() != id) {
    FPrevDB_AttachmentID.store(id);
    UpdateDB_AttachmentID();
  }
}

bool TGlobalThread::ExitFromOurThread() {
  bool result = Stop();
  if (result) return true;
  for (;;) {
    try {
      if (!Foffline.load() && result) break;
      const std::string full = FullName();
      // A park request: the gate closes the connection itself.
      if (FAutodisconect.load()) {
        bool closed = false;
        {
          std::lock_guard lock(fModuleLock);
          closed = !fDM || fDM->disconnect("TGlobalThread.Setoffline(" + full + ")", false);
        }
        if (closed) {
          SetAutodisconect(false);
        } else {
          CountStateChangeError();
          KrnSleep(100);
        }
      }
      // An unpark request.
      if (!FAutodisconect.load() && FAutoConnect.load()) {
        if (Reconnect()) {
          SetAutoConnect(false);
        } else {
          CountStateChangeError();
          KrnSleep(100);
        }
      }
      if (FAutodisconect.load() || FAutoConnect.load() || Foffline.load()) {
        const bool pending = FAutodisconect.load() || FAutoConnect.load();
        WaitForChange(pending ? 10 : 2000, [this, pending] {
          return pending ? false : (!Foffline.load() || FAutodisconect.load() || FAutoConnect.load());
        });
        result = Stop();
        if (!result) continue;
        break;
      }
      bool reconnected = false;
      if (KrnThreadsDBAllowed.load() && !KrnDBLost.load()) {
        if (ModuleConnected()) {
          result = Stop();
          break;
        }
        WriteThreadLog(">>***>> Поток БД(Восстанавливаем) : " + full);
        reconnected = Reconnect();
      } else {
        if (!KrnDBLost.load()) {
          if (EnableExecWoDBConnect() && !ModuleConnected()) return false;
          if (FPrivateConnectEnable.load() && (ModuleConnected() || Reconnect())) return false;
        }
        if (!FPrivateConnectEnable.load() && ModuleConnected()) {
          std::lock_guard lock(fModuleLock);
          fDM->CommitTransaction(fDM->xSTAQuery);
          WriteThreadLog("******* Поток БД(Останавливаем) : " + full);
          fDM->disconnect("TGlobalThread.ExitFromOurThread(" + full + ")", false);
        }
        const auto held = [this] {
          return (!(EnableExecWoDBConnect() || KrnThreadsDBAllowed.load()) || KrnDBLost.load()) &&
                 !FPrivateConnectEnable.load();
        };
        while (held()) {
          if (Stop()) return true;
          WaitForChange(1000, [&held] { return !held(); });
        }
        if (EnableExecWoDBConnect()) return false;
        WriteThreadLog(">>>>>>> Поток БД(Восстанавливаем) : " + full);
        reconnected = Reconnect();
      }
      if (!reconnected && FTerminateOnFailedDBReconnect.load()) return true;
      result = Stop();
      break;
    } catch (const std::exception& E) {
      KrnLogError("Failed (" + FullName() + ") TGlobalThread.ExitFromOurThread", E.what());
      CountStateChangeError();
      result = true;
      // A parked thread keeps waiting, but neither spins on a failure that repeats nor
      // outlives a stop request.
      if (Stop()) break;
      KrnSleep(100);
    }
  }
  try {
    CheckAttachmentId();
  } catch (const std::exception& E) {
    KrnLogError("Failed (" + FullName() + ") TGlobalThread.ExitFromOurThread", E.what());
  }
  return result;
}

void TGlobalThread::UpdateConnection() {
  if (!KrnRunning.load() || Foffline.load()) return;
  const std::string full = FullName();
  try {
    std::lock_guard lock(fModuleLock);
    if (!fDM || !fDM->DbConnected()) return;
    CheckAttachmentId();
    if (!fDM->xDoDBReconnect(kWornOutLimit)) return;
    try {
      fDM.reset();
    } catch (...) {  // a worn-out module may fail to close; it goes all the same
    }
    const std::string name = NameThr();
    fDM = fFactory(nullptr, DatabaseName, ffuser, ffpswr, name);
    if (fDM) fDM->thrname = name;
    KrnLogError("(" + full + ") UpdateConnection: ", "Create new DB connection!!!");
  } catch (const std::exception& E) {
    KrnLogError("(" + full + ") TGlobalThread.UpdateConnection", E.what());
  }
}

void TGlobalThread::UpdateDB_AttachmentID() {
  if (Foffline.load() || KrnDBDefragmenting.load()) return;
  std::lock_guard lock(fModuleLock);
  if (!fDM || !fDM->DbConnected()) return;
  const std::int64_t id = fDM->GetAttachmentId();
  if (id > 0) RegisterDBAttachment(static_cast<std::int32_t>(id), NameThr());
}

void TGlobalThread::SetEnableExecWoDBConnect(bool Value) {
  try {
    TGTforGlobal::SetEnableExecWoDBConnect(Value);
    KrnNotifyFlagWaiters();
    if (Value && KrnUseConnPool.load() != 0 && FindConnectionDefinition(kQardoDBConnDef)) {
      std::lock_guard lock(fModuleLock);
      if (fDM) fDM->SetConnectionDefName(std::string(kQardoDBConnDef));
    }
  } catch (const std::exception& E) {
    KrnLogError("(" + FullName() + ") SetEnableExecWoDBConnect", E.what());
  }
}

void TGlobalThread::GoOffline() {
  std::int32_t step = 1;
  try {
    SetAutodisconect(true);
    for (std::int32_t pass = 0; pass < kSetofflinePolls && FAutodisconect.load(); ++pass) {
      std::unique_lock lock(fModuleLock, std::try_to_lock);
      if (lock.owns_lock() && !(fDM && fDM->DbConnected())) {
        SetAutodisconect(false);
        break;
      }
      lock = {};
      KrnSleep(100);
    }
    if (FAutodisconect.load()) {
      // The gate did not answer: close the connection here, under the module's lock.
      bool closed = false;
      {
        std::lock_guard lock(fModuleLock);
        closed = !fDM || fDM->disconnect("TGlobalThread.Setoffline(" + FullName() + ")", false);
      }
      if (!closed) {
        CountStateChangeError();
        return;
      }
      SetAutodisconect(false);
    }
    step = 2;
    // Threads run under the ordinary time-sharing policy throughout; nothing to reset.
    step = 3;
    const std::string name = NameThr();
    if (!EndsWithOfflineMark(name)) SetNameThr(name + std::string(kOfflineMark));
    step = 4;
    WriteThreadLog("off-line Поток БД : " + FullName());
  } catch (const std::exception& E) {
    KrnLogError("(" + FullName() + ") TGlobalThread.Setoffline(1->" + std::to_string(step) + "): ",
                E.what());
  }
}

void TGlobalThread::GoOnline() {
  try {
    SetAutoConnect(true);
    for (std::int32_t pass = 0; pass < kSetofflinePolls && FAutoConnect.load(); ++pass)
      KrnSleep(100);
    if (FAutoConnect.load()) {
      bool connected = false;
      {
        std::lock_guard lock(fModuleLock);
        connected = Reconnect();
      }
      if (!connected) {
        CountStateChangeError();
        return;
      }
    }
    fPrevRegAppCheck.store(IncMilliSecond(KrnNow(), 10000));
    fRegAppCheckCount.store(0);
    const std::string name = NameThr();
    if (EndsWithOfflineMark(name)) SetNameThr(name.substr(0, name.size() - kOfflineMark.size()));
    WriteThreadLog("on-line Поток БД : " + FullName());
  } catch (const std::exception& E) {
    CountStateChangeError();
    KrnLogError("(" + FullName() + ") TGlobalThread.Setoffline(2)", E.what());
  }
}

void TGlobalThread::Setoffline(bool Value) {
  FDBConnectionStateChangeErrorCount.store(0);
  Foffline.store(Value);
  KrnNotifyFlagWaiters();
  if (!Stop()) {
    if (Value) {
      GoOffline();
    } else {
      GoOnline();
    }
  }
  Foffline.store(Value);
  KrnNotifyFlagWaiters();
}

}  // namespace qardoa::krn
