#include "framework/system/app_log.h"

#include <cctype>
#include <mutex>
#include <shared_mutex>

#include "framework/base/async_map.h"
#include "framework/base/command_line.h"
#include "framework/base/file_names.h"
#include "framework/base/root_services.h"
#include "framework/base/str_array.h"

namespace qardoa {

namespace {

constexpr const char* LevelTexts[] = {"release", "debug", "trace"};
constexpr const char* InfoPrefixes[] = {"", "[*] ", "[!] "};
constexpr const char* ActionMarkers[] = {"| ", "|R", "|W", "|D"};

// Process-wide state of every TLog: the level and the logger registry. Never destroyed:
// threads may log while static objects are torn down.
struct TLogModule {
  std::shared_mutex LevelLock;
  TLogLevel Level = llRelease;
  TAsyncMap<std::string, std::shared_ptr<TLogger>> Registry;
  std::mutex InstanceLock;
  std::unique_ptr<TLog> Instance;
};

TLogModule& Module() {
  static auto* module = new TLogModule;
  return *module;
}

// Module start: the level of the command line.
const bool LogLevelRead = [] {
  Module().Level = TLog::LevelFromArgs(ProcessArguments());
  return true;
}();

}  // namespace

bool IsPasswordKey(std::string_view Key) {
  constexpr std::string_view word = "password";
  for (std::size_t i = 0; i + word.size() <= Key.size(); ++i)
    if (SameTextAscii(Key.substr(i, word.size()), word)) return true;
  constexpr std::string_view token = "token";
  return Key.size() >= token.size() && SameTextAscii(Key.substr(Key.size() - token.size()), token);
}

TLog::TLog(std::string Name, TDateTime RunTimestamp)
    : fName(std::move(Name)), fRun("!run!" + FormatDT("ddmmyyhhnnss", RunTimestamp)) {}

TLog& TLog::Create(std::string Name, TDateTime RunTimestamp) {
  auto& module = Module();
  std::lock_guard lock(module.InstanceLock);
  if (module.Instance) throw EIllegalInvocationException("TLog", "Create");
  module.Instance = std::make_unique<TLog>(std::move(Name), RunTimestamp);
  return *module.Instance;
}

TLog* TLog::Current() noexcept {
  auto& module = Module();
  std::lock_guard lock(module.InstanceLock);
  return module.Instance.get();
}

void TLog::Init(const std::string& Path) {
  if (fInited) return;
  fInited = true;
  fPath = Path;
  log_app = Lookup("app", lchMain, LoggerMuteOff);
  log_err = Lookup("err", lchError, LoggerMuteOff);
  SetFatalErrorSink([this](const std::string& Report) { Err(Report); });
}

std::shared_ptr<TLogger> TLog::Lookup(const std::string& Title, TLoggerChannel Channel,
                                      std::uint8_t MuteState) {
  if (!fInited) return nullptr;
  return Module().Registry.GetOrSet(Title, [&] {
    return std::make_shared<TLogger>(fName + Title, fPath, true, Channel, MuteState);
  });
}

std::shared_ptr<TLogger> TLog::New(const std::string& Title, bool RunOnly) {
  return Lookup(RunOnly ? fRun + "/" + Title : Title, lchDefault, LoggerMuteTerm);
}

std::string TLog::Level() {
  auto& module = Module();
  std::shared_lock lock(module.LevelLock);
  return LevelTexts[module.Level];
}

bool TLog::IsLevel(TLogLevel ALevel) {
  auto& module = Module();
  std::shared_lock lock(module.LevelLock);
  return module.Level >= ALevel;
}

TLogLevel TLog::IfThen(bool Condition, TLogLevel LogLevelTrue, TLogLevel LogLevelFalse) {
  return Condition ? LogLevelTrue : LogLevelFalse;
}

void TLog::SetLevel(TLogLevel ALevel) {
  auto& module = Module();
  std::unique_lock lock(module.LevelLock);
  module.Level = ALevel <= llTrace ? ALevel : llTrace;
}

TLogLevel TLog::LevelFromArgs(const std::vector<std::string>& Args) {
  std::string value;
  if (!FindSwitchValue(Args, "loglevel", value)) return llRelease;
  for (std::uint8_t level = llRelease; level <= llTrace; ++level)
    if (value == LevelTexts[level]) return static_cast<TLogLevel>(level);
  return llRelease;
}

std::string TLog::Info(std::string_view Formatting, TLogData Data, TLogInfoType InfoType,
                       TLogLevel ALevel) {
  const auto app = log_app;
  if (!app || !IsLevel(ALevel)) return {};
  const std::string text = std::string(InfoPrefixes[InfoType <= liWarn ? InfoType : liNone]) +
                           std::string(Formatting);
  try {
    return app->Write(text, Data);
  } catch (const EFormatError&) {  // a format that does not fit its data: keep the text
    try {
      app->Write(text);
    } catch (...) {
    }
    return text;
  } catch (...) {  // logging never raises into its caller
    return {};
  }
}

std::string TLog::Info(std::string_view Formatting, TLogData Data, TLogLevel ALevel) {
  return Info(Formatting, Data, liNone, ALevel);
}

void TLog::Info(std::string_view Text, TLogLevel ALevel) { Info(Text, {}, liNone, ALevel); }

void TLog::Attn(std::string_view Text, TLogLevel ALevel) { Info(Text, {}, liAttn, ALevel); }

void TLog::Warn(std::string_view Formatting, TLogData Data, TLogLevel ALevel) {
  Info(Formatting, Data, liWarn, ALevel);
}

void TLog::Warn(std::string_view Text, TLogLevel ALevel) { Info(Text, {}, liWarn, ALevel); }

void TLog::WriteErr(const std::string& Text) {
  try {
    log_err->Write(Text);
  } catch (...) {  // logging never raises into its caller
  }
}

void TLog::ReportFatal(const std::exception& E, std::string_view Method,
                       std::string_view Comment) {
  try {
    // The report must not come back into the facade.
    SetFatalErrorSink(nullptr);
    // An error line is no reason to end the program: report and go on.
    WriteFatal(E, Method, Comment, {}, true);
  } catch (...) {  // logging never raises into its caller
  }
}

void TLog::Err(std::string_view Text) {
  if (log_err) return WriteErr(std::string(Text));
  ReportFatal(Exception(std::string(Text)), "-", "");
}

void TLog::Err(std::string_view Text, std::string_view Method) {
  if (log_err) return WriteErr(Format("%s %s", Method, Text));
  ReportFatal(Exception(std::string(Text)), Method, "");
}

void TLog::Err(const std::exception* E, std::string_view Method) {
  if (log_err) {
    try {
      log_err->Write(E, Method);
    } catch (...) {  // logging never raises into its caller
    }
    return;
  }
  if (E)
    ReportFatal(*E, Method, "");
  else
    ReportFatal(Exception("<nil>"), Method, "");
}

void TLog::Err(const std::exception* E, std::string_view Method, std::string_view Comment) {
  if (log_err) {
    try {
      log_err->Write(E, Method, Comment);
    } catch (...) {  // logging never raises into its caller
    }
    return;
  }
  if (E)
    ReportFatal(*E, Method, Comment);
  else
    ReportFatal(Exception("<nil>"), Method, Comment);
}

void TLog::Cfg(TLogDataAction DataAction, TLogLevel ALevel, std::string_view Filename,
               std::string_view Param, std::string_view Value, std::string_view Section) {
  const auto app = log_app;
  if (!app || !IsLevel(ALevel)) return;
  try {
    const std::string_view shown = IsPasswordKey(Param) ? PasswordMask : Value;
    const char* marker = ActionMarkers[DataAction <= ldaDelete ? DataAction : ldaAny];
    app->Write(FileNameOf(std::string(Filename)) + marker, "[%s] %s=%s", {Section, Param, shown});
  } catch (...) {  // logging never raises into its caller
  }
}

std::string TLog::List(std::string_view Separator) {
  std::string list;
  bool first = true;
  Module().Registry.ForEachKey([&](const std::string& Title) {
    if (!first) list += Separator;
    list += Title;
    first = false;
    return true;
  });
  return list;
}

std::uint8_t TLog::Mute(const std::string& Title) {
  std::shared_ptr<TLogger> logger;
  if (!Module().Registry.GetIn(Title, logger)) throw ELoggerNotFoundException(Title);
  return logger->Mute();
}

void TLog::Mute(const std::string& Title, std::uint8_t State) {
  auto& registry = Module().Registry;
  if (Title == "*") {
    registry.ForEachValue([State](const std::shared_ptr<TLogger>& Logger) {
      Logger->SetMute(State);
      return true;
    });
    return;
  }
  std::shared_ptr<TLogger> logger;
  if (!registry.GetIn(Title, logger)) throw ELoggerNotFoundException(Title);
  logger->SetMute(State);
}

void TLog::Free() { throw EIllegalInvocationException("TLog", "Free"); }

}  // namespace qardoa
