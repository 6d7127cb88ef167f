#include "framework/workers/task_processor.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "framework/base/exceptions.h"

namespace qardoa {

namespace {

// The demangled name without its namespaces and enclosing scopes ("qardoa::TkrnTimer"
// gives "TkrnTimer"); scopes inside template arguments or a function's parameters stay.
std::string ShortClassName(const std::type_info& Type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status), std::free);
  const std::string name = status == 0 && demangled ? demangled.get() : Type.name();
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (depth == 0 && c == ':' && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

}  // namespace

ATaskProcessor::ATaskProcessor() : ASelftitledThread(false) {}

std::string ATaskProcessor::MethodText(const char* Method) const {
  return ShortClassName(typeid(*this)) + Method;
}

void ATaskProcessor::ReportError(const char* Method) {
  try {
    throw;
  } catch (const std::exception& e) {
    OnError(e, MethodText(Method));
  } catch (...) {
    OnError(Exception("unknown exception"), MethodText(Method));
  }
}

void ATaskProcessor::SetBrake() {
  std::lock_guard lock(fSync);
  fBrake = true;
  fWake.notify_all();
}

bool ATaskProcessor::Force() {
  try {
    std::lock_guard lock(fSync);
    if (fExecution) return false;
    fForced = true;
    OnForce();
    fBrake = true;
    fWake.notify_all();
    return true;
  } catch (...) {
    ReportError("Force");
    return false;
  }
}

void ATaskProcessor::TerminatedSet() {
  try {
    SetBrake();
  } catch (...) {
    ReportError("TerminatedSet");
  }
}

bool ATaskProcessor::Process(bool Forced) {
  if (fPaused.load()) return false;
  try {
    return !Task(Forced);
  } catch (...) {
    ReportError("Process");
    return false;
  }
}

void ATaskProcessor::Execute() {
  if (RunAtStart()) SetBrake();
  for (;;) {
    {
      std::lock_guard lock(fSync);
      fExecution = false;
    }
    try {
      // Timeout may take the descendant's locks: it is asked without ours.
      std::uint32_t timeout = Timeout();
      if (timeout == 0) timeout = 1;
      std::unique_lock lock(fSync);
      const auto woken = [this] { return fBrake || Terminated(); };
      if (timeout == INFINITE)
        fWake.wait(lock, woken);
      else
        fWake.wait_for(lock, std::chrono::milliseconds(timeout), woken);
    } catch (...) {
      ReportError("Execute");
    }
    bool forced;
    {
      std::lock_guard lock(fSync);
      fExecution = true;
      forced = fForced;
      fForced = false;
      fBrake = false;
    }
    if (Terminated()) break;
    if (Process(forced)) break;
  }
  {
    std::lock_guard lock(fSync);
    fExecution = false;
  }
  OnFinish();
}

}  // namespace qardoa
