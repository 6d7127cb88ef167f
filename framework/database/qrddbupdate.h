// The update tool's binding to the database creation and update library "qrddbupdate.so",
// loaded by file name at run time. Six exports are bound and offered as operations with a
// fixed argument order; the library's notices go to the notification logger.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbupdate/include/qrddbupdate_abi.h"
#include "framework/base/exceptions.h"
#include "framework/log/logger.h"
#include "framework/text/utf8_chars.h"

namespace qardoa {

// An operation was called while no library is loaded: "DLL not initialized".
class EQrddbupdateUninitializedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EQrddbupdateUninitializedException)
  EQrddbupdateUninitializedException() : Exception("DLL not initialized") {}
};

// A library lacks an export: "<file>@<export>".
class EMethodNotFoundException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EMethodNotFoundException)
  using Exception::Exception;
};

// Receives the trace of Load and Unload.
using TQrddbupdateLogProc = std::function<void(const std::string& Text)>;

class TQrddbupdate {
 public:
  // Loads AFilename when it is not empty.
  explicit TQrddbupdate(const std::string& AFilename = {});
  ~TQrddbupdate();
  TQrddbupdate(const TQrddbupdate&) = delete;
  TQrddbupdate& operator=(const TQrddbupdate&) = delete;

  // The program's instance, loaded on first use from the folder of "-qrddbupd_dir" (else
  // the working folder the program started in). A failed load raises and is tried again
  // by the next call.
  static TQrddbupdate& GetInstance();
  // The library path GetInstance loads for these arguments and start folder.
  static std::string LibraryPath(const std::vector<std::string>& Args, const std::string& StartDir);

  bool IsLoaded() const noexcept { return fHandle != nullptr; }
  const std::string& Filename() const noexcept { return fFilename; }
  // Loads the library and binds its exports; raises EFileNotFoundException, EOSError or
  // EMethodNotFoundException (the library is released again then).
  bool Load(const std::string& AFilename, const TQrddbupdateLogProc& Logger = nullptr);
  void Unload(const TQrddbupdateLogProc& Logger = nullptr);

  bool VersionDBEx(const std::string& ADBHost, const std::string& ADBPort, const std::string& ADBPath,
                   const std::string& ADBUsername, const std::string& ADBPassword,
                   const std::string& AFBBin, const std::string& AVersion, std::int32_t& ADBVer);
  bool CreateDBEx(const std::string& ADBHost, const std::string& ADBPort, const std::string& ADBPath,
                  const std::string& ADBUsername, const std::string& ADBPassword,
                  const std::string& AFBBin, const std::string& AVersion,
                  const std::string& ATemplate, std::int32_t ADBVer);
  bool CreateDBEx(const std::string& ADBHost, const std::string& ADBPort, const std::string& ADBPath,
                  const std::string& ADBUsername, const std::string& ADBPassword,
                  const std::string& AFBBin, const std::string& AVersion, std::int32_t ADBVer);
  bool UpdateDBEx(const std::string& ADBHost, const std::string& ADBPort, const std::string& ADBPath,
                  const std::string& ADBUsername, const std::string& ADBPassword,
                  const std::string& AFBBin, const std::string& AVersion, std::int32_t ADBVer);
  bool ExecuteSomeScriptExFunc(const std::string& ADBHost, const std::string& ADBPort,
                               const std::string& ADBPath, const std::string& ADBUsername,
                               const std::string& ADBPassword, const std::string& AFBBin,
                               const std::string& AText);
  // Empties AList, then asks the library.
  bool GetAttachments(const std::string& ADBHost, const std::string& ADBPort,
                      const std::string& ADBPath, const std::string& ADBUsername,
                      const std::string& ADBPassword, const std::string& AFBBin, bool OnlyActive,
                      std::vector<std::string>& AList);

 private:
  void CheckLoaded() const;

  std::string fFilename;
  void* fHandle = nullptr;
  qrd_VersionDBEx fVersionDBExFunc = nullptr;
  qrd_CreateDBEx fCreateDBExFunc = nullptr;
  qrd_UpdateDBEx fUpdateDBExFunc = nullptr;
  qrd_ExecuteSomeScriptEx fExecuteSomeScriptExFunc = nullptr;
  qrd_SetNotification fSetNotificationFunc = nullptr;
  qrd_GetAttachments fGetAttachments = nullptr;
};

// Sets the logger that receives the library's notices as "event#%d %d %d %s" (none: the
// notices are dropped).
void SetNotifyLogger(std::shared_ptr<ILogger> Logger);


}  // namespace qardoa
