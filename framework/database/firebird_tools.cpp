#include "framework/database/firebird_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/log/logger.h"
#include "framework/system/terminal.h"
#include "framework/text/regex.h"

namespace qardoa {

namespace {

constexpr std::uint32_t kIdentifyTimeout = 60000;

// The password of one tool run in a file only this user can read; removed after the run.
class TPasswordFile {
 public:
  explicit TPasswordFile(const std::string& Password) {
    if (Password.empty()) return;
    std::string Template = (std::filesystem::temp_directory_path() / "qardoa-fbpw-XXXXXX").string();
    const int Fd = ::mkstemp(Template.data());
    if (Fd < 0) throw ESystemException("mkstemp", Fd, {Template});
    fPath = Template;
    const char* Data = Password.data();
    std::size_t Left = Password.size();
    while (Left > 0) {
      const ssize_t N = ::write(Fd, Data, Left);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) {
        ::close(Fd);
        throw ESystemException("write", static_cast<std::int32_t>(N), {fPath});
      }
      Data += N;
      Left -= static_cast<std::size_t>(N);
    }
    ::close(Fd);
  }
  ~TPasswordFile() {
    if (!fPath.empty()) ::unlink(fPath.c_str());
  }
  TPasswordFile(const TPasswordFile&) = delete;
  TPasswordFile& operator=(const TPasswordFile&) = delete;

  // The program part of a command line: the tool, with ISC_PASSWORD read from the file.
  std::string Program(const std::string& Util) const {
    if (fPath.empty()) return ShellQuote(Util);
    return "ISC_PASSWORD=\"$(cat " + ShellQuote(fPath) + ")\" " + ShellQuote(Util);
  }

 private:
  std::string fPath;
};

// The tool must be named Name (case-sensitive) and exist (links followed).
void CheckTool(const std::string& Util, std::string_view Name) {
  const std::string_view Path(Util);
  const bool Named = Path.size() >= Name.size() && Path.substr(Path.size() - Name.size()) == Name;
  struct stat Info{};
  if (!Named || ::stat(Util.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode))
    throw EFileNotFoundException(Util);
}

TFirebirdVersion Identify(const std::string& Util, std::string_view Name) {
  CheckTool(Util, Name);
  TFirebirdVersion Version;
  RunTerminalCommand(
      ShellQuote(Util), "-z", [&](const std::string& Line) { return !Version.Parse(Line); },
      kIdentifyTimeout);
  if (!Version.fReady) throw EFirebirdUtilUnidentifiedException(Util, Version);
  return Version;
}

// Runs a gfix command; the first output line is its error.
std::optional<std::string> RunGfix(const std::string& Program, const std::string& Arguments,
                                   std::uint32_t RunTimeout) {
  std::optional<std::string> Error;
  RunTerminalCommand(
      Program, Arguments,
      [&](const std::string& Line) {
        Error = Line;
        return false;
      },
      RunTimeout);
  return Error;
}

std::string UserArgs(const std::string& Username) { return "-user " + ShellQuote(Username); }

std::int32_t ToInt32(const std::string& Text) {
  std::int32_t Value = 0;
  auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Text.empty() || Ec != std::errc() || End != Text.data() + Text.size())
    throw EConvertError(Format("'%s' is not a valid integer value", Text));
  return Value;
}

int MonthNumber(const std::string& Name) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int I = 0; I < 12; ++I)
    if (Name == kMonths[I]) return I + 1;
  return 0;
}

std::string TrimRight(std::string Text) {
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r'))
    Text.pop_back();
  return Text;
}

}  // namespace

bool TFirebirdVersion::Parse(const std::string& Text) {
  static const TRegex Pattern("(WI|LI)-V([0-9|.]+) Firebird ([0-9]).([0-9|.]+)");
  fReady = false;
  fSource = Text;
  const auto M = Pattern.Search(Text);
  if (!M) return false;
  fOS = (*M)[1] == "WI" ? pfWindows : pfLinux;
  fBuild = (*M)[2];
  fMajor = ToInt32((*M)[3]);
  fVersion = (*M)[3] + "." + (*M)[4];
  fReady = true;
  return true;
}

bool TFirebirdHeaderInfo::Parse(const std::string& Text) {
  // The layout of Firebird 2.
  static const TRegex Fb2(
      "\\s+Flags\\s+\\d+\\s+Checksum\\s+\\d+\\s+Generation\\s+(\\d+)\\s+Page size\\s+(\\d+)\\s+"
      "ODS version\\s+([.|\\d]+)\\s+Oldest transaction\\s+(\\d+)\\s+Oldest active\\s+(\\d+)\\s+"
      "Oldest snapshot\\s+(\\d+)\\s+Next transaction\\s+(\\d+)\\s+Bumped transaction\\s+\\d+\\s+"
      "Sequence number\\s+\\d+\\s+Next attachment ID\\s+(\\d+)\\s+Implementation ID\\s+(\\d+)\\s+"
      "Shadow count\\s+(\\d+)\\s+Page buffers\\s+(\\d+)\\s+Next header page\\s+\\d+\\s+"
      "Database dialect\\s+(\\d+)\\s+Creation date\\s+(\\w+) (\\d+), (\\d+) (\\d+):(\\d+):(\\d+)\\s+"
      "Attributes\\s+([ \\S]+)");
  // The layout of Firebird 3: no checksum, bumped transaction or implementation number, a
  // system change number and an implementation text; attributes may be empty. The empty
  // group stands for the implementation number, so both layouts number their groups alike.
  static const TRegex Fb3(
      "\\s+Flags\\s+\\d+\\s+Generation\\s+(\\d+)(?:\\s+System Change Number\\s+\\d+)?\\s+"
      "Page size\\s+(\\d+)\\s+ODS version\\s+([.|\\d]+)\\s+Oldest transaction\\s+(\\d+)\\s+"
      "Oldest active\\s+(\\d+)\\s+Oldest snapshot\\s+(\\d+)\\s+Next transaction\\s+(\\d+)\\s+"
      "Sequence number\\s+\\d+\\s+Next attachment ID\\s+(\\d+)\\s+Implementation[ \\t]+[^\\n]*()\\s+"
      "Shadow count\\s+(\\d+)\\s+Page buffers\\s+(\\d+)\\s+Next header page\\s+\\d+\\s+"
      "Database dialect\\s+(\\d+)\\s+Creation date\\s+(\\w+) (\\d+), (\\d+) (\\d+):(\\d+):(\\d+)"
      "[ \\t]*\\n?[ \\t]*Attributes[ \\t]*([^\\n]*)");
  auto M = Fb2.Search(Text);
  if (!M) M = Fb3.Search(Text);
  if (!M) return false;
  const auto& G = *M;
  TFirebirdHeaderInfo R;
  R.fGeneration = ToInt32(G[1]);
  R.fPageSize = ToInt32(G[2]);
  R.fODSversion = G[3];
  R.fOldestTransaction = ToInt32(G[4]);
  R.fOldestActive = ToInt32(G[5]);
  R.fOldestSnapshot = ToInt32(G[6]);
  R.fNextTransaction = ToInt32(G[7]);
  R.fNextAttachmentID = ToInt32(G[8]);
  R.fImplementationID = G[9].empty() ? 0 : ToInt32(G[9]);
  R.fShadowCount = ToInt32(G[10]);
  R.fPageBuffers = ToInt32(G[11]);
  R.fDialect = ToInt32(G[12]);
  R.fCreationDate = EncodeDateTime(ToInt32(G[15]), MonthNumber(G[13]), ToInt32(G[14]),
                                   ToInt32(G[16]), ToInt32(G[17]), ToInt32(G[18]), 0);
  R.fAttributes = TrimRight(G[19]);
  R.fTimestamp = Now();
  R.fSource = Text;
  *this = std::move(R);
  return true;
}

EFirebirdUtilUnidentifiedException::EFirebirdUtilUnidentifiedException(
    const std::string& Util, const TFirebirdVersion& Version)
    : EFirebirdUtilException(Format("%s - \"%s\"", Util, Version.fSource)) {}

// ---------------------------------------------------------------------------------------

bool TFirebirdGFIX::Shut(const std::string& Util, const std::string& Path,
                         const std::string& Username, const std::string& Password,
                         TFirebirdShutLevel Level, TFirebirdShutMode Mode, std::uint32_t Timeout,
                         std::uint32_t RunTimeout) {
  const TFirebirdVersion Version = Identify(Util, "gfix");
  if (Level != slMulti && Version.fMajor < 2)
    throw EFirebirdUtilUnsupportedException("Version = " + Version.fVersion + " < 2");
  static const char* const kLevels[] = {"multi", "single", "full"};
  static const char* const kModes[] = {"force", "tran", "attach"};
  if (static_cast<unsigned>(Level) > slFull)
    throw EFirebirdUtilUnsupportedException(Format("Level = %d", static_cast<int>(Level)));
  if (static_cast<unsigned>(Mode) > smDenyAttachments)
    throw EFirebirdUtilUnsupportedException(Format("Mode = %d", static_cast<int>(Mode)));
  TTerminalSecret Secret(Password);
  TPasswordFile Pw(Password);
  const auto Error = RunGfix(Pw.Program(Util),
                             Format("%s %s -shut %s -%s %u", ShellQuote(Path), UserArgs(Username),
                                    kLevels[Level], kModes[Mode], Timeout),
                             RunTimeout);
  if (Error) throw EFirebirdUtilExecuteException(*Error);
  return true;
}

bool TFirebirdGFIX::Online(const std::string& Util, const std::string& Path,
                           const std::string& Username, const std::string& Password,
                           std::uint32_t RunTimeout) {
  Identify(Util, "gfix");
  TTerminalSecret Secret(Password);
  TPasswordFile Pw(Password);
  const auto Error =
      RunGfix(Pw.Program(Util), ShellQuote(Path) + " " + UserArgs(Username) + " -online", RunTimeout);
  if (Error) throw EFirebirdUtilExecuteException(*Error);
  return true;
}

bool TFirebirdGFIX::Sweep(const std::string& Util, const std::string& Path,
                          const std::string& Username, const std::string& Password,
                          std::uint32_t Housekeeping, std::uint32_t RunTimeout) {
  Identify(Util, "gfix");
  TTerminalSecret Secret(Password);
  TPasswordFile Pw(Password);
  const std::string Base = ShellQuote(Path) + " " + UserArgs(Username);
  auto Error = RunGfix(Pw.Program(Util), Base + " -sweep", RunTimeout);
  if (!Error) Error = RunGfix(Pw.Program(Util), Format("%s -h %u", Base, Housekeeping), RunTimeout);
  if (Error) throw EFirebirdUtilExecuteException(*Error);
  return true;
}

// ---------------------------------------------------------------------------------------

namespace {

void RunGbak(const std::string& Util, const std::string& Arguments, const std::string& Password,
             const TFirebirdToolOutput& Output, std::uint32_t RunTimeout) {
  static const TRegex ErrorPattern("(?i)gbak: ERROR:(.+)");
  std::vector<std::string> Errors;
  TTerminalSecret Secret(Password);
  TPasswordFile Pw(Password);
  TTerminalCommandProc OnCommand;
  if (Output) OnCommand = [&](const std::string& CommandLine) { Output(CommandLine); };
  RunTerminalCommand(
      Pw.Program(Util), Arguments,
      [&](const std::string& Line) {
        if (Output) Output(Line);
        if (auto M = ErrorPattern.Search(Line)) Errors.insert(Errors.end(), M->begin(), M->end());
        return true;
      },
      RunTimeout, OnCommand);
  if (Errors.empty()) return;
  std::string Message;
  for (const auto& E : Errors) Message += E + "\n";
  throw EFirebirdUtilExecuteException(Message);
}

}  // namespace

bool TFirebirdGBAK::Backup(const std::string& Util, const std::string& Path,
                           const std::string& Dest, const std::string& Username,
                           const std::string& Password, const TFirebirdToolOutput& Output,
                           TFirebirdVersion& Version, std::uint32_t RunTimeout) {
  Version = Identify(Util, "gbak");
  RunGbak(Util,
          "-b " + ShellQuote(Path) + " " + ShellQuote(Dest) + " " + UserArgs(Username) + " -g -v",
          Password, Output, RunTimeout);
  return FileExists(Dest);
}

bool TFirebirdGBAK::Restore(const std::string& Util, const std::string& Source,
                            const std::string& Path, const std::string& Username,
                            const std::string& Password, std::uint32_t PageSize,
                            const TFirebirdToolOutput& Output, TFirebirdVersion& Version,
                            std::uint32_t RunTimeout) {
  Version = Identify(Util, "gbak");
  RunGbak(Util,
          Format("-rep %s -p %u -v %s %s", UserArgs(Username), PageSize, ShellQuote(Source),
                 ShellQuote(Path)),
          Password, Output, RunTimeout);
  return FileExists(Path);
}

// ---------------------------------------------------------------------------------------

bool TFirebirdGSTAT::Header(const std::string& Util, const std::string& Path,
                            const std::string& Username, const std::string& Password,
                            TFirebirdHeaderInfo& HeaderInfo, std::uint32_t RunTimeout) {
  HeaderInfo = TFirebirdHeaderInfo();
  Identify(Util, "gstat");
  TTerminalSecret Secret(Password);
  TPasswordFile Pw(Password);
  // Lines are kept apart so that the last field of the header ends with its line.
  std::string Text;
  RunTerminalCommand(
      Pw.Program(Util), ShellQuote(Path) + " " + UserArgs(Username) + " -h",
      [&](const std::string& Line) {
        Text += Line;
        Text += '\n';
        return true;
      },
      RunTimeout);
  if (!HeaderInfo.Parse(Text)) throw EFirebirdUtilExecuteException("Parse error");
  return true;
}

}  // namespace qardoa
