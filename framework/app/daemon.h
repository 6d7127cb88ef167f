// Running a framework program as a single instance and as a Linux daemon: the
// exclusive-run pid file, turning the process into a daemon, stopping a running daemon
// through its pid link, the last-resort kill watchdog, file permission bits and the
// physical memory figures.
//
// Run files, all in RunDir (root_services.h):
//   "<name>.pid"   the exclusive-run pid file: the process id in decimal, no line end;
//   "d/<daemon>"   the daemon link: a symbolic link to the exclusive-run pid file.
//
// Signals reach the program only as atomic flags: the handler records the signal, and
// Daemon::DispatchSignals, called from the program's own loop, runs the handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "framework/base/exceptions.h"

namespace qardoa {

// Permission bits of a file; a set is a bit mask with bit n for member n.
enum TFsAttribute : std::uint8_t {
  faUsrRead,
  faUsrWrite,
  faUsrExecute,
  faGrpRead,
  faGrpWrite,
  faGrpExecute,
  faOthRead,
  faOthWrite,
  faOthExecute,
};
using TFsAttributes = std::uint16_t;

constexpr TFsAttributes FsAttributes(std::initializer_list<TFsAttribute> Members) {
  TFsAttributes set = 0;
  for (const TFsAttribute member : Members) set = static_cast<TFsAttributes>(set | (1u << member));
  return set;
}
// The mode bits of a set (faUsrRead 0o400 … faOthExecute 0o001).
std::uint32_t FsAttributesToMode(TFsAttributes Mode);
// Sets the file's permission bits; true on success.
bool SetFileMode(const std::string& Path, TFsAttributes Mode);

// Which memory figures a query filled.
enum TMeminfoItem : std::uint8_t { miiWorkSet, miiPhys, miiPagfile, miiVirt };
using TMeminfoItems = std::uint8_t;  // bit n for member n
// Page size x physical pages and page size x available pages, answering [miiPhys]; the
// empty set (outputs untouched) when any of the three system figures is not positive.
TMeminfoItems PhysMemoryInfo(std::int64_t& Total, std::int64_t& Available);

// The id in the pid file at Path, when it names a live process; otherwise the file is
// deleted and 0 answered. Never raises.
std::int32_t ReadPidFile(const std::string& Path);
// Writes this process's id into Path (folders created), replacing the file; the id, or 0
// when anything failed.
std::int32_t WritePidFile(const std::string& Path);

using TRunningNotice = std::function<void(std::int32_t Pid)>;
// Claims the single-instance lock RunDir/"<Name>.pid". When a live process holds it,
// calls OnRunning with its id (without OnRunning the process ends with exit code 0).
// Raises Exception "Failed to create PID.file: <path>" when the own id cannot be written.
void CreatePidFile(const std::string& Name, const TRunningNotice& OnRunning);
// The exclusive-run pid file this process holds, empty when none.
std::string ExclusivePidFile();
// Process end: deletes the exclusive-run pid file this process holds.
void ReleasePidFile();

class EDaemonTerminateException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EDaemonTerminateException)
  using Exception::Exception;
};

using TDaemonProc = std::function<void()>;

class Daemon {
 public:
  Daemon() = delete;

  // RunDir + "/d/<DaemonName>": the daemon link.
  static std::string Pidfile(const std::string& DaemonName);
  // Forks. Answers false in the starting process after 1 s, with Pid = the daemon's id;
  // true in the daemon (Pid = 0), which owns the exclusive-run pid file and the daemon
  // link, runs in a session of its own, ignores SIGCHLD and records SIGHUP and SIGTERM
  // (SIGTERM runs DaemonStop at the next DispatchSignals). With Mute the standard streams
  // go to /dev/null. Raises when no exclusive-run pid file is held.
  static bool Start(const std::string& DaemonName, std::int32_t& Pid, TDaemonProc DaemonStop,
                    TDaemonProc DaemonUsr1, TDaemonProc DaemonUsr2, bool Mute);
  // Sends SIGTERM to the daemon named by its link; true when it was sent (the link is
  // then removed). A stale link is removed. Pid is 0 when no daemon was found. Does not
  // wait for the daemon to end.
  static bool Stop(const std::string& DaemonName, std::int32_t& Pid);
  // Starts the kill watchdog: after DelayMs it reports itself through WriteFatal (routine
  // "Daemon.Terminate", details "SIGKILL") and kills its own process with SIGKILL.
  static void Terminate(std::uint32_t DelayMs = 15000);
  // Runs the handlers of the signals recorded since the last call, on the calling thread.
  static void DispatchSignals();
};

}  // namespace qardoa
