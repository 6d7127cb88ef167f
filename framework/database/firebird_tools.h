// Runners of the Firebird server's command-line tools gfix, gbak and gstat: each builds the
// tool's command line, identifies the tool's version by "-z", reads what it prints and turns
// it into a result, a filled record or an exception.
//
// Every path and user name goes to the shell quoted; the password never appears on the
// command line: the tool reads it from ISC_PASSWORD, which the shell fills from a private
// file that lives for the one run. Command texts handed to callers show no secret.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"

namespace qardoa {

// The run-time library's platforms; only Windows and Linux are ever recognised.
enum TPlatformOS : std::uint8_t { pfWindows = 0, pfMacOS = 1, pfiOS = 2, pfAndroid = 3, pfWinRT = 4, pfLinux = 5 };

// A tool's or server's version line, e.g. "LI-V3.0.11.33637 Firebird 3.0".
struct TFirebirdVersion {
  bool fReady = false;
  std::string fSource;
  TPlatformOS fOS = pfWindows;
  std::string fVersion;  // "3.0"
  std::int32_t fMajor = 0;
  std::string fBuild;  // "3.0.11.33637"

  bool Parse(const std::string& Text);
  std::string ToString() const { return fSource; }
};

// The database header page as gstat prints it.
struct TFirebirdHeaderInfo {
  std::string fSource;
  TDateTime fTimestamp = 0;
  std::int32_t fGeneration = 0;
  std::int32_t fPageSize = 0;
  std::string fODSversion;
  std::int32_t fOldestTransaction = 0;
  std::int32_t fOldestActive = 0;
  std::int32_t fOldestSnapshot = 0;
  std::int32_t fNextTransaction = 0;
  std::int32_t fNextAttachmentID = 0;
  std::int32_t fImplementationID = 0;  // 0 in the Firebird 3 layout, which prints none
  std::int32_t fShadowCount = 0;
  std::int32_t fPageBuffers = 0;
  std::int32_t fDialect = 0;
  TDateTime fCreationDate = 0;
  std::string fAttributes;

  // Reads the header of Firebird 2 ("Checksum", "Bumped transaction", "Implementation ID")
  // or of Firebird 3; false and nothing changed when the text is neither.
  bool Parse(const std::string& Text);
  std::string ToString() const { return fSource; }
  bool IsOnline() const { return fAttributes.find("shutdown") == std::string::npos; }
};

enum TFirebirdShutLevel : std::uint8_t { slMulti, slSingle, slFull };
enum TFirebirdShutMode : std::uint8_t { smForce, smDenyTransactions, smDenyAttachments };

class EFirebirdUtilException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFirebirdUtilException)
  using Exception::Exception;
};

// A tool ran and reported an error, or its output did not have the expected form.
class EFirebirdUtilExecuteException : public EFirebirdUtilException {
 public:
  QARDOA_EXCEPTION_CLASS(EFirebirdUtilExecuteException)
  using EFirebirdUtilException::EFirebirdUtilException;
};

// The request needs a tool or a tool version that is not available.
class EFirebirdUtilUnsupportedException : public EFirebirdUtilException {
 public:
  QARDOA_EXCEPTION_CLASS(EFirebirdUtilUnsupportedException)
  using EFirebirdUtilException::EFirebirdUtilException;
};

// The tool's version was not recognised: "%s - \"%s\"" of the tool path and the last line.
class EFirebirdUtilUnidentifiedException : public EFirebirdUtilException {
 public:
  QARDOA_EXCEPTION_CLASS(EFirebirdUtilUnidentifiedException)
  EFirebirdUtilUnidentifiedException(const std::string& Util, const TFirebirdVersion& Version);
};

// Receives the command line (secrets masked) and then every output line.
using TFirebirdToolOutput = std::function<void(const std::string& Line)>;

// Util is the full path of the tool; RunTimeout the idle time-out of the run in ms.
class TFirebirdGFIX {
 public:
  static bool Shut(const std::string& Util, const std::string& Path, const std::string& Username,
                   const std::string& Password, TFirebirdShutLevel Level, TFirebirdShutMode Mode,
                   std::uint32_t Timeout, std::uint32_t RunTimeout);
  static bool Online(const std::string& Util, const std::string& Path, const std::string& Username,
                     const std::string& Password, std::uint32_t RunTimeout);
  // Sweeps, then sets the sweep interval to Housekeeping.
  static bool Sweep(const std::string& Util, const std::string& Path, const std::string& Username,
                    const std::string& Password, std::uint32_t Housekeeping,
                    std::uint32_t RunTimeout);
};

class TFirebirdGBAK {
 public:
  // True when the backup file exists afterwards.
  static bool Backup(const std::string& Util, const std::string& Path, const std::string& Dest,
                     const std::string& Username, const std::string& Password,
                     const TFirebirdToolOutput& Output, TFirebirdVersion& Version,
                     std::uint32_t RunTimeout);
  // Restores Source into Path, replacing it; true when the database exists afterwards.
  static bool Restore(const std::string& Util, const std::string& Source, const std::string& Path,
                      const std::string& Username, const std::string& Password,
                      std::uint32_t PageSize, const TFirebirdToolOutput& Output,
                      TFirebirdVersion& Version, std::uint32_t RunTimeout);
};

class TFirebirdGSTAT {
 public:
  static bool Header(const std::string& Util, const std::string& Path, const std::string& Username,
                     const std::string& Password, TFirebirdHeaderInfo& HeaderInfo,
                     std::uint32_t RunTimeout);
};

}  // namespace qardoa
