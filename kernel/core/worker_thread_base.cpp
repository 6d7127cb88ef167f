#include "kernel/core/worker_thread_base.h"

#include <cmath>
#include <exception>

#include "framework/system/system_utils.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

std::string HostNameOrEmpty() {
  try {
    return GetHostName();
  } catch (...) {  // the base keeps an empty host name
    return {};
  }
}

// Whole milliseconds from A to B on the kernel clock.
std::int64_t KrnMsBetween(TDateTime A, TDateTime B) {
  return std::llround((B - A) * 86400000.0);
}

constexpr std::int64_t kAliveLimitMs = 50000;
constexpr std::int64_t kStallLimitMs = 60000;

}  // namespace

TGTforGlobal::TGTforGlobal(void*, const std::string& NameThread)
    : ASelftitledThread(false),
      fdtError(KrnNow()),
      fNameThr(NameThread),
      fParentCompName(HostNameOrEmpty()),
      fGTMsgBuf(std::make_unique<TGTforGlobalMsgBuffer>()) {
  fGTMsgBuf->fill(nullptr);
  WriteThreadLog("+++++++ Поток БД : " + FullName());
}

TGTforGlobal::~TGTforGlobal() {
  try {
    WriteThreadLog("------- Поток БД : " + FullName());
    if (Started() && !Finished() && !FreeOnTerminate()) {
      Terminate();
      WaitFor();
    }
  } catch (const std::exception& E) {
    KrnLogError("(" + FullName() + ") TGTforGlobal.Destroy", E.what());
  }
}

std::string TGTforGlobal::NameThr() const {
  std::lock_guard lock(fNameLock);
  return fNameThr;
}

void TGTforGlobal::SetNameThr(std::string Value) {
  std::lock_guard lock(fNameLock);
  fNameThr = std::move(Value);
}

std::string TGTforGlobal::FullName() const { return NameThr() + fParentCompName; }

void TGTforGlobal::TerminatedSet() { KrnNotifyFlagWaiters(); }

void TGTforGlobal::SetEnableExecWoDBConnect(bool Value) noexcept {
  FEnableExecWoDBConnect.store(Value);
  KrnNotifyFlagWaiters();
}

bool TGTforGlobal::PutGTMsgOntoBuffer(void*& msg) {
  if (!FQueueingEnabled.load()) return false;
  try {
    std::lock_guard lock(fCritSect);
    const std::int32_t head = fGTMsgBuf_Head.load(std::memory_order_relaxed);
    std::int32_t next = head + 1;
    if (next >= kGTMsgBufferSlots) next = 0;
    if (next == fGTMsgBuf_Tail.load(std::memory_order_acquire)) return false;
    (*fGTMsgBuf)[head] = msg;
    fGTMsgBuf_Head.store(next, std::memory_order_release);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("TGTforGlobal.PutGTMsgOntoBuffer:", E.what());
    return false;
  }
}

bool TGTforGlobal::GetGTMsgFromBuffer(void*& msg) {
  const std::int32_t tail = fGTMsgBuf_Tail.load(std::memory_order_relaxed);
  if (tail == fGTMsgBuf_Head.load(std::memory_order_acquire)) return false;
  msg = (*fGTMsgBuf)[tail];
  (*fGTMsgBuf)[tail] = nullptr;
  const std::int32_t next = tail + 1 >= kGTMsgBufferSlots ? 0 : tail + 1;
  fGTMsgBuf_Tail.store(next, std::memory_order_release);
  return true;
}

void TGTforGlobal::DropGTMsgBuffer() {
  try {
    std::lock_guard lock(fCritSect);
    fGTMsgBuf->fill(nullptr);
    fGTMsgBuf_Tail.store(0, std::memory_order_release);
    fGTMsgBuf_Head.store(0, std::memory_order_release);
  } catch (const std::exception& E) {
    KrnLogError("TGTforGlobal.DropGTMsgBuffer", E.what());
  }
}

std::int32_t TGTforGlobal::GetGTMsgBufferCount() const {
  const std::int32_t count = fGTMsgBuf_Head.load(std::memory_order_acquire) -
                             fGTMsgBuf_Tail.load(std::memory_order_acquire);
  return count < 0 ? count + kGTMsgBufferSlots : count;
}

void TGTforGlobal::DoSleep(bool UseShortDelay, std::int32_t SleepValue) {
  if (SleepValue > 0) {
    KrnSleep(SleepValue);
  } else {
    KrnSleep(UseShortDelay ? fShortDelay.load() : fLongDelay.load());
  }
  fdtCheck.store(KrnNow());
}

bool TGTforGlobal::CheckIsAlive() const {
  return KrnMsBetween(fdtCheck.load(), KrnNow()) < kAliveLimitMs;
}

void TGTforGlobal::DoLogError(const std::string& s) {
  try {
    const TDateTime now = KrnNow();
    const TDateTime last = fdtError.load();
    if (KrnMsBetween(last, now) > kStallLimitMs) {
      KrnLogInfo("    !!!!! Поток " + NameThr() + " проспал больше минуты c " +
                 DateTimeToLogStr(last) + " по " + DateTimeToLogStr(now) + " в позиции: " + s);
    }
    fdtError.store(now);
  } catch (const std::exception& E) {
    KrnLogError("TGTforGlobal.DoLogError", E.what());
  }
}

}  // namespace qardoa::krn
