// Maintenance of one Firebird server (host and port): server version, sweep, shutdown,
// on-line, backup, restore and the header page. Each operation drives the server's tool when
// its path is set, else the service manager of the client (sweep and header only by tool).
// Derive from TFirebirdUtils to receive the progress lines of backups and restores.
#pragma once

#include <cstdint>
#include <string>

#include "framework/database/firebird_database.h"
#include "framework/database/firebird_service.h"
#include "framework/database/firebird_tools.h"

namespace qardoa {

class TFirebirdUtils : public AFirebird {
 public:
  using TShutLevel = TFirebirdShutLevel;
  enum TProtocol : std::uint8_t { fpLocal, fpTCPIP };

  // Host 127.0.0.1, port 0, the local protocol, no tool paths.
  TFirebirdUtils();
  // The protocol is TCP/IP unless Host is "127.0.0.1" or "localhost" (any letter case).
  TFirebirdUtils(std::string Host, std::int32_t Port);
  ~TFirebirdUtils() override = default;

  const std::string& Host() const noexcept { return fHost; }
  std::int32_t Port() const noexcept { return fPort; }
  TProtocol Protocol() const noexcept { return fProtocol; }
  const std::string& PathGFIX() const noexcept { return fPathGFIX; }
  const std::string& PathGBAK() const noexcept { return fPathGBAK; }
  const std::string& PathGSTAT() const noexcept { return fPathGSTAT; }
  void SetPathGFIX(std::string Value) { fPathGFIX = std::move(Value); }
  void SetPathGBAK(std::string Value) { fPathGBAK = std::move(Value); }
  void SetPathGSTAT(std::string Value) { fPathGSTAT = std::move(Value); }

  // The database address a tool is given: "host/port:path" over TCP/IP, else Path.
  std::string ToolAddress(const std::string& Path) const;

  // True when the server's version text was recognised.
  bool Version(TFirebirdVersion& Version, const std::string& Username, const std::string& Password);
  bool Sweep(const std::string& Path, const std::string& Username, const std::string& Password,
             std::uint32_t Housekeeping);
  // Service only: multi-user shutdown with Mode, Timeout in seconds.
  bool Shut(const std::string& Path, TFirebirdShutMode Mode, const std::string& Username,
            const std::string& Password, std::uint32_t Timeout);
  bool Shut(const std::string& Path, TShutLevel Level, TFirebirdShutMode Mode,
            const std::string& Username, const std::string& Password, std::uint32_t Timeout);
  bool Online(const std::string& Path, const std::string& Username, const std::string& Password);
  bool Backup(const std::string& Path, const std::string& Dest, TFirebirdVersion& Version,
              const std::string& Username, const std::string& Password, std::uint32_t RunTimeout);
  bool Restore(const std::string& Source, const std::string& Path, TFirebirdVersion& Version,
               const std::string& Username, const std::string& Password, std::uint32_t PageSize,
               std::uint32_t RunTimeout);
  bool StatHeader(const std::string& Path, TFirebirdHeaderInfo& HeaderInfo,
                  const std::string& Username, const std::string& Password);

  // Run time-out of sweep, shutdown, on-line and header by tool.
  static constexpr std::uint32_t RunTimeout = 3600000;

 protected:
  virtual void OnBackupOutput(const std::string& Line);
  virtual void OnRestoreOutput(const std::string& Line);

 private:
  TFbServiceParams ServiceParams(const std::string& Username, const std::string& Password) const;

  std::string fHost;
  std::int32_t fPort;
  TProtocol fProtocol;
  std::string fPathGFIX;
  std::string fPathGBAK;
  std::string fPathGSTAT;
};

}  // namespace qardoa
