#include "framework/app/console_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/base/root_services.h"
#include "framework/system/app_log.h"

namespace qardoa {
namespace {

// The log facade of this test program, in a folder of its own.
class ConsoleCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/qrd-cmds-XXXXXX";
    Folder() = ::mkdtemp(tmpl);
    TLog::Create("cmds-", Now()).Init(Folder());
  }
  static void TearDownTestSuite() { DeleteTree(Folder(), true); }
  void TearDown() override { TLog::SetLevel(llRelease); }

  static std::string& Folder() {
    static std::string folder;
    return folder;
  }
};

TEST_F(ConsoleCommandsTest, LogCommandReplies) {
  const struct {
    TConsoleWords Words;
    std::string Reply;
  } cases[] = {
      {{"log"}, "Недостаточно параметров"},
      {{"log", "mute"}, "Недостаточно параметров"},
      {{"log", "mute", "app"}, "[app] Подавление вывода: выключено"},
      {{"log", "mute", "app", "file"}, "[app] Подавление вывода: файл"},
      {{"log", "mute", "app"}, "[app] Подавление вывода: файл"},
      {{"log", "mute", "app", "loud"}, "Некорректное значение параметра: loud"},
      {{"log", "mute", "app", "full"}, "[app] Подавление вывода: полное"},
      {{"log", "mute", "app", "term"}, "[app] Подавление вывода: терминал"},
      {{"log", "mute", "app", "off"}, "[app] Подавление вывода: выключено"},
      {{"log", "mute", "nosuch"}, "Журнал \"nosuch\" не найден"},
      {{"log", "mute", "nosuch", "off"}, "Журнал \"nosuch\" не найден"},
      {{"log", "level"}, "Уровень протоколирования: release"},
      {{"log", "levelx", "trace"}, "Уровень протоколирования: trace"},
      {{"log", "level", "loud"}, "Некорректное значение параметра: loud"},
      {{"log", "level"}, "Уровень протоколирования: trace"},
      {{"log", "Level", "debug"}, "Некорректное значение параметра: Level"},
      {{"log", "level", "release"}, "Уровень протоколирования: release"},
      {{"log", "what"}, "Некорректное значение параметра: what"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConsoleCmdLog(c.Words), c.Reply) << ::testing::PrintToString(c.Words);
  const std::string list = ConsoleCmdLog({"log", "list"});
  EXPECT_NE(list.find("app"), std::string::npos) << list;
  EXPECT_NE(list.find("\n"), std::string::npos) << list;
}

TEST_F(ConsoleCommandsTest, ConfigCommandChecksItsArgument) {
  EXPECT_EQ(ConsoleCmdConfig({"config", "bogus"}), "Некорректное значение параметра: bogus");
  EXPECT_EQ(ConsoleCmdConfig({"config", "save"}), "");
}

TEST_F(ConsoleCommandsTest, WithoutLinksTheLinkListsAreEmpty) {
  EXPECT_EQ(ConsoleCmdClients({"clients"}), "");
  EXPECT_EQ(ConsoleCmdHosts({"hosts"}), "");
}

TEST_F(ConsoleCommandsTest, TextsForTheConsole) {
  EXPECT_EQ(ConsoleUnknownCommandReply("xyz"),
            "Неизвестная команда\nВведите \"?\" для просмотра списка доступных команд");
  std::string help = "quit - выход\n____";
  ConsoleAddFormatHint(help);
  EXPECT_EQ(
      help,
      "quit - выход\n____\nДля просмотра формата выполнения команды введите: \"<команда> ?\"");
}

TEST_F(ConsoleCommandsTest, RegisteredCommandsAndTheirUsage) {
  RegisterConsoleCommands();
  const std::string help = ConsoleHelpText();
  for (const char* line :
       {"quit - выход\n", "info - полная информация\n", "version - версия приложения\n",
        "build - информация о сборке\n", "config - конфигурация\n",
        "clients - клиентские подключения\n", "hosts - серверные подключения\n",
        "log - управление протоколированием\n", "uptime - время беспрерывной работы\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
  EXPECT_EQ(help.find("reinit"), std::string::npos);
  EXPECT_TRUE(help.ends_with("\n_______")) << help;
}

}  // namespace
}  // namespace qardoa
