// Process-wide facts and services of every framework program: the program's file and
// name, the product's system folders, the run-mode switches, the private temporary
// folder of the process, the run-information file, deferred initialisation and the
// fatal-error report.
//
// System folders: EtcDir "/etc/orvex/qardoa", LogDir "/var/log/orvex/qardoa", DataDir
// "/var/opt/orvex/qardoa", RunDir "/run/orvex/qardoa". Each can be moved, for tests and for
// a local run, by (first match wins)
//   1. SetEtcDir / SetLogDir / SetDataDir / SetRunDir (an empty text removes the setting);
//   2. the environment variables QARDOA_ETC_DIR, QARDOA_LOG_DIR, QARDOA_DATA_DIR,
//      QARDOA_RUN_DIR (when set and not empty).
// A trailing "/" is dropped.
//
// Temporary folders: <TMP>/orvex/qardoa/<AppName>/<32 hex>/, where <TMP> is the first of
// TMP, TMPDIR, TEMP that is set, else "/tmp". The shared folders below <TMP> are created
// with mode 1777 and refused when they are symbolic links; the program folder gets 0775
// and the process folder 0700. The process folder holds the locked keep file
// ".qrdkeeptmp" and the run-information file ".qrdruninfo" ("pid\nuser\ngroup\n").
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa {

// Run-mode flags, set from the exact switches "-SILENT" and "-STRICT".
inline constexpr std::uint8_t RUNMODE_SILENT = 1;
inline constexpr std::uint8_t RUNMODE_STRICT = 2;

// The texts of booleans throughout the framework.
inline constexpr std::string_view TrueBoolStr = "1";
inline constexpr std::string_view FalseBoolStr = "0";
std::string BoolToStr(bool Value);

// Process facts.
const std::string& AppFileName();
const std::string& AppName();
const std::string& CurDir();
// "orvex/qardoa"
const std::string& PackagePath();

// System folders, no trailing "/".
std::string EtcDir();
std::string LogDir();
std::string DataDir();
std::string RunDir();
void SetEtcDir(std::string Dir);
void SetLogDir(std::string Dir);
void SetDataDir(std::string Dir);
void SetRunDir(std::string Dir);

// True when all bits of Flags are set in the run-mode flags of this process.
bool IsRunMode(std::uint8_t Flags);
// The run-mode flags that the arguments (program path excluded) set.
std::uint8_t ParseRunModes(const std::vector<std::string>& Args);

std::int32_t GetPid();
// Names of the real user and group, "USER" and "GROUP" when they cannot be read.
// 32 lower-case hex digits of a random (version 4) GUID, from the system's random source.
std::string NewGuidText();

std::string GetUserName();
std::string GetGroupName();

// Writes ".qrdruninfo" into Folder, replacing an old one; raises ESystemException.
void WriteRunInfo(const std::string& Folder);
// True when Folder holds ".qrdruninfo" whose first line is a whole number > 0.
bool ReadRunInfo(const std::string& Folder, std::int32_t& Pid);

// Deletes everything below Folder, then Folder itself when RemoveRoot. Symbolic links are
// removed, never followed. Answers whether everything asked for is gone.
bool DeleteTree(const std::string& Folder, bool RemoveRoot);

// The private temporary folder of a process below a shared temporary base.
class TProcessTempDir {
 public:
  // SystemTemp: the system temporary folder; PackagePath: "orvex/qardoa".
  TProcessTempDir(std::string SystemTemp, std::string PackagePath, std::string AppName);
  TProcessTempDir(const TProcessTempDir&) = delete;
  TProcessTempDir& operator=(const TProcessTempDir&) = delete;
  // Removes the process folder when this process holds it.
  ~TProcessTempDir();

  const std::string& TempBase() const { return fTempBase; }
  const std::string& AppTempRoot() const { return fAppTempRoot; }
  // The process folder without a trailing "/", empty before ChooseFolder.
  std::string Folder() const;

  // Removes the folders of processes that are gone (see the .cpp for the rule).
  void SweepStaleTempDirs();
  // Picks a fresh name for the process folder.
  void ChooseFolder();
  // Makes sure the process folder exists, with its keep file and run-information file.
  bool EnsureTempDir();
  // EnsureTempDir, then the folder with a trailing "/"; raises Exception("Failed to access
  // temp folder <path>").
  std::string TempDir();

 private:
  bool EnsureSharedFolders();
  bool CreateProcessFolder();
  bool TryCreateProcessFolder();
  void CloseKeepFile();

  const std::string fSystemTemp;
  const std::string fPackagePath;
  const std::string fTempBase;
  const std::string fAppTempRoot;
  mutable std::mutex fLock;
  std::string fFolder;
  int fKeepFile = -1;
  std::int32_t fOwnerPid = 0;
};

// The process temp folder with a trailing "/"; see TProcessTempDir::TempDir.
std::string TempDir();
bool EnsureTempDir();
// The temp base and program temp root of this process.
std::string TempBase();
std::string AppTempRoot();

// Deferred initialisation: routines run once by FlushDeferInitialization, in registration
// order (Priority is kept but orders nothing). A routine that raises ends the process
// through WriteFatal.
void DeferInitialization(std::string ModuleName, std::function<void()> Routine,
                         std::int32_t Priority);
void FlushDeferInitialization();

// The fatal-error sink: one text per report. The application log facade installs its
// error log here.
using TFatalErrorSink = std::function<void(const std::string& Text)>;
void SetFatalErrorSink(TFatalErrorSink Sink);

// How a fatal report ends the process. The application runner installs its own halt, which
// ends the process without running static destructors under live threads; without one the
// C library's exit runs.
using THaltRoutine = std::function<void(int ExitCode)>;
void SetHaltRoutine(THaltRoutine Halt);

// Shows a report; answers true when it has shown it (no crash file is written then).
using TFatalWriter = std::function<bool(const std::string& Text)>;

// The fatal-error report: to the sink, to Writer or else a crash file "!FATAL!<AppFileName>
// <pid>_<stamp>" in LogDir, then, unless NoHalt, ends the process with exit code 255 or the
// ReturnCode of an EReturnException. An ENofatalException reports nothing.
void WriteFatal(const std::exception& E, std::string_view RoutineName, std::string_view Details,
                const TFatalWriter& Writer = {}, bool NoHalt = false);

// Call-trace hook called on entry and finalisation of framework routines; does nothing.
inline void TraceCall(std::string_view, std::string_view, std::string_view, bool = false) {}

}  // namespace qardoa
