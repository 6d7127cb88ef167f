// The kernel's two calls into the program's main log. Every kernel exception handler
// reports through KrnLogError with its qualified routine name; a report that memory ran
// out also raises KrnOutOfMemory, which the request server checks before it builds a
// large answer.
#pragma once

#include <atomic>
#include <exception>
#include <string_view>

namespace qardoa::krn {

// Set by KrnLogError on any thread, cleared by the request server.
extern std::atomic<bool> KrnOutOfMemory;

// Where, a blank and Text as one line of the error log; sets KrnOutOfMemory when Text
// holds "Out of memory" (case-sensitive). Never raises.
void KrnLogError(std::string_view Where, std::string_view Text) noexcept;

// Text as an information line at the release level, so it is written at every level.
// Never raises.
void KrnLogInfo(std::string_view Text) noexcept;

// Runs Fn for an entry point that must never raise: an exception is logged under Where
// and Empty answered.
template <class T, class F>
T KrnGuarded(std::string_view Where, T Empty, F&& Fn) noexcept {
  try {
    return Fn();
  } catch (const std::exception& e) {
    KrnLogError(Where, e.what());
  } catch (...) {
    KrnLogError(Where, "unknown exception");
  }
  return Empty;
}

}  // namespace qardoa::krn
