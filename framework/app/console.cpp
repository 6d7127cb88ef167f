#include "framework/app/console.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "framework/base/command_line.h"
#include "framework/base/exceptions.h"
#include "framework/base/map.h"
#include "framework/base/root_services.h"
#include "framework/base/sync.h"
#include "framework/base/thread_base.h"

namespace qardoa {

namespace {

class EInOutError : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EInOutError)
  using Exception::Exception;
};

// A manual-reset event.
class TInputEvent {
 public:
  void Set() {
    std::lock_guard lock(fLock);
    fSignalled = true;
    fChanged.notify_all();
  }
  void Reset() {
    std::lock_guard lock(fLock);
    fSignalled = false;
  }
  void Wait() {
    std::unique_lock lock(fLock);
    fChanged.wait(lock, [this] { return fSignalled; });
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fSignalled = false;
};

class TConsole;

bool SwitchCoff() { return HasSwitch(ProcessArguments(), "coff"); }

// The module's state lives to the end of the process: the reading thread may still be
// blocked in a read when the program ends.
struct TConsoleState {
  std::recursive_mutex Lock;  // every dispatch and every change of the handler
  TMap<std::string, std::shared_ptr<const TCommand>> Commands;
  TConsoleInputHandler InputHandler;
  TConsoleHelpHook HelpHook;
  TInputEvent* Event = nullptr;
  TConsole* Thread = nullptr;
  const bool InputOn;
  const bool ColorsOn;

  TConsoleState() : InputOn(!SwitchCoff()), ColorsOn(InputOn) {}
};

TConsoleState& ConsoleState() {
  static auto* state = new TConsoleState;
  return *state;
}

// One line of the standard input without its line end; false at the end of the input.
class TLineReader {
 public:
  bool ReadLine(std::string& Line) {
    Line.clear();
    for (;;) {
      if (const auto eol = fBuffer.find('\n'); eol != std::string::npos) {
        Line = fBuffer.substr(0, eol);
        fBuffer.erase(0, eol + 1);
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        return true;
      }
      char chunk[512];
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EInOutError(std::string("read: ") + std::strerror(errno));
      if (n == 0) {
        if (fBuffer.empty()) return false;
        Line.swap(fBuffer);
        return true;
      }
      fBuffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  std::string fBuffer;
};

void WriteOut(const std::string& Text) {
  std::fwrite(Text.data(), 1, Text.size(), stdout);
  std::fflush(stdout);
}

class TConsole : public ASelftitledThread {
 public:
  TConsole() : ASelftitledThread(false) {}

 protected:
  // The end of the input ends the thread: without it a closed input would be read in a
  // loop for ever.
  void Execute() override {
    auto& state = ConsoleState();
    if (!state.InputOn) return;
    TLineReader reader;
    std::string line;
    while (!Terminated()) {
      state.Event->Wait();
      if (!reader.ReadLine(line)) return;
      if (Terminated()) return;
      if (const auto answer = ConsoleAnswer(line)) WriteOut(ConsoleReplyText(*answer) + "\n");
      WriteOut("\n");
    }
  }
};

const char* ForegroundCode(TConsoleColor Color) {
  switch (Color) {
    case ccWhite:
      return "1;37";
    case ccRed:
      return "1;31";
    case ccGreen:
      return "1;32";
    case ccBrown:
      return "33";
    case ccYellow:
      return "1;33";
    case ccBlue:
      return "1;34";
    case ccPurple:
      return "1;35";
    case ccCyan:
      return "1;36";
    case ccBlack:
      return "30";
    default:
      return "37";
  }
}

const char* BackgroundCode(TConsoleColor Color) {
  switch (Color) {
    case ccWhite:
    case ccGray:
      return "47";
    case ccRed:
      return "41";
    case ccGreen:
      return "42";
    case ccBrown:
    case ccYellow:
      return "43";
    case ccBlue:
      return "44";
    case ccPurple:
      return "45";
    case ccCyan:
      return "46";
    default:
      return "40";
  }
}

std::string Sequence(const char* Code) { return std::string("\x1b[") + Code + "m"; }

// The first letter in lower case: Latin and Cyrillic capitals (UTF-8).
std::string FirstLetterLowered(std::string Text) {
  if (Text.empty()) return Text;
  const auto b0 = static_cast<unsigned char>(Text[0]);
  if (b0 >= 'A' && b0 <= 'Z') {
    Text[0] = static_cast<char>(b0 + 32);
    return Text;
  }
  if (Text.size() < 2 || (b0 & 0xE0) != 0xC0) return Text;
  const auto b1 = static_cast<unsigned char>(Text[1]);
  char32_t code = static_cast<char32_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
  if (code >= 0x0410 && code <= 0x042F)
    code += 0x20;  // А..Я
  else if (code >= 0x0400 && code <= 0x040F)
    code += 0x50;  // Ѐ..Џ, Ё among them
  else
    return Text;
  Text[0] = static_cast<char>(0xC0 | (code >> 6));
  Text[1] = static_cast<char>(0x80 | (code & 0x3F));
  return Text;
}

std::string HelpCommand(const TConsoleWords&) { return ConsoleHelpText(); }

// Module start: the help command, registered once the program runs its deferred steps.
const bool HelpRegistered = [] {
  DeferInitialization(
      "Orvex.IO.Console", [] { ConsoleAddCommand("?", "", HelpCommand); }, 0);
  return true;
}();

}  // namespace

void ConsoleAddCommand(const std::string& Name, std::string Descr, TConsoleCommandHandler Handler,
                       std::string Fmt) {
  auto& state = ConsoleState();
  std::lock_guard lock(state.Lock);
  state.Commands.Put(
      Name, std::make_shared<const TCommand>(TCommand{FirstLetterLowered(std::move(Descr)),
                                                      std::move(Fmt), std::move(Handler)}));
}

void ConsoleAttach(TConsoleInputHandler Handler) {
  auto& state = ConsoleState();
  if (!state.InputOn) return;
  std::lock_guard lock(state.Lock);
  ExecThreadSafe([&state] {
    if (!state.Event) state.Event = new TInputEvent;
    if (!state.Thread) state.Thread = TThread::CreateFreeing<TConsole>();
  });
  const bool present = static_cast<bool>(Handler);
  state.InputHandler = std::move(Handler);
  if (present)
    state.Event->Set();
  else
    state.Event->Reset();
}

void ConsoleSetHelpHook(TConsoleHelpHook Proc) {
  auto& state = ConsoleState();
  std::lock_guard lock(state.Lock);
  state.HelpHook = std::move(Proc);
}

void ConsoleWrite(std::string_view Text, TConsoleColor Fg, TConsoleColor Bg) {
  WriteOut(ConsoleState().ColorsOn ? ConsoleColored(Text, Fg, Bg) : std::string(Text));
}

void ConsoleWriteLn(std::string_view Text, TConsoleColor Fg, TConsoleColor Bg) {
  WriteOut((ConsoleState().ColorsOn ? ConsoleColored(Text, Fg, Bg) : std::string(Text)) + "\n");
}

bool ConsoleInputEnabled() { return ConsoleState().InputOn; }
bool ConsoleColorsEnabled() { return ConsoleState().ColorsOn; }

TConsoleWords ConsoleSplitLine(std::string_view Line) {
  TConsoleWords words;
  std::string word;
  char quote = 0;
  for (const char c : Line) {
    if (quote) {
      word += c;
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      word += c;
      quote = c;
    } else if (c == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string ConsoleColored(std::string_view Text, TConsoleColor Fg, TConsoleColor Bg) {
  return Sequence(ForegroundCode(Fg)) + Sequence(BackgroundCode(Bg)) + std::string(Text) +
         Sequence("0");
}

std::string ConsoleReplyText(std::string_view Answer) {
  if (!Answer.empty() && Answer.back() == '\n') Answer.remove_suffix(1);
  std::string reply = "> ";
  for (const char c : Answer) {
    reply += c;
    if (c == '\n') reply += "> ";
  }
  return reply;
}

std::string ConsoleHelpText() {
  auto& state = ConsoleState();
  std::lock_guard lock(state.Lock);
  std::string text;
  std::size_t width = 1;
  state.Commands.ForEach([&](const auto& entry) {
    if (entry.second->Descr.empty()) return true;
    text += entry.first + " - " + entry.second->Descr + "\n";
    width = std::max(width, entry.first.size());
    return true;
  });
  text += std::string(width, '_');
  if (state.HelpHook) state.HelpHook(text);
  return text;
}

std::optional<std::string> ConsoleAnswer(const std::string& Line) {
  auto& state = ConsoleState();
  std::lock_guard lock(state.Lock);
  if (!state.InputHandler || Line.empty()) return std::nullopt;
  try {
    const TConsoleWords words = ConsoleSplitLine(Line);
    std::shared_ptr<const TCommand> command;
    if (!words.empty() && state.Commands.GetIn(words[0], command)) {
      if (words.size() >= 2 && words[1] == "?") return words[0] + " " + command->Fmt;
      return command->Handler ? command->Handler(words) : std::string();
    }
    return state.InputHandler(Line);
  } catch (const std::exception&) {
    return std::nullopt;  // the line goes unanswered; the console goes on
  }
}

}  // namespace qardoa
