// The console of a foreground framework program: a table of named commands, one thread
// that reads lines from the standard input and answers them, the built-in help command
// "?", and coloured writing to the standard output.
//
// An input line is split into words (blanks separate them; a part quoted with " or '
// keeps its blanks and its quotes). A first word that names a command runs its handler
// with the words ("<name> ?" answers "<name> <usage>"); any other line goes whole to the
// input handler given to ConsoleAttach. Every line of an answer is written with "> "
// in front of it.
//
// The switch "-coff" (any letter case) turns both the reading thread and the colours off.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa {

enum TConsoleColor : std::uint8_t {
  ccDefault,
  ccWhite,
  ccGray,
  ccRed,
  ccGreen,
  ccBrown,
  ccYellow,
  ccBlue,
  ccPurple,
  ccCyan,
  ccBlack,
};

using TConsoleWords = std::vector<std::string>;
// Receives the words of the line (the first is the command name); returns the answer.
using TConsoleCommandHandler = std::function<std::string(const TConsoleWords& Words)>;
// Receives a line that names no command; returns the answer.
using TConsoleInputHandler = std::function<std::string(const std::string& Line)>;
// Receives the help text and may add to it.
using TConsoleHelpHook = std::function<void(std::string& Text)>;

struct TCommand {
  std::string Descr;  // shown by "?"; a command without one is not listed
  std::string Fmt;    // the usage of the arguments
  TConsoleCommandHandler Handler;
};

// Stores the command under Name (exact case), replacing one of the same name; the first
// letter of Descr is turned to lower case.
void ConsoleAddCommand(const std::string& Name, std::string Descr, TConsoleCommandHandler Handler,
                       std::string Fmt = {});
// Starts the reading thread on the first call (unless "-coff"). With a handler the lines
// are read and answered; without one the reading stops after the line in progress.
void ConsoleAttach(TConsoleInputHandler Handler);
void ConsoleSetHelpHook(TConsoleHelpHook Proc);

// Text to the standard output, flushed; coloured unless "-coff".
void ConsoleWrite(std::string_view Text, TConsoleColor Fg = ccDefault,
                  TConsoleColor Bg = ccDefault);
void ConsoleWriteLn(std::string_view Text, TConsoleColor Fg = ccDefault,
                    TConsoleColor Bg = ccDefault);

// Whether "-coff" left the reading thread and the colours on.
bool ConsoleInputEnabled();
bool ConsoleColorsEnabled();

// The pieces of the console, as the thread uses them.

// The words of a line.
TConsoleWords ConsoleSplitLine(std::string_view Line);
// Text wrapped in the escape sequences of Fg and Bg and the reset sequence.
std::string ConsoleColored(std::string_view Text, TConsoleColor Fg, TConsoleColor Bg);
// The answer as written: one final line feed dropped, "> " in front of every line.
std::string ConsoleReplyText(std::string_view Answer);
// The answer of the help command "?".
std::string ConsoleHelpText();
// The answer to one line under the console lock, as the thread gives it; none when the
// line gets no answer (empty line, no handler attached, or a handler that raised).
std::optional<std::string> ConsoleAnswer(const std::string& Line);

}  // namespace qardoa
