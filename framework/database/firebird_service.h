// The Firebird service manager: server version, shutdown and on-line, backup and restore,
// run by the engine (the embedded one for a local server, else the server's) without any
// outside program. Each call attaches to the service manager for itself and detaches again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qardoa {

struct TFbServiceParams {
  // Empty or local: the embedded engine of this process.
  std::string Host;
  std::uint16_t Port = 0;
  bool Remote = false;
  std::string UserName = "SYSDBA";
  std::string Password;
};

// How a shutdown treats the work that is going on.
enum class TFbShutdownMode : std::uint8_t { Force, DenyTransactions, DenyAttachments };

using TFbServiceOutput = std::function<void(const std::string& Line)>;

class TFbService {
 public:
  // The server's version text, such as "LI-V3.0.11.33637 Firebird 3.0".
  static std::string ServerVersion(const TFbServiceParams& Params);
  // Multi-user shutdown of Database with Mode, waiting at most TimeoutSeconds.
  static void Shutdown(const TFbServiceParams& Params, const std::string& Database,
                       TFbShutdownMode Mode, std::uint32_t TimeoutSeconds);
  static void Online(const TFbServiceParams& Params, const std::string& Database);
  // Backup of Database into one file, without garbage collection, verbose.
  static void Backup(const TFbServiceParams& Params, const std::string& Database,
                     const std::string& BackupFile, const TFbServiceOutput& Output);
  // Restore of one backup file into a new Database (an existing one is not replaced), one
  // table at a time, verbose.
  static void Restore(const TFbServiceParams& Params, const std::string& BackupFile,
                      const std::string& Database, std::uint32_t PageSize,
                      const TFbServiceOutput& Output);
};

}  // namespace qardoa
