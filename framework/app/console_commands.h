// The console commands a foreground framework program answers ("quit", "info",
// "version", "build", "config", "clients", "hosts", "reinit", "log", "uptime"), the reply
// to a line that names no command and the command-format hint of the help text.
#pragma once

#include <string>

#include "framework/app/console.h"

namespace qardoa {

// Registers the commands in their order.
void RegisterConsoleCommands();

// "Неизвестная команда" and how to list the commands.
std::string ConsoleUnknownCommandReply(const std::string& Line);
// Appends, after a line feed, how to ask for a command's usage.
void ConsoleAddFormatHint(std::string& Text);

// The handlers, each given the words of the line.
std::string ConsoleCmdConfig(const TConsoleWords& Words);
std::string ConsoleCmdClients(const TConsoleWords& Words);
std::string ConsoleCmdHosts(const TConsoleWords& Words);
std::string ConsoleCmdLog(const TConsoleWords& Words);
std::string ConsoleCmdUptime(const TConsoleWords& Words);

}  // namespace qardoa
