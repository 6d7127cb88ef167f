// The kernel's start and stop: the ordered start-up of the whole kernel, its closing step
// and the stop in the reverse order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kernel/core/host_check.h"
#include "kernel/core/startup/kernel_timers.h"

namespace qardoa::krn {

class TCfg;

// StartKernel's results.
inline constexpr std::int32_t kStartOk = 1;
inline constexpr std::int32_t kStartDBVersionTooLow = -2;
inline constexpr std::int32_t kStartDBUnreachable = -3;
inline constexpr std::int32_t kStartException = -7;
inline constexpr std::int32_t kStartNotKernelHost = -10;
inline constexpr std::int32_t kStartSettingsUnreadable = -11;

// What the start takes from outside: the settings, the host check's providers, the halt of
// a failed library gate, and the library gates themselves.
struct TKernelStartEnv {
  const TCfg* Settings = nullptr;
  THostCheckEnv Host;
  std::function<void(int ExitCode)> Halt;
  // Each gate answers pass or fail with its text.
  std::function<bool(std::string& Text)> DeviceLibGate;
  std::function<bool(std::string& Text)> MessagingLibGate;
  std::function<bool(std::string& Text)> ChannelLibGate;
  std::function<bool(std::string& Text)> AuxLibGate;
};

// The event-journal library gate: loads Folder/qrdaux.so and checks its version.
inline constexpr std::uint32_t kQrdauxMinVersion = 0x1000001;
bool QrdauxGate(const std::string& Folder, std::string& Text);

// The machine's own providers and gates with Settings.
TKernelStartEnv SystemKernelStartEnv(const TCfg& Settings);

std::int32_t StartKernel(void* Owner, void* Context, bool KeepTimers, const TKernelStartEnv& Env);
void FinalStartingProject(void* Context);
void StopKernel(bool StopServer);
// Drops every connected client link.
void StartProject();

// How long the stop waits for each thread it asked to end.
inline constexpr std::int32_t kThreadJoinLimitMs = 10000;

// The exit code of a start result: its absolute value, at most 255.
int StartExitCode(std::int32_t Result);

}  // namespace qardoa::krn
