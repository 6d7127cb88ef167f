#include "framework/system/terminal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/base/command_line.h"
#include "framework/base/format.h"
#include "framework/base/mutable_integer.h"
#include "framework/base/root_services.h"
#include "framework/log/logger.h"
#include "framework/text/conversions.h"

namespace qardoa {

namespace {

constexpr std::uint32_t MinWatchTimeout = 100;
constexpr int ReadBufferSize = 1024;
constexpr char SecretMask[] = "********";

// A manual-reset event.
class TSignal {
 public:
  void Set() {
    {
      std::lock_guard lock(fLock);
      fSet = true;
    }
    fWake.notify_all();
  }
  void Wait() {
    std::unique_lock lock(fLock);
    fWake.wait(lock, [this] { return fSet; });
  }
  bool WaitFor(std::uint32_t Ms) {
    std::unique_lock lock(fLock);
    return fWake.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return fSet; });
  }

 private:
  std::mutex fLock;
  std::condition_variable fWake;
  bool fSet = false;
};

// One run, shared by the caller and the worker; whichever lets go last frees it.
struct TTerminalRun {
  std::string Program;
  std::string Arguments;
  std::string CommandLine;
  TTerminalOutputProc OnOutput;
  TTerminalExitProc OnExit;
  std::atomic<bool> Running{false};
  std::atomic<bool> Idle{false};
  std::atomic<bool> Started{false};
  std::atomic<bool> Error{false};
  std::mutex ErrorLock;
  std::string ErrorMessage;
  std::unique_ptr<TSignal> StartSignal;
  std::unique_ptr<TSignal> DoneSignal;
  std::int32_t RunId = 0;
};

struct TTerminalModule {
  std::mutex Lock;
  bool TermLog = false;
  bool TermThRun = false;
  std::shared_ptr<TLogger> Trace;
  std::unique_ptr<TMutableInteger> Counter;
  std::mutex SecretsLock;
  std::vector<std::string> Secrets;
};

TTerminalModule& TerminalModule() {
  static auto* module = new TTerminalModule;
  return *module;
}

std::uint64_t ThreadId() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

std::shared_ptr<TLogger> TraceLog() {
  auto& module = TerminalModule();
  std::lock_guard lock(module.Lock);
  return module.Trace;
}

void Trace(const TTerminalRun& Run, const std::string& Text) {
  const auto log = TraceLog();
  if (!log) return;
  log->Write(Format("%x|%.10x %s", Run.RunId, ThreadId(), MaskTerminalSecrets(Text)));
}

void Deliver(TTerminalRun& Run, const std::string& Chunk, bool& GoOn) {
  std::size_t from = 0;
  while (GoOn && from < Chunk.size()) {
    const auto lf = Chunk.find('\n', from);
    const std::string line =
        Chunk.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
    from = lf == std::string::npos ? Chunk.size() : lf + 1;
    Trace(Run, "> " + line);
    GoOn = Run.OnOutput(line);
  }
}

void ReadPipe(TTerminalRun& Run, std::FILE* Pipe) {
  bool goOn = true;
  char buffer[ReadBufferSize];
  while (goOn && Run.Running && std::fgets(buffer, sizeof buffer, Pipe)) {
    Deliver(Run, BufToStr(reinterpret_cast<const std::uint8_t*>(buffer), sizeof buffer), goOn);
    Run.Idle = false;
  }
}

// The reader work, on the caller's thread or a worker.
void ReaderWork(const std::shared_ptr<TTerminalRun>& Run) {
  Trace(*Run, "!start");
  try {
    if (Run->StartSignal) Run->StartSignal->Wait();
    if (Run->Running) {
      std::FILE* pipe = ::popen((Run->CommandLine + " 2>&1").c_str(), "re");
      if (!pipe) throw ETerminalRunException(Run->Program, Run->Arguments, errno);
      Trace(*Run, Format("handle=%x", reinterpret_cast<std::uintptr_t>(pipe)));
      Run->Started = true;
      int status = -1;
      try {
        if (Run->OnOutput) ReadPipe(*Run, pipe);
      } catch (...) {
        ::pclose(pipe);
        throw;
      }
      status = ::pclose(pipe);
      if (Run->OnExit) Run->OnExit(status);
    }
  } catch (const std::exception& E) {
    std::lock_guard lock(Run->ErrorLock);
    Run->ErrorMessage = E.what();
    Run->Error = true;
  } catch (...) {
    std::lock_guard lock(Run->ErrorLock);
    Run->ErrorMessage = "Unknown exception";
    Run->Error = true;
  }
  if (Run->DoneSignal) Run->DoneSignal->Set();
  Trace(*Run, "!end");
}

// Starts a worker on the reader work and answers its thread id.
std::uint64_t StartWorker(const std::shared_ptr<TTerminalRun>& Run) {
  std::promise<std::uint64_t> tid;
  auto known = tid.get_future();
  std::thread([Run, tid = std::move(tid)]() mutable {
    tid.set_value(ThreadId());
    ReaderWork(Run);
  }).detach();
  return known.get();
}

// The watched wait: the time-out runs anew after each chunk of output.
bool WaitIdle(TTerminalRun& Run, std::uint32_t Timeout) {
  for (;;) {
    Run.Idle = true;
    Trace(Run, Format("wait=%u", Timeout));
    if (Run.DoneSignal->WaitFor(Timeout)) return true;
    if (Run.Idle) return false;
  }
}

// Module start: the switches of the command line and the deferred creation of the trace log.
const bool TerminalModuleStarted = [] {
  ApplyTerminalSwitches(ProcessArguments());
  DeferInitialization("Orvex.Utils.Terminal", StartTerminalTrace, 0);
  return true;
}();

}  // namespace

ETerminalRunException::ETerminalRunException(std::string_view Program, std::string_view Arguments,
                                             std::uint32_t ErrorCode)
    : Exception(MaskTerminalSecrets((ErrorCode != 0 ? Format("[0x%.8x] ", ErrorCode) : "") +
                                    Format("%s %s", Program, Arguments))) {}

ETerminalWaitException::ETerminalWaitException(std::string_view Program,
                                               std::string_view Arguments, TWaitResult WaitResult)
    : Exception(MaskTerminalSecrets(
          Format("%s. %s %s", HWaitResult::ToString(WaitResult), Program, Arguments))),
      fWaitResult(WaitResult) {}

std::string ShellQuote(std::string_view Value) {
  std::string quoted = "'";
  for (const char c : Value) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

TTerminalSecret::TTerminalSecret(std::string Value) : fValue(std::move(Value)) {
  if (fValue.empty()) return;
  auto& module = TerminalModule();
  std::lock_guard lock(module.SecretsLock);
  module.Secrets.push_back(fValue);
}

TTerminalSecret::~TTerminalSecret() {
  if (fValue.empty()) return;
  auto& module = TerminalModule();
  std::lock_guard lock(module.SecretsLock);
  const auto it = std::find(module.Secrets.begin(), module.Secrets.end(), fValue);
  if (it != module.Secrets.end()) module.Secrets.erase(it);
}

std::string MaskTerminalSecrets(std::string Text) {
  std::vector<std::string> forms;
  {
    auto& module = TerminalModule();
    std::lock_guard lock(module.SecretsLock);
    for (const auto& secret : module.Secrets) {
      forms.push_back(secret);
      const std::string quoted = ShellQuote(secret);
      forms.push_back(quoted.substr(1, quoted.size() - 2));  // its text inside the quotes
    }
  }
  // Longer forms first, so a secret inside another one leaves no part of the longer in clear.
  std::sort(forms.begin(), forms.end(),
            [](const std::string& A, const std::string& B) { return A.size() > B.size(); });
  for (const auto& form : forms) {
    for (auto pos = Text.find(form); pos != std::string::npos; pos = Text.find(form, pos)) {
      Text.replace(pos, form.size(), SecretMask);
      pos += sizeof SecretMask - 1;
    }
  }
  return Text;
}

void ApplyTerminalSwitches(const std::vector<std::string>& Args) {
  auto& module = TerminalModule();
  std::lock_guard lock(module.Lock);
  module.TermLog = HasSwitch(Args, "termlog");
  module.TermThRun = HasSwitch(Args, "termthrun");
  if (module.TermLog) {
    if (!module.Counter) module.Counter = std::make_unique<TMutableInteger>(0, true);
  } else {
    module.Trace.reset();
  }
}

void StartTerminalTrace() {
  auto& module = TerminalModule();
  std::lock_guard lock(module.Lock);
  if (!module.TermLog || module.Trace) return;
  module.Trace = std::make_shared<TLogger>(Format("%s%u~term", AppName(), GetPid()), LogDir(),
                                           false, lchTerm, LoggerMuteOff);
}

bool RunTerminalCommand(const std::string& Program, const std::string& Arguments,
                        const TTerminalOutputProc& OnOutput, std::uint32_t Timeout,
                        const TTerminalCommandProc& OnCommand) {
  return RunTerminalCommand(Program, Arguments, nullptr, OnOutput, Timeout, OnCommand);
}

bool RunTerminalCommand(const std::string& Program, const std::string& Arguments,
                        const TTerminalExitProc& OnExit, const TTerminalOutputProc& OnOutput,
                        std::uint32_t Timeout, const TTerminalCommandProc& OnCommand) {
  auto run = std::make_shared<TTerminalRun>();
  run->Program = Program;
  run->Arguments = Arguments;
  run->OnOutput = OnOutput;
  run->OnExit = OnExit;
  bool threaded = false;
  {
    auto& module = TerminalModule();
    std::lock_guard lock(module.Lock);
    if (module.Trace && module.Counter) run->RunId = module.Counter->IncAndGet();
    threaded = module.TermThRun;
  }
  run->CommandLine = Program + " " + Arguments;
  if (OnCommand) OnCommand(MaskTerminalSecrets(run->CommandLine));
  Trace(*run, ":\\> " + run->CommandLine);
  run->Error = false;
  run->Started = false;
  run->Running = true;

  bool result = false;
  bool detached = false;
  std::exception_ptr leaving;
  try {
    if (Timeout == 0 && !threaded) {
      ReaderWork(run);
      result = run->Started;
    } else if (OnOutput) {
      const std::uint32_t timeout = std::max(Timeout, MinWatchTimeout);
      run->StartSignal = std::make_unique<TSignal>();
      run->DoneSignal = std::make_unique<TSignal>();
      Trace(*run, Format("thread=0x%x", StartWorker(run)));
      run->StartSignal->Set();
      if (!WaitIdle(*run, timeout)) {
        Trace(*run, "timeout");
        run->Running = false;
        throw ETerminalWaitException(Program, Arguments, wrTimeout);
      }
      result = run->Started;
      run->Running = false;
    } else {
      detached = true;  // nobody waits: a later failure to start is not reported
      Trace(*run, Format("thread=0x%x", StartWorker(run)));
      result = true;
    }
  } catch (...) {
    leaving = std::current_exception();
  }
  Trace(*run, "result=" + BoolToStr(result));
  if (!detached && run->Error) {
    std::string message;
    {
      std::lock_guard lock(run->ErrorLock);
      message = run->ErrorMessage;
    }
    throw Exception(MaskTerminalSecrets(message));
  }
  if (leaving) std::rethrow_exception(leaving);
  return result;
}

}  // namespace qardoa
