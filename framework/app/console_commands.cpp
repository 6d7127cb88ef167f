#include "framework/app/console_commands.h"

#include "framework/app/app_runner.h"
#include "framework/base/format.h"
#include "framework/base/param_str_list.h"
#include "framework/corra/corra_client.h"
#include "framework/corra/corra_handler.h"
#include "framework/corra/corra_server.h"
#include "framework/system/app_log.h"
#include "framework/system/qardoa_app.h"

namespace qardoa {

namespace {

constexpr const char* TextNotEnoughParams = "Недостаточно параметров";
constexpr const char* TextWrongValue = "Некорректное значение параметра";
constexpr const char* TextMute = "Подавление вывода";
constexpr const char* TextLogLevel = "Уровень протоколирования";

std::string WrongValue(const std::string& Value) {
  return std::string(TextWrongValue) + ": " + Value;
}

// One line per link: its text and a line feed.
std::string LinkList(void (*ForEach)(const TCorraSenderCallback&, std::int32_t)) {
  std::string text;
  ForEach(
      [&text](ICorraMsgSender& Sender) {
        text += Sender.ToString() + "\n";
        return true;
      },
      -1);
  return text;
}

bool MuteModeOf(const std::string& Word, std::uint8_t& Mode) {
  if (Word == "off")
    Mode = LoggerMuteOff;
  else if (Word == "term")
    Mode = LoggerMuteTerm;
  else if (Word == "file")
    Mode = LoggerMuteFile;
  else if (Word == "full")
    Mode = LoggerMuteFull;
  else
    return false;
  return true;
}

const char* MuteStateText(std::uint8_t State) {
  switch (State) {
    case LoggerMuteOff:
      return "выключено";
    case LoggerMuteTerm:
      return "терминал";
    case LoggerMuteFile:
      return "файл";
    case LoggerMuteFull:
      return "полное";
    default:
      return "-";
  }
}

bool LogLevelOf(const std::string& Word, TLogLevel& Level) {
  if (Word == "release")
    Level = llRelease;
  else if (Word == "debug")
    Level = llDebug;
  else if (Word == "trace")
    Level = llTrace;
  else
    return false;
  return true;
}

std::string LogMute(const TConsoleWords& Words) {
  if (Words.size() < 3) return TextNotEnoughParams;
  const std::string& name = Words[2];
  if (Words.size() >= 4) {
    std::uint8_t mode = 0;
    if (!MuteModeOf(Words[3], mode)) return WrongValue(Words[3]);
    TLog::Mute(name, mode);
  }
  return Format("[%s] ", name) + TextMute + ": " + MuteStateText(TLog::Mute(name));
}

std::string LogLevel(const TConsoleWords& Words) {
  if (Words.size() >= 3) {
    TLogLevel level = llRelease;
    if (!LogLevelOf(Words[2], level)) return WrongValue(Words[2]);
    TLog::SetLevel(level);
  }
  return std::string(TextLogLevel) + ": " + TLog::Level();
}

const std::string& LogUsage() {
  static const std::string usage =
      "\n list - cписок регистраторов"
      "\n mute <наименование> <off | term | file | full> - подавление вывода"
      "\n level <release | debug | trace> - уровень протоколирования";
  return usage;
}

}  // namespace

std::string ConsoleCmdConfig(const TConsoleWords& Words) {
  TConfig* config = QardoApp::Config();
  if (Words.size() >= 2) {
    if (Words[1] != "save") return WrongValue(Words[1]);
    if (config) config->Save();
    return {};
  }
  TParamStrList list("да", "нет");
  if (config) config->AsStrings(list);
  return list.Text();
}

std::string ConsoleCmdClients(const TConsoleWords&) { return LinkList(CorraServersForEach); }

std::string ConsoleCmdHosts(const TConsoleWords&) { return LinkList(CorraClientsForEach); }

std::string ConsoleCmdLog(const TConsoleWords& Words) {
  if (Words.size() < 2) return TextNotEnoughParams;
  const std::string& sub = Words[1];
  try {
    if (sub == "list") return TLog::List("\n");
    if (sub == "mute") return LogMute(Words);
    if (sub.starts_with("level")) return LogLevel(Words);
    return WrongValue(sub);
  } catch (const ELoggerNotFoundException& E) {
    return Format("Журнал \"%s\" не найден", E.Name());
  }
}

std::string ConsoleCmdUptime(const TConsoleWords&) {
  return TimeToStrHMSms(Now() - QardoApp::StartTime());
}

std::string ConsoleUnknownCommandReply(const std::string&) {
  return "Неизвестная команда\n" +
         Format("Введите \"%s\" для просмотра списка доступных команд", "?");
}

void ConsoleAddFormatHint(std::string& Text) {
  Text += "\n" + Format("Для просмотра формата выполнения команды введите: \"<команда> %s\"", "?");
}

void RegisterConsoleCommands() {
  ConsoleAddCommand("quit", "Выход",
                    [](const TConsoleWords&) -> std::string { QardoApp::Halt(0); });
  ConsoleAddCommand("info", "Полная информация",
                    [](const TConsoleWords&) { return QardoApp::Info(true); });
  ConsoleAddCommand("version", "Версия приложения",
                    [](const TConsoleWords&) { return QardoApp::Version(qrdavfFull); });
  ConsoleAddCommand("build", "Информация о сборке",
                    [](const TConsoleWords&) { return QardoApp::Build(); });
  ConsoleAddCommand("config", "Конфигурация", ConsoleCmdConfig, "[save]");
  ConsoleAddCommand("clients", "Клиентские подключения", ConsoleCmdClients);
  ConsoleAddCommand("hosts", "Серверные подключения", ConsoleCmdHosts);
  ConsoleAddCommand("reinit", "", [](const TConsoleWords&) {
    QardoApp::Reinit();
    return std::string();
  });
  ConsoleAddCommand("log", "Управление протоколированием", ConsoleCmdLog, LogUsage());
  ConsoleAddCommand("uptime", "Время беспрерывной работы", ConsoleCmdUptime);
}

}  // namespace qardoa
