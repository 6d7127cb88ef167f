// Runs an outside program through the system shell and hands its merged standard output
// and error to a callback line by line: inline, watched by an idle time-out from a worker
// thread, or detached. With the switch "-termlog" every run is traced into a daily log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/system/wait_result.h"

namespace qardoa {

// The pipe to the shell could not be opened.
class ETerminalRunException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ETerminalRunException)
  // "[0x%.8X] " (only for a non-zero code) + "%s %s" of Program and Arguments.
  ETerminalRunException(std::string_view Program, std::string_view Arguments,
                        std::uint32_t ErrorCode);
};

// A watched run stayed silent longer than its time-out.
class ETerminalWaitException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ETerminalWaitException)
  // "%s. %s %s" of the wait-result text, Program and Arguments.
  ETerminalWaitException(std::string_view Program, std::string_view Arguments,
                         TWaitResult WaitResult);
  TWaitResult WaitResult() const noexcept { return fWaitResult; }

 private:
  TWaitResult fWaitResult;
};

// One output line, one character per byte; false stops the delivery.
using TTerminalOutputProc = std::function<bool(const std::string& Line)>;
// The status that closing the pipe returned (the shell's wait status).
using TTerminalExitProc = std::function<void(int Status)>;
// The command line, once, before anything runs (secrets masked).
using TTerminalCommandProc = std::function<void(const std::string& CommandLine)>;

// Runs "Program Arguments 2>&1". Timeout 0 (without "-termthrun") runs inline on the
// calling thread; otherwise a worker reads the pipe: with an output callback the caller
// waits with an idle time-out of at least 100 ms (raising ETerminalWaitException when the
// program stays silent longer), without one the run is detached and true is returned at
// once. Returns whether the program was started; a failure of the reader (the pipe, a
// callback) is raised as a plain Exception with its message.
bool RunTerminalCommand(const std::string& Program, const std::string& Arguments,
                        const TTerminalOutputProc& OnOutput, std::uint32_t Timeout,
                        const TTerminalCommandProc& OnCommand = nullptr);
bool RunTerminalCommand(const std::string& Program, const std::string& Arguments,
                        const TTerminalExitProc& OnExit, const TTerminalOutputProc& OnOutput,
                        std::uint32_t Timeout, const TTerminalCommandProc& OnCommand = nullptr);

// Value as one shell word: in single quotes, each "'" written as '\''. Every value put
// into a command line must pass through it.
std::string ShellQuote(std::string_view Value);

// Registers a secret (a password put into Arguments) for its lifetime: it is replaced by
// "********" in trace lines, the command text handed to the command callback and
// exception messages, also in its shell-quoted form. The program still gets the real
// arguments.
class TTerminalSecret {
 public:
  explicit TTerminalSecret(std::string Value);
  ~TTerminalSecret();
  TTerminalSecret(const TTerminalSecret&) = delete;
  TTerminalSecret& operator=(const TTerminalSecret&) = delete;

 private:
  std::string fValue;
};

// Text with every registered secret masked.
std::string MaskTerminalSecrets(std::string Text);

// Reads "-termlog" and "-termthrun" (any letter case) from the arguments; the module
// does this with the command line when it starts. Turning "termlog" off drops the trace
// log.
void ApplyTerminalSwitches(const std::vector<std::string>& Args);
// Creates the trace log in LogDir when "termlog" is on (the module's deferred
// initialisation; may be called again, it creates the log once).
void StartTerminalTrace();

}  // namespace qardoa
