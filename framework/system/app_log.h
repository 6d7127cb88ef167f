// The application log of a framework program: levelled information lines into the
// logger "app", error lines into "err" at every level, configuration-access traces, and
// named loggers asked for by title. Before Init nothing is written and errors go to the
// fatal-error report. Logging never raises into its caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/log/logger.h"

namespace qardoa {

// Eight asterisks: what logs and listings show for the value of a password key.
inline constexpr char PasswordMask[] = "********";
// A key that holds a secret: its name holds "PASSWORD" or ends in "TOKEN", in any letter
// case.
bool IsPasswordKey(std::string_view Key);

enum TLogLevel : std::uint8_t { llRelease, llDebug, llTrace };
enum TLogInfoType : std::uint8_t { liNone, liAttn, liWarn };
enum TLogDataAction : std::uint8_t { ldaAny, ldaRead, ldaWrite, ldaDelete };

// No logger bears the title; the message (and Name) is the title.
class ELoggerNotFoundException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ELoggerNotFoundException)
  explicit ELoggerNotFoundException(std::string AName)
      : Exception(AName), fName(std::move(AName)) {}
  const std::string& Name() const noexcept { return fName; }

 private:
  std::string fName;
};

class TLog {
 public:
  // Name goes in front of every logger title; RunTimestamp names the run folder.
  TLog(std::string Name, TDateTime RunTimestamp);
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  // The program's one instance: created by the runner, never freed by its users.
  static TLog& Create(std::string Name, TDateTime RunTimestamp);
  // The program's instance, or none before Create.
  static TLog* Current() noexcept;

  // Acts on the first call only: opens "app" and "err" in Path and makes the error log
  // the fatal-error report's listener.
  void Init(const std::string& Path);
  // The logger titled Title (or "!run!<stamp>/" + Title with RunOnly), file only; none
  // before Init.
  std::shared_ptr<TLogger> New(const std::string& Title, bool RunOnly = false);

  static std::string Level();
  static bool IsLevel(TLogLevel ALevel);
  static TLogLevel IfThen(bool Condition, TLogLevel LogLevelTrue, TLogLevel LogLevelFalse);
  static void SetLevel(TLogLevel ALevel);
  // The level "-loglevel" gives in Args ("-" only, name in any case, value exact lower case
  // after the name or one ":"); llRelease otherwise. The module applies it at start.
  static TLogLevel LevelFromArgs(const std::vector<std::string>& Args);

  // Levelled lines into "app"; each returns the text as written (without the time stamp),
  // empty when nothing was written. Without Data the text is written verbatim.
  std::string Info(std::string_view Formatting, TLogData Data, TLogInfoType InfoType,
                   TLogLevel ALevel);
  std::string Info(std::string_view Formatting, TLogData Data, TLogLevel ALevel = llRelease);
  void Info(std::string_view Text, TLogLevel ALevel = llRelease);
  void Attn(std::string_view Text, TLogLevel ALevel = llRelease);
  void Warn(std::string_view Formatting, TLogData Data, TLogLevel ALevel = llRelease);
  void Warn(std::string_view Text, TLogLevel ALevel = llRelease);

  // Error lines into "err", at every level.
  void Err(std::string_view Text);
  // "%s %s" of Method and Text.
  void Err(std::string_view Text, std::string_view Method);
  // "%s on %s: %s"
  void Err(const std::exception* E, std::string_view Method);
  // "%s on %s.%s: %s"
  void Err(const std::exception* E, std::string_view Method, std::string_view Comment);

  // One configuration-file access: "<file name><marker>: [Section] Param=Value". A key
  // whose name holds "PASSWORD" (any case) shows eight asterisks for its value.
  void Cfg(TLogDataAction DataAction, TLogLevel ALevel, std::string_view Filename,
           std::string_view Param, std::string_view Value, std::string_view Section);

  // Titles of the registered loggers joined by Separator.
  static std::string List(std::string_view Separator);
  // Mute state of the logger titled Title; ELoggerNotFoundException when none is.
  static std::uint8_t Mute(const std::string& Title);
  // Sets it; "*" sets every registered logger.
  static void Mute(const std::string& Title, std::uint8_t State);

  // The single instance is never freed by its users: always raises
  // EIllegalInvocationException "TLog.Free".
  [[noreturn]] void Free();

  const std::string& Name() const noexcept { return fName; }
  const std::string& Path() const noexcept { return fPath; }
  const std::string& Run() const noexcept { return fRun; }
  bool Inited() const noexcept { return fInited; }

 private:
  std::shared_ptr<TLogger> Lookup(const std::string& Title, TLoggerChannel Channel,
                                  std::uint8_t MuteState);
  void WriteErr(const std::string& Text);
  void ReportFatal(const std::exception& E, std::string_view Method, std::string_view Comment);

  std::shared_ptr<TLogger> log_app;
  std::shared_ptr<TLogger> log_err;
  std::string fName;
  std::string fPath;
  std::string fRun;
  bool fInited = false;
};

}  // namespace qardoa
