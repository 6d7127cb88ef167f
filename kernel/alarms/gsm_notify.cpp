// pending: SMS notification thread
#include "kernel/alarms/gsm_notify.h"

#include <mutex>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TKrnGsmNotify*> KrnGsmNotify{nullptr};

namespace {

std::mutex& OwnedLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<TKrnGsmNotify>& Owned() {
  static std::unique_ptr<TKrnGsmNotify> owned;
  return owned;
}

}  // namespace

bool TKrnGsmNotify::AddGsmNotify(const std::string& NameFuncCall, std::int32_t id_cust,
                                 std::int32_t pmCode, const std::string&, std::int32_t Id_XO,
                                 std::int32_t XO_Num, const std::string&, const std::string&) {
  NotePendingCall("AddGsmNotify", {id_cust, pmCode, Id_XO, XO_Num}, NameFuncCall);
  return true;
}

// pending: SMS notification thread
bool TKrnGsmNotify::StopAndWait(std::int32_t WaitMs) {
  NotePendingCall("TKrnGsmNotify.StopAndWait", {WaitMs});
  return true;
}

// pending: SMS notification thread
void InitGsmNotifySender(void* AOwner) {
  NotePendingCall("InitGsmNotifySender", {AOwner != nullptr ? 1 : 0});
  auto thread = std::make_unique<TKrnGsmNotify>();
  thread->componentForInit = AOwner;
  InstallGsmNotifySender(std::move(thread));
}

bool InstallGsmNotifySender(std::unique_ptr<TKrnGsmNotify> Thread) {
  std::lock_guard lock(OwnedLock());
  // A published thread is never freed here: only DoneGsmNotifySender ends it.
  if (KrnGsmNotify.load() != nullptr) return false;
  KrnGsmNotify.store(Thread.get());
  Owned() = std::move(Thread);
  return true;
}

bool DoneGsmNotifySender(std::int32_t WaitMs) {
  std::lock_guard lock(OwnedLock());
  TKrnGsmNotify* thread = KrnGsmNotify.load();
  if (thread == nullptr) return true;
  if (!thread->StopAndWait(WaitMs)) return false;
  KrnGsmNotify.store(nullptr);
  if (Owned().get() == thread) Owned().reset();
  return true;
}

}  // namespace qardoa::krn
