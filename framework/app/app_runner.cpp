#include "framework/app/app_runner.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/app/console.h"
#include "framework/app/console_commands.h"
#include "framework/base/bundle_info.h"
#include "framework/base/command_line.h"
#include "framework/base/format.h"
#include "framework/base/param_str_list.h"
#include "framework/base/root_services.h"
#include "framework/compress/compressors.h"
#include "framework/corra/corra_client.h"
#include "framework/system/app_log.h"
#include "framework/system/log_header.h"
#include "framework/text/conversions.h"
#include "framework/text/regex.h"

namespace qardoa {

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::int32_t LivenessPeriodSec = 11;
constexpr auto MainLoopPause = std::chrono::milliseconds(100);

struct TRunnerState {
  std::atomic<bool> Running{false};
  std::atomic<bool> FirstStart{true};
  std::atomic<TDateTime> StartTime{0};
  std::atomic<TConfig*> Config{nullptr};  // lives to the end of the process
  TAppModule Module;
  std::mutex HookLock;
  std::function<void(int ExitCode)> ExitHook;
};

TRunnerState& State() {
  static auto* state = new TRunnerState;
  return *state;
}

// Set once a thread has begun to end the process.
std::atomic<bool> Halting{false};

// Set by SIGINT and SIGTERM of a foreground program; the main loop acts on it.
std::atomic<bool> StopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RunnerSignalHandler(int) { StopRequested.store(true); }

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = RunnerSignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

void SetExitHook(std::function<void(int)> Hook) {
  auto& state = State();
  std::lock_guard lock(state.HookLock);
  state.ExitHook = std::move(Hook);
}

void LogInfo(std::string_view Text) {
  if (TLog* log = TLog::Current()) log->Info(Text);
}

std::string PidText(std::int32_t Pid) {
  return Format(" (pid: %u)", static_cast<std::uint32_t>(Pid));
}

void PrintLine(std::string_view Text) {
  std::string line(Text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

int ExitCodeOf(const std::exception& E) {
  if (const auto* returning = dynamic_cast<const EReturnException*>(&E))
    return returning->ReturnCode();
  return 255;
}

void ConsoleLogOutput(const std::string& Alias, const std::string& Text, TLoggerChannel Channel) {
  switch (Channel) {
    case lchDefault:
      ConsoleWriteLn("\r" + Alias + "> " + Text, ccCyan);
      break;
    case lchError:
      ConsoleWriteLn("\r" + Text, ccRed);
      break;
    case lchTerm:
      ConsoleWriteLn("\r" + Text, ccGreen);
      break;
    default:
      ConsoleWriteLn("\r" + Text);
      break;
  }
}

void WriteGreeting() {
  ConsoleWriteLn(QardoApp::Info(true), ccYellow);
  ConsoleWriteLn(QardoApp::Session(), ccYellow);
  ConsoleWriteLn(Format("*** %s ***", QardoApp::Title()), ccPurple);
  if (const std::string welcome = QardoApp::Welcome(); !welcome.empty())
    ConsoleWriteLn(welcome, ccWhite);
}

void PrintInfoLines() {
  PrintLine(BundleInfo::CompanyName());
  PrintLine(Format("%s-%s", BundleInfo::ProductName(), BundleInfo::Version(true)));
  PrintLine(Format("%s@%s", BundleInfo::BuildTimestamp(), BundleInfo::BuildSpec()));
  if (BundleInfo::HasReleaseNotes()) PrintLine(BundleInfo::ReleaseNotes());
}

void PrintVersionLine() {
  std::int32_t major = 0, minor = 0, release = 0, build = 0;
  BundleInfo::Version(major, minor, release, build);
  PrintLine(Format("%d.%d.%d.%d", major, minor, release, build));
}

// The first half of the start sequence: the log and the configuration object.
void CreateLogAndConfig(const std::vector<std::string>& Args) {
  auto& state = State();
  if (!state.FirstStart) return;
  const TDateTime start = Now();
  state.StartTime = start;
  const std::string name = QardoApp::Name();
  TLog::Create(name + "-" + QardoApp::Version() + "/" + name + "-", start);
  state.Config =
      new TConfig(ConfigPathOf(Args), ConfigGroupsOf(QardoApp::Code()), state.Module.Cfg, Args);
}

void StartSequence(const std::vector<std::string>& Args) {
  auto& state = State();
  if (state.FirstStart) {
    CreateLogAndConfig(Args);
    FlushDeferInitialization();
    if (state.Module.Init) state.Module.Init();
    state.FirstStart = false;
  }
  QardoApp::Reinit();
  if (state.Module.OnRun) state.Module.OnRun();
}

// The state of one Run, shared with its callbacks.
struct TRunCall {
  bool Console = true;
  bool Foreground = true;
};

// The verbs that end the process here ("startd" is taken up later).
void HandleVerb(const TRunnerVerb& Verb, TRunCall& Call, const std::vector<std::string>& Args) {
  const bool silent = IsRunMode(RUNMODE_SILENT);
  const std::string& verb = Verb.Name;
  if (verb == "cfginit") {
    CreateLogAndConfig(Args);
    LogInfo("Инициализация параметров конфигурации...");
    State().Config.load()->Load(true);
    QardoApp::Halt(10);
  }
  if (verb == "alias") {
    Call.Foreground = false;
    PrintLine(QardoApp::Alias());
    QardoApp::Halt(0);
  }
  if (verb == "version") {
    PrintVersionLine();
    QardoApp::Halt(0);
  }
  if (verb == "package") {
    PrintLine(BundleInfo::PackageOwner() + "/" + BundleInfo::PackageName());
    QardoApp::Halt(0);
  }
  if (verb == "info") {
    PrintInfoLines();
    QardoApp::Halt(0);
  }
  if (verb == "stopd") {
    Call.Foreground = false;
    if (!silent) ConsoleWrite("Остановка демона...");
    std::int32_t pid = 0;
    if (Daemon::Stop(QardoApp::Alias(), pid)) {
      if (!silent) ConsoleWriteLn("Готово" + PidText(pid), ccGreen);
      QardoApp::Halt(0);
    }
    if (!silent)
      ConsoleWriteLn(pid != 0 ? "Не удалось остановись демона" + PidText(pid) : "Демон не найден",
                     ccRed);
    QardoApp::Halt(1);
  }
  if (verb == "service") {
    Call.Foreground = false;
    const std::string path = ServiceUnitPath(Verb.Value);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << ServiceUnitText();
      out.close();
      if (!out) throw EOSError("Failed to write " + path);
    }
    if (!SetFileMode(path, FsAttributes({faUsrRead, faUsrWrite, faGrpRead, faOthRead})))
      throw EOSError("Failed to set the mode of " + path);
    if (!silent) PrintLine(path);
    QardoApp::Halt(0);
  }
  if (verb == "startd") return;
  QardoApp::SetModeText("");
  if (IsRunMode(RUNMODE_STRICT)) {
    if (!silent) ConsoleWriteLn(Format("Не найдена команда: %s", verb), ccRed);
    QardoApp::Halt(11);
  }
}

void WriteTelemetry() {
  TMemoryFigures figures;
  const TMeminfoItems items = PhysMemoryInfo(figures.PhysTotal, figures.PhysFree);
  if (const std::string line = TelemetryLine(items, figures); !line.empty()) LogInfo(line);
}

std::int64_t WholeSecondsSince(TClock::time_point Since) {
  return std::chrono::duration_cast<std::chrono::seconds>(TClock::now() - Since).count();
}

void MainLoop(std::int32_t Telemetry, bool Alive) {
  auto& state = State();
  std::unique_ptr<std::FILE, decltype(&std::fclose)> aliveFile(nullptr, &std::fclose);
  bool teleFirst = true, aliveFirst = true;
  TClock::time_point lastTele{}, lastAlive{};
  while (state.Running) {
    Daemon::DispatchSignals();
    if (StopRequested.exchange(false)) state.Running = false;
    if (!state.Running) break;
    if (Telemetry > 0 && (teleFirst || WholeSecondsSince(lastTele) > Telemetry)) {
      teleFirst = false;
      lastTele = TClock::now();
      try {
        WriteTelemetry();
      } catch (...) {  // the next pass tries again
      }
    }
    if (Alive && (aliveFirst || WholeSecondsSince(lastAlive) >= LivenessPeriodSec)) {
      aliveFirst = false;
      lastAlive = TClock::now();
      try {
        if (!aliveFile) {
          const std::string path =
              CurDir() + "/" + LivenessFileName(QardoApp::Name(), state.StartTime, GetPid());
          aliveFile.reset(std::fopen(path.c_str(), "w"));
        }
        if (aliveFile) {
          const std::string line = DateTimeToStrOrEmpty("", Now()) + "\n";
          std::fwrite(line.data(), 1, line.size(), aliveFile.get());
          std::fflush(aliveFile.get());
        }
      } catch (...) {  // the next pass tries again
      }
    }
    std::this_thread::sleep_for(MainLoopPause);
  }
  // A halt on another thread (the console's "quit") ends the process without the stop.
  while (Halting) ::pause();
  LogInfo("Завершение работы...");
}

[[noreturn]] void RunFatal(const std::exception& E, const TFatalWriter& Writer) {
  WriteFatal(E, "QardoApp.Run", "", Writer, true);
  QardoApp::Halt(ExitCodeOf(E));
}

}  // namespace

std::string InstanceGuidOf(HQardoAId Code) {
  switch (Code.fValue) {
    case QardoAIdKernel.fValue:
      return "{C706CC7D-7B31-4FDF-89C1-37B5B28DA462}";
    case QardoAIdReplicator.fValue:
      return "{6E8A9931-E101-4206-8B64-8FC76764E418}";
    case QardoAIdRekon.fValue:
      return "{3C633921-D0F7-4271-8852-72B39D4A12C2}";
    default:
      return {};
  }
}

TRunnerVerb ParseRunnerVerb(const std::string& FirstArgument) {
  static const TRegex pattern("[-](\\w+)(?:=(.+)){0,1}");
  TRunnerVerb verb;
  if (const auto groups = pattern.Search(FirstArgument)) {
    verb.Matched = true;
    verb.Name = (*groups)[1];
    if (groups->size() > 2) verb.Value = (*groups)[2];
  } else {
    verb.Name = FirstArgument;
  }
  return verb;
}

std::int32_t TelemetryInterval(const std::vector<std::string>& Args) {
  std::string value;
  if (!FindSwitchValue(Args, "telemetry", value)) return 0;
  const std::int32_t seconds = StrToIntOrDefault(value, 0);
  return seconds > 0 ? seconds : 0;
}

bool AliveControl(const std::vector<std::string>& Args) { return HasSwitch(Args, "alivectrl"); }

std::string ConfigPathOf(const std::vector<std::string>& Args) {
  std::string value;
  return FindSwitchValue(Args, "config", value) ? value : EtcDir();
}

std::string ServiceUnitText() {
  const std::string nl = "\n";
  const std::string exe = CurDir() + "/" + AppFileName();
  return "# " + QardoApp::Info(true) + nl + "[Unit]" + nl +
         "Description=" + BundleInfo::PackageName() + "/" + QardoApp::Name() + nl +
         "After=multi-user.target" + nl + nl + "[Service]" + nl + "Type=forking" + nl +
         "PIDFile=" + Daemon::Pidfile(QardoApp::Alias()) + nl + "WorkingDirectory=" + CurDir() +
         nl + "User=" + GetUserName() + nl + "Group=" + GetGroupName() + nl + "ExecStart=" + exe +
         " -startd -SILENT" + nl + "ExecStop=" + exe + " -stopd -SILENT" + nl + "TimeoutSec=300" +
         nl + "Restart=on-failure" + nl + "RestartSec=60s" + nl + nl + "[Install]" + nl +
         "Alias=" + QardoApp::Alias() + ".service" + nl + "WantedBy=multi-user.target";
}

std::string ServiceUnitPath(const std::string& Value) {
  if (Value.empty()) return CurDir() + "/" + AppName() + ".service";
  if (Value.back() == '/') return Value + AppName() + ".service";
  return Value;
}

std::string LivenessFileName(std::string_view Name, TDateTime Start, std::int32_t Pid) {
  return Format("%s_%s_%d.alive", Name, FormatDT("ddmmyyhhnnss", Start), Pid);
}

std::string TelemetryLine(TMeminfoItems Items, const TMemoryFigures& Figures) {
  const auto size = [](std::int64_t Bytes) { return DatasizeToStr(Bytes, duTB); };
  std::string parts;
  const auto add = [&parts](const std::string& Part) {
    parts += (parts.empty() ? "" : "; ") + Part;
  };
  if (Items & (1u << miiWorkSet)) add(Format("раб=%s", size(Figures.WorkSet)));
  if (Items & (1u << miiPhys))
    add(Format("физ.своб=%s/%s", size(Figures.PhysFree), size(Figures.PhysTotal)));
  if (Items & (1u << miiPagfile))
    add(Format("фп.своб=%s/%s", size(Figures.PageFree), size(Figures.PageTotal)));
  if (Items & (1u << miiVirt))
    add(Format("вирт.своб=%s/%s", size(Figures.VirtFree), size(Figures.VirtTotal)));
  return parts.empty() ? std::string() : "ПАМЯТЬ | " + parts;
}

bool QardoApp::Running() { return State().Running; }
TDateTime QardoApp::StartTime() { return State().StartTime; }
TConfig* QardoApp::Config() { return State().Config; }

void QardoApp::RequestStop() { StopRequested.store(true); }

void QardoApp::Halt(int ExitCode) {
  // A fatal report raised by the halt's own steps comes back here on the same thread.
  static thread_local bool halting = false;
  if (halting) std::_Exit(ExitCode);
  halting = true;
  if (Halting.exchange(true)) {
    for (;;) ::pause();  // another thread is ending the process
  }
  auto& state = State();
  std::function<void(int)> hook;
  {
    std::lock_guard lock(state.HookLock);
    hook = state.ExitHook;
  }
  try {
    if (hook) hook(ExitCode);
  } catch (...) {  // the exit goes on
  }
  state.Running = false;
  std::fflush(nullptr);
  ReleasePidFile();
  if (!state.FirstStart) {
    try {
      std::string temp = qardoa::TempDir();
      temp.pop_back();
      DeleteTree(temp, true);
    } catch (...) {  // swept by a later start
    }
  }
  std::_Exit(ExitCode);
}

void QardoApp::Reinit() {
  TConfig* config = State().Config;
  TLog* log = TLog::Current();
  bool loaded = false;
  try {
    loaded = config->Load(false);
  } catch (const std::exception& E) {
    if (log) {
      log->Err(&E, "Config.Load");
      log->Info(
          "Ошибка при чтении конфигурации или применении прочитанных параметров (см. лог "
          "ошибок). Возможно приложению не удается интерпретировать некоторые параметры. "
          "Пожалуйста, проверьте правильность установки параметров и повторите запуск...");
    }
    Halt(10);
  }
  if (!loaded) {
    if (log)
      log->Warn(
          "Программа будет завершена после преобразования конфигурации. Проверьте настройки и "
          "повторите запуск или дождитесь перезапуска, если приложение запущено, как служба с "
          "автоматическим перезапуском...");
    Halt(10);
  }
  TParamStrList list("да", "нет");
  list.SetIndent(2);
  config->AsStrings(list);
  LogInfo("Конфигурация:\n" + list.Text());
  CorraClient_Reinit(*config);
}

void QardoApp::Run(const TAppModule& Module) {
  auto& state = State();
  state.Module = Module;
  TRunCall call;
  SetExitHook([](int) {
    LogInfo("Останов...");
    State().Running = false;
  });
  SetHaltRoutine([](int ExitCode) { QardoApp::Halt(ExitCode); });
  TLogger::SetHeader(WriteLogHeader);
  const std::vector<std::string> args = ProcessArguments();
  const std::int32_t telemetry = TelemetryInterval(args);
  const bool alive = AliveControl(args);
  const bool silent = IsRunMode(RUNMODE_SILENT);
  const TFatalWriter fatalWriter = [&call, silent](const std::string& Text) {
    if (!call.Console) return false;
    if (silent)
      PrintLine(Text);
    else
      ConsoleWriteLn(Text, ccRed);
    return true;
  };
  try {
    TRunnerVerb verb;
    if (!args.empty()) {
      verb = ParseRunnerVerb(args[0]);
      if (verb.Matched) {
        QardoApp::SetModeText("param:" + verb.Name);
        HandleVerb(verb, call, args);
      }
    }
    if (call.Foreground && !Module.InstanceGuid.empty()) {
      CreatePidFile(Module.InstanceGuid, [&call, silent](std::int32_t Pid) {
        call.Foreground = false;
        if (!silent) ConsoleWriteLn("Приложение уже запущено" + PidText(Pid), ccRed);
      });
    }
    if (call.Foreground && verb.Name == "startd") {
      call.Foreground = false;
      if (!silent) ConsoleWrite("Запуск демона...");
      std::int32_t pid = 0;
      const bool daemon = Daemon::Start(
          QardoApp::Alias(), pid, [] { State().Running = false; }, {}, {}, false);
      state.Running = daemon;
      if (!daemon) {
        if (!silent) ConsoleWriteLn("Готово" + PidText(pid), ccGreen);
        Halt(0);
      }
      call.Console = false;
      QardoApp::SetModeText("daemon");
      StartSequence(args);
    }
    if (!state.Running) state.Running = call.Foreground;
    if (!state.Running) Halt(0);
    if (call.Console) {
      QardoApp::SetModeText("console");
      InstallStopSignals();
      if (!silent) {
        TLogger::SetOutput(ConsoleLogOutput);
        WriteGreeting();
      }
      StartSequence(args);
      RegisterConsoleCommands();
      ConsoleSetHelpHook(ConsoleAddFormatHint);
      ConsoleAttach(ConsoleUnknownCommandReply);
    }
    MainLoop(telemetry, alive);
    if (!call.Foreground) Daemon::Terminate();
    if (Module.Stop) Module.Stop();
  } catch (const std::exception& E) {
    RunFatal(E, fatalWriter);
  } catch (...) {
    RunFatal(Exception("unknown exception"), fatalWriter);
  }
  Halt(0);
}

void QardoApp::Instant(const TAppModule& Module) {
  auto& state = State();
  state.Module = Module;
  SetExitHook([](int ExitCode) { LogInfo(Format("RETURN %d", ExitCode)); });
  const std::vector<std::string> args = ProcessArguments();
  if (HasSwitch(args, "version")) {
    PrintVersionLine();
    Halt(0);
  }
  if (HasSwitch(args, "info")) {
    PrintInfoLines();
    Halt(0);
  }
  QardoApp::SetModeText("instant");
  TLogger::SetHeader(WriteLogHeader);
  if (!IsRunMode(RUNMODE_SILENT)) {
    TLogger::SetOutput(ConsoleLogOutput);
    WriteGreeting();
  }
  try {
    StartSequence(args);
  } catch (...) {
    if (Module.Stop) Module.Stop();
    throw;
  }
  if (Module.Stop) Module.Stop();
  Halt(0);
}

}  // namespace qardoa
