// The application runner: how every framework program starts, runs and ends.
//
// A program's main block calls QardoApp::Run (long-running programs) or
// QardoApp::Instant (one-shot tools) with its own part, TAppModule: the hooks of its
// module App and the factory of its settings (TCfg). Run handles the command-line verbs,
// the single-instance lock, daemon mode, the foreground console, the 100 ms main loop with
// its telemetry and liveness lines, and the orderly stop; its exit codes are
//   0  normal end, a printing verb, "stopd" done, the starter of "startd", a second
//      instance, the console command "quit";
//   1  "stopd" found no daemon or could not stop it;
//   10 after "cfginit", or a configuration that could not be loaded or was converted;
//   11 an unknown verb under -STRICT;
//   255 an exception (or the ReturnCode of an EReturnException).
//
// Every end of the process goes through Halt: the exit hook's log line, the running flag
// cleared, the logs and standard streams flushed, the run files released, then the exit
// without static destructors, since the console thread may still be blocked in a read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/daemon.h"
#include "framework/base/date_time.h"
#include "framework/base/static_object.h"
#include "framework/config/config.h"
#include "framework/system/qardoa_app.h"

namespace qardoa {

// The program's own part.
struct TAppModule {
  // App.Init: once, after the log and the configuration object exist, before loading it.
  std::function<void()> Init;
  // App.OnRun: after the configuration was loaded; starts the work and returns.
  std::function<void()> OnRun;
  // App.Stop: after the main loop (and at the end of Instant).
  std::function<void()> Stop;
  // The program's settings (its module Cfg); empty for a program without them.
  TCfgFactory Cfg;
  // Names the single-instance lock; empty for a program not built for exclusive running.
  std::string InstanceGuid;
};

// The instance GUIDs of the exclusive programs (kernel, replicator, rekon); empty otherwise.
std::string InstanceGuidOf(HQardoAId Code);


// The parts of the runner's work, as it does them.

// The first argument as a verb: "-" and a word, optionally "=" and a value. Without a match
// the verb is the whole argument and Matched is false.
struct TRunnerVerb {
  bool Matched = false;
  std::string Name;
  std::string Value;
};
TRunnerVerb ParseRunnerVerb(const std::string& FirstArgument);

// "-telemetry" seconds (value directly or after ":"); 0 (off) when missing or not a number.
std::int32_t TelemetryInterval(const std::vector<std::string>& Args);
// "-alivectrl" present.
bool AliveControl(const std::vector<std::string>& Args);
// The folder or file of "-config", else EtcDir.
std::string ConfigPathOf(const std::vector<std::string>& Args);

// The systemd unit of the program.
std::string ServiceUnitText();
// Where "-service[=Value]" writes the unit.
std::string ServiceUnitPath(const std::string& Value);
// "<Name>_<ddmmyyhhnnss>_<Pid>.alive"
std::string LivenessFileName(std::string_view Name, TDateTime Start, std::int32_t Pid);
struct TMemoryFigures {
  std::int64_t WorkSet = 0;
  std::int64_t PhysTotal = 0, PhysFree = 0;
  std::int64_t PageTotal = 0, PageFree = 0;
  std::int64_t VirtTotal = 0, VirtFree = 0;
};
// "ПАМЯТЬ | " and the available figures joined with "; "; empty when none is available.
std::string TelemetryLine(TMeminfoItems Items, const TMemoryFigures& Figures);

}  // namespace qardoa
