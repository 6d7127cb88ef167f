#include "dbupdate/qrddbupdate/notification.h"

#include <atomic>

#include "framework/database/qrddbupdate.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::dbup {

namespace {

std::atomic<qrd_notify_func> Callback{nullptr};
std::atomic<bool> Debug{false};

enum : std::int32_t { kSplash = 1, kJournal = 2, kStatus = 3, kLogLine = 4 };
enum : std::int32_t { kInfo = 0, kDebug = 1, kError = 2, kException = 3 };

// Raises whatever the callback raises.
void Notify(std::int32_t EventType, std::int32_t Param1, std::int32_t Param2, std::string_view Text) {
  const qrd_notify_func Fn = Callback.load();
  if (!Fn) return;
  const std::u16string Wide = Utf8ToUtf16(Text);
  Fn(EventType, Param1, Param2, Wide.c_str());
}

void LogLine(std::int32_t Level, std::string_view Prefix, std::string_view Text) noexcept {
  try {
    std::string Line(Prefix);
    Line += Text;
    Notify(kLogLine, 0, Level, Line);
  } catch (...) {
    // the caller's callback failed on a log line: the line is lost, the work goes on
  }
}

// Journal and progress senders report a failed callback as an exception line of their own.
template <class F>
void Guarded(std::string_view Sender, const F& Send) noexcept {
  try {
    Send();
  } catch (...) {
    LogException("TCommonData." + std::string(Sender) + ": " +
                 ErrorMessage(std::current_exception()));
  }
}

}  // namespace

bool SetNotifyCallback(qrd_notify_func Fn) noexcept {
  Callback.store(Fn);
  return Fn != nullptr;
}

qrd_notify_func NotifyCallback() noexcept { return Callback.load(); }

void SetDebugFlag(bool Value) noexcept { Debug.store(Value); }
bool DebugFlag() noexcept { return Debug.load(); }

void LogInfo(std::string_view Text) noexcept { LogLine(kInfo, "", Text); }

void LogDebug(std::string_view Text) noexcept {
  if (Debug.load()) LogLine(kDebug, "[DEBUG] ", Text);
}

void LogError(std::string_view Text) noexcept { LogLine(kError, "[ERROR] ", Text); }

void LogException(std::string_view Text) noexcept { LogLine(kException, "[EXCEPTION] ", Text); }

void SendSplashData(std::string_view Text, std::int32_t ProgressPercent, std::int32_t StepNum) noexcept {
  Guarded("SendSplashData", [&] { Notify(kSplash, ProgressPercent, StepNum, Text); });
}

void SendJournalData(std::string_view Text, std::int32_t Level) noexcept {
  Guarded("SendJournalData", [&] { Notify(kJournal, Level, 0, Text); });
}

void SendJournalState(std::string_view Text, std::int32_t State) noexcept {
  Guarded("SendJournalState", [&] { Notify(kJournal, 1, State, Text); });
}

void ShowJournalError() noexcept {
  Guarded("ShowJournalError", [&] { Notify(kJournal, 100, 0, "Error!"); });
}

void SendStatusText(std::string_view Text, std::int32_t Number) { Notify(kStatus, Number, 0, Text); }

std::string ErrorMessage(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& E) {
    return E.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace qardoa::dbup
