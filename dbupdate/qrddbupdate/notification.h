// The library's one way out: the caller's notification callback. Log lines, progress,
// journal entries and status texts all reach the caller through it, synchronously on the
// calling thread; without a callback the library is silent (it keeps no log file).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "dbupdate/include/qrddbupdate_abi.h"

namespace qardoa::dbup {

// Stores the callback (null removes it); true when it is not null.
bool SetNotifyCallback(qrd_notify_func Callback) noexcept;
qrd_notify_func NotifyCallback() noexcept;

// Debug lines are sent only while this is on.
void SetDebugFlag(bool Value) noexcept;
bool DebugFlag() noexcept;

// The four log writers (event type 4, the level in Param2). An error raised by the callback
// is dropped here: a log line never ends the work it reports on.
void LogInfo(std::string_view Text) noexcept;
void LogDebug(std::string_view Text) noexcept;
void LogError(std::string_view Text) noexcept;
void LogException(std::string_view Text) noexcept;

// Progress of a step (event type 1): progress in hundredths of a percent (0..10000) or -1,
// a stage code or -1.
void SendSplashData(std::string_view Text, std::int32_t ProgressPercent, std::int32_t StepNum) noexcept;
// A journal line (event type 2): level 1 information, 7 error.
void SendJournalData(std::string_view Text, std::int32_t Level) noexcept;
// The journal's final state (event type 2, Param1 1): 1 finished with notes, 7 with errors.
void SendJournalState(std::string_view Text, std::int32_t State) noexcept;
// Asks the caller to show the journal (event type 2, Param1 100).
void ShowJournalError() noexcept;
// A status text (event type 3). An error raised by the callback passes to the caller, whose
// handler reports it.
void SendStatusText(std::string_view Text, std::int32_t Number);

// The message of a caught exception ("unknown error" for one that is no std::exception).
std::string ErrorMessage(const std::exception_ptr& Error);

}  // namespace qardoa::dbup
