// Flag files: programs that share a file (the main configuration file, the standby folder)
// keep each other out of it with an empty "<name>.ff" file beside it. The file exists while
// one holder has the flag; its modification time is the moment of capture.
//
// A capture creates the flag exclusively (the only race is that atomic create), retries
// every Checkfreq ms up to Trycount times, and breaks a flag that two attempts in a row
// saw unchanged and 61 or more seconds old. A holder therefore finishes well within a
// minute. A release deletes the flag only while the path still names the file this object
// created, so a flag broken and re-taken by someone else is never removed.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "framework/base/exceptions.h"

namespace qardoa {

// Every attempt of a capture failed; the message is the flag path.
class EFileflagCaptureFailed : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFileflagCaptureFailed)
  using Exception::Exception;
};

// A folder that does not exist; the message is the folder.
class EDirectoryNotFoundException : public EOSError {
 public:
  QARDOA_EXCEPTION_CLASS(EDirectoryNotFoundException)
  explicit EDirectoryNotFoundException(std::string Folder);
};

class TFileflag {
 public:
  // Seconds a flag must stay unchanged before a waiter takes it as abandoned.
  static constexpr std::int64_t AbandonedAgeSeconds = 61;

  // Prepares the flag ADir + "/" + AName + ".ff"; takes nothing. With Force the folder is
  // created with its parents; a folder that is missing then raises
  // EDirectoryNotFoundException.
  TFileflag(const std::string& ADir, const std::string& AName, bool Force, std::uint32_t Checkfreq,
            std::uint32_t Trycount);
  // Releases the flag (or ends a running capture).
  ~TFileflag();
  TFileflag(const TFileflag&) = delete;
  TFileflag& operator=(const TFileflag&) = delete;

  // Takes the flag; false when every attempt failed or Release ended the capture.
  bool Capture();
  // A new object holding the flag; raises EFileflagCaptureFailed (message = flag path).
  static std::unique_ptr<TFileflag> Capture(const std::string& Dir, std::uint32_t Trycount,
                                            const std::string& Name, std::uint32_t Checkfreq,
                                            bool Force);
  // Gives the flag back; from another thread it ends that thread's capture after at most
  // its current attempt.
  void Release();

  const std::string& FileName() const noexcept { return fName; }
  bool Held() const;

  // Called at the start of every attempt with its number (1, 2, …), before the flag file is
  // looked at; lets tests act between attempts without depending on timing.
  void SetAttemptHook(std::function<void(std::uint32_t Attempt)> Hook);

 private:
  bool TryCreate();
  void BreakIfAbandoned(std::int64_t& RememberedSec, std::int64_t& RememberedNsec);
  void WaitBrake();
  void ResetBrake();
  void SignalBrake();

  std::uint32_t fTimeout = 0;
  std::string fName;
  int fHandle = -1;
  dev_t fDev = 0;
  ino_t fIno = 0;
  std::uint32_t fTries = 0;
  std::atomic<bool> fActive{false};
  std::mutex fBrakeLock;
  std::condition_variable fBrakeSignal;
  bool fBrake = false;
  mutable std::mutex Cs;
  std::function<void(std::uint32_t)> fAttemptHook;
};

}  // namespace qardoa
