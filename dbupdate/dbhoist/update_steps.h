// The steps of a database update that dbhoist runs, one per call: settings, version
// check, creation, a trial update of a temporary copy, an update of a copy beside the
// database, the swap of that copy into place, and the update in place that chains them.
// Each returns a result code; progress goes to the application log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qardoa::dbup {

inline constexpr std::int32_t dbupNothing = 100;
inline constexpr std::int32_t dbupSuccess = 101;
inline constexpr std::int32_t dbupVersionFailed = 103;
inline constexpr std::int32_t dbupTargetNotFound = 104;
inline constexpr std::int32_t dbupCopyNotFound = 105;
inline constexpr std::int32_t dbupUpdateFailed = 106;
inline constexpr std::int32_t dbupNotLocal = 108;
inline constexpr std::int32_t dbupConnectionsFound = 109;
inline constexpr std::int32_t dbupAlreadyExists = 110;
inline constexpr std::int32_t dbupCreateFailed = 111;

// The name of the log that receives the library's notices.
inline constexpr char QrddbupdateLogName[] = "qrddbupdate";

struct TDBUpConfOutput {
  bool fDBLocal = false;
  std::string fDBHost;
  std::string fDBPath;
  std::string fDBPort;
  std::string fDBUsername;
  std::string fDBPassword;
  bool fValid = false;
};

struct TDBUpCheckoutOutput {
  bool fDBLocal = false;
  std::string fDBHost;
  std::string fDBPath;
  std::string fDBPort;
  std::string fDBUsername;
  std::string fDBPassword;
  std::int32_t fDBVer = 0;
  bool fValid = false;
};

// The configured connection and the Firebird client folder.
struct TDBUpSettings {
  std::string Host;
  std::string Path;
  std::string Port;
  std::string Username;
  std::string Password;
  std::string ClientFolder;
};
// Where the steps read the configuration: the program's configuration object unless a
// test sets another reader (none: back to the configuration object).
using TDBUpSettingsReader = std::function<TDBUpSettings()>;
void SetDBUpSettingsReader(TDBUpSettingsReader Reader);
TDBUpSettings DBUpSettings();

// rename(2) as the swap uses it; a test replaces it to make a renaming fail.
using TDBUpRenameFunc = std::function<int(const std::string& From, const std::string& To)>;
void SetDBUpRenameFunc(TDBUpRenameFunc Func);

// An empty host is the embedded engine on this computer.
bool DBUpIsLocal(const std::string& Host);

std::int32_t DBUpConfigExecute(TDBUpConfOutput& Output);
std::int32_t DBUpConfgetExecute(const std::string& OutputPath);

std::int32_t DBUpCheckoutExecute(const std::string& dbhost, const std::string& dbpath,
                                 const std::string& dbport, const std::string& dbusername,
                                 const std::string& dbpassword, const std::string& appver,
                                 TDBUpCheckoutOutput& Output);
std::int32_t DBUpCheckoutExecute(const std::string& dbhost, const std::string& dbpath,
                                 const std::string& dbport, const std::string& dbusername,
                                 const std::string& dbpassword, const std::string& appver,
                                 const std::string& OutputPath);
std::int32_t DBUpCheckoutExecute(const std::string& appver, const std::string& OutputPath,
                                 const std::string& dbpath);

std::int32_t DBUpMakeExecute(const std::string& dbhost, const std::string& dbpath,
                             const std::string& dbport, const std::string& dbusername,
                             const std::string& dbpassword, std::int32_t dbver,
                             const std::string& appver);
std::int32_t DBUpMakeExecute(std::int32_t dbver, const std::string& appver,
                             const std::string& dbpath);

std::int32_t DBUpDryRunExecute(const std::string& dbhost, const std::string& dbpath,
                               const std::string& dbport, const std::string& dbusername,
                               const std::string& dbpassword, std::int32_t dbver,
                               const std::string& appver);

// Errors of the connection list, the copy and the update pass to the caller.
std::int32_t DBUpCopyUpdateExecute(const std::string& dbhost, const std::string& dbpath,
                                   const std::string& dbport, const std::string& dbusername,
                                   const std::string& dbpassword, std::string& output,
                                   std::int32_t dbver, const std::string& appver);

std::int32_t DBUpSwapCommitExecute(const std::string& srcfile, const std::string& dstfile,
                                   std::string& output);

std::int32_t DBUpDoitExecute(const std::string& dbhost, const std::string& dbpath,
                             const std::string& dbport, const std::string& dbusername,
                             const std::string& dbpassword, std::int32_t dbver,
                             const std::string& appver);
std::int32_t DBUpDoitExecute(std::int32_t dbver, const std::string& appver,
                             const std::string& dbpath);

}  // namespace qardoa::dbup
