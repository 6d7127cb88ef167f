#include "framework/app/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"

namespace qardoa {
namespace {

// Runs first: the command table is process-wide and later tests add longer names.
TEST(ConsoleTest, HelpListsDescribedCommandsAboveARuleAsLongAsTheLongestName) {
  ConsoleAddCommand("quit", "Выход", [](const TConsoleWords&) { return std::string(); });
  ConsoleAddCommand("info", "Information", [](const TConsoleWords&) { return std::string(); });
  ConsoleAddCommand("hidden", "", [](const TConsoleWords&) { return std::string(); });
  FlushDeferInitialization();  // registers "?"
  const std::string help = ConsoleHelpText();
  EXPECT_NE(help.find("quit - выход\n"), std::string::npos) << help;
  EXPECT_NE(help.find("info - information\n"), std::string::npos) << help;
  EXPECT_EQ(help.find("hidden"), std::string::npos);
  EXPECT_EQ(help.find("? -"), std::string::npos);
  EXPECT_TRUE(help.ends_with("\n____")) << help;

  ConsoleSetHelpHook([](std::string& Text) { Text += "\nhint"; });
  EXPECT_TRUE(ConsoleHelpText().ends_with("____\nhint"));
  ConsoleSetHelpHook(nullptr);
}

TEST(ConsoleTest, LinesSplitIntoWordsKeepingQuotedParts) {
  const struct {
    const char* Line;
    TConsoleWords Words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"log  mute app", {"log", "mute", "app"}},
      {"say \"a b\" 'c d' e", {"say", "\"a b\"", "'c d'", "e"}},
      {"x\"y z\"w", {"x\"y z\"w"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleSplitLine(c.Line), c.Words) << c.Line;
}

TEST(ConsoleTest, EveryLineOfAnAnswerGetsThePrompt) {
  EXPECT_EQ(ConsoleReplyText("a\nb\n"), "> a\n> b");
  EXPECT_EQ(ConsoleReplyText("a\n\n"), "> a\n> ");
  EXPECT_EQ(ConsoleReplyText(""), "> ");
  EXPECT_EQ(ConsoleReplyText("one"), "> one");
}

TEST(ConsoleTest, ColoursAreEscapeSequences) {
  EXPECT_EQ(ConsoleColored("x", ccRed, ccDefault), "\x1b[1;31m\x1b[40mx\x1b[0m");
  EXPECT_EQ(ConsoleColored("x", ccDefault, ccWhite), "\x1b[37m\x1b[47mx\x1b[0m");
  EXPECT_EQ(ConsoleColored("x", ccBrown, ccYellow), "\x1b[33m\x1b[43mx\x1b[0m");
  EXPECT_EQ(ConsoleColored("x", ccBlack, ccCyan), "\x1b[30m\x1b[46mx\x1b[0m");
  EXPECT_TRUE(ConsoleColorsEnabled());  // no "-coff" on this command line
  EXPECT_TRUE(ConsoleInputEnabled());
}

using test::ReadFile;

// The reading thread on a pipe in place of the standard input, its answers in a file in
// place of the standard output.
TEST(ConsoleTest, TheThreadAnswersLinesFromTheStandardInput) {
  ConsoleAddCommand(
      "config", "Конфигурация", [](const TConsoleWords&) { return std::string("x"); }, "[save]");
  ConsoleAddCommand("ab", "Two lines", [](const TConsoleWords&) { return std::string("a\nb\n"); });
  ConsoleAddCommand("boom", "Raises",
                    [](const TConsoleWords&) -> std::string { throw std::runtime_error("boom"); });
  ConsoleAddCommand("echo", "Words", [](const TConsoleWords& Words) {
    std::string text;
    for (const auto& w : Words) text += "[" + w + "]";
    return text;
  });

  char tmpl[] = "/tmp/qrd-console-XXXXXX";
  const std::string folder = ::mkdtemp(tmpl);
  const std::string outPath = folder + "/out";
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::fflush(stdout);
  const int savedIn = ::dup(STDIN_FILENO);
  const int savedOut = ::dup(STDOUT_FILENO);
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(pipeFds[0], STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::close(pipeFds[0]);
  ::close(out);

  ConsoleAttach([](const std::string& Line) { return "unknown: " + Line; });
  const std::string input = "config ?\nab\nboom\n\nno such command\necho  a 'b c'\nab\n";
  ::write(pipeFds[1], input.data(), input.size());

  const std::string expected =
      "> config [save]\n\n"
      "> a\n> b\n\n"
      "\n"
      "\n"
      "> unknown: no such command\n\n"
      "> [echo][a]['b c']\n\n"
      "> a\n> b\n\n";
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((text = ReadFile(outPath)).size() < expected.size() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  ConsoleAttach(nullptr);
  ::close(pipeFds[1]);  // the end of the input ends the thread
  std::fflush(stdout);
  ::dup2(savedIn, STDIN_FILENO);
  ::dup2(savedOut, STDOUT_FILENO);
  ::close(savedIn);
  ::close(savedOut);
  EXPECT_EQ(text, expected);
  DeleteTree(folder, true);
}

}  // namespace
}  // namespace qardoa
