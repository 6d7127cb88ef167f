// Identity of a framework program and of the programs that talk to it: the 16-bit
// application code with its short name, alias and title, and the identity and
// information texts of QardoApp (log headers, console greeting, service unit, links).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/static_object.h"

namespace qardoa {

struct TAppModule;  // framework/app/app_runner.h
class TConfig;      // framework/config/config.h

// The application code of a program; 0 means no application.
struct HQardoAId {
  std::int16_t fValue = 0;

  constexpr HQardoAId() = default;
  constexpr HQardoAId(std::int16_t Value) : fValue(Value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator std::int32_t() const { return fValue; }  // NOLINT(google-explicit-constructor)

  bool IsValid() const;
  // The short name, or "#" + the decimal code.
  std::string ToString() const;
  // "unknown" for 0, else "qrd_" + ToString.
  std::string Alias() const;
  // The display title, empty when the code has none.
  std::string Title() const;
  // The same, except the web interface's title for clients.
  std::string TitleForClients() const;
  // "#<number>" gives the number (kept in 16 bits; a bad number raises EConvertError);
  // otherwise the exact short name of one of the linkable programs, else 0.
  static HQardoAId FromText(std::string_view Text);
};

inline constexpr HQardoAId QardoAIdNone = 0;
inline constexpr HQardoAId QardoAIdReplicator = 7;
inline constexpr HQardoAId QardoAIdKernel = 11;
inline constexpr HQardoAId QardoAIdRekon = 19;
inline constexpr HQardoAId QardoAIdDbhoist = 430;

class HQardoAIds {
 public:
  // Without AllowDuplicates a present code is not added again.
  void Append(HQardoAId Code, bool AllowDuplicates = false);
  bool Contains(HQardoAId Code) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(fCodes.size()); }
  const std::vector<HQardoAId>& Codes() const { return fCodes; }

 private:
  std::vector<HQardoAId> fCodes;
};

enum TQardoAVersionFormat : std::uint8_t { qrdavfFull = 0, qrdavCommon = 1 };

// The build text: the time stamp, the platform text, then "@" + spec unless spec is empty.
std::string FormatBuildText(std::string_view Timestamp, std::string_view Build,
                            std::string_view Spec);

class QardoApp : public TStaticObject {
 public:
  QardoApp() : TStaticObject("QardoApp") {}

  // The runner (framework/app/app_runner.cpp).
  // Runs the program to its end; never returns.
  [[noreturn]] static void Run(const TAppModule& Module);
  // The one-shot form: "-version" or "-info", else the start sequence once, then App.Stop
  // and the end of the process with 0. When the start sequence raises, App.Stop runs and
  // the exception leaves Instant: the caller ends the process, through Halt, with its code.
  // Every end through Halt logs "RETURN <exit code>".
  static void Instant(const TAppModule& Module);
  // Loads the configuration again and logs it; ends the process with 10 when it fails.
  static void Reinit();
  // Asks the main loop to end as a stop signal does; any thread, no wait.
  static void RequestStop();
  // Ends the process (see above).
  [[noreturn]] static void Halt(int ExitCode);

  static bool Running();
  // Local time of the first start, 0 before.
  static TDateTime StartTime();
  // The configuration object, none before the start sequence.
  static TConfig* Config();

  // The program's fixed identity; its main block sets it before anything else.
  static void SetIdentity(HQardoAId Code, std::string Title, std::string Welcome);
  static HQardoAId Code();
  static std::string Title();
  static std::string Welcome();

  // The runner's mode text ("console", "daemon", "instant", "param:<verb>" or empty).
  static std::string ModeText();
  static void SetModeText(std::string Text);
  // Local time at which the program was loaded.
  static TDateTime LoadTime();

  static std::string Name();
  static std::string Alias();
  static std::string Version(TQardoAVersionFormat AFormat = qrdavfFull);
  static std::string Build();
  // Service: "#%d %s/%s/%s" (code, name, full version, build); else "%s %s" (title, version).
  static std::string Info(bool Service);
  // "%s#%u %s@%s(%s)": mode, pid, user:group, computer name, first IP address.
  static std::string Session();
  // "%s %s (Version %d.%d.%d)": system name, platform, version numbers.
  static std::string Environment();
  // "%s/%s-%s <%s> (%s)": name, full version, build, mode, load time (or "-").
  static std::string Runinfo();
  static bool HasDisplay();
  // DataDir/<Name>, not created.
  static std::string CacheDir();
  // The cache folder's sub-folder, created with its parents.
  static std::string CacheDir(const std::string& SubFolder);
  // The process temp folder (with "/"), or a sub-folder of it, created with its parents.
  static std::string TempDir(const std::string& SubFolder = {});
  static std::string CurDir();
  static std::string ComputerIpStr();
  // The first IPv4 address as a number, first octet in the lowest byte; 0 for none.
  static std::int64_t ComputerIp();
  static std::string ComputerName();
};

}  // namespace qardoa
