#include "framework/log/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "framework/base/file_names.h"
#include "framework/base/root_services.h"
#include "framework/base/command_line.h"

namespace qardoa {

namespace {

constexpr std::uint16_t MaxPart = 65535;
constexpr std::size_t MinBufferSize = 128;
// Log files and the dated folders a logger creates: readable by all, writable by the
// owner and the group (never by everyone).
constexpr mode_t LogFileMode = 0664;
constexpr mode_t LogFolderMode = 0775;
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Process-wide state of all loggers. Never destroyed: loggers may still write while
// other static objects are torn down.
struct TLoggerModule {
  std::recursive_mutex Lock;
  std::set<std::string> Registry;
  TLoggerOutproc Output;
  TLoggerHeadproc Header;
  std::atomic<std::uint32_t> SizeLimit{LoggerDefaultSizeLimit};
  std::atomic<std::uint32_t> BufferSize{LoggerDefaultBufferSize};
};

TLoggerModule& Module() {
  static auto* module = new TLoggerModule;
  return *module;
}

std::uint32_t Fnv1a32(std::string_view Text) {
  std::uint32_t hash = 2166136261u;
  for (const unsigned char c : Text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

std::uint32_t DateKey(const TDateTimeParts& P) {
  return static_cast<std::uint32_t>(P.Year * 10000 + P.Month * 100 + P.Day);
}

std::string CleanName(std::string_view AName) {
  std::string name(AName);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32) c = '_';
  return name;
}

std::string AliasOf(const std::string& Name) {
  std::string alias = Name;
  for (char& c : alias)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const auto slash = alias.rfind('/');
  if (slash != std::string::npos) alias.erase(0, slash + 1);
  const auto tilde = alias.find('~');
  if (tilde != std::string::npos && tilde > 0) alias.erase(0, tilde + 1);
  return alias;
}

std::string ClassOf(const std::exception* E) { return E ? ExceptionClassName(*E) : "<nil>"; }
std::string MessageOf(const std::exception* E) { return E ? E->what() : "<nil>"; }

std::string Hex8(TLogSender Sender) { return Format("%.8x", Sender.HashCode()); }
std::string Dec10(std::uint64_t ThreadID) { return Format("%.10u", ThreadID); }

std::uint32_t SwitchNumber(const std::string& Value) {
  const bool digits = !Value.empty() && Value.size() <= 10 &&
                      Value.find_first_not_of("0123456789") == std::string::npos;
  if (digits) {
    const unsigned long long n = std::strtoull(Value.c_str(), nullptr, 10);
    if (n <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(n);
  }
  throw EConvertError("'" + Value + "' is not a valid integer value");
}

// Module start: the size switches of the command line. A bad value stops the program.
const bool LoggerSwitchesRead = [] {
  try {
    ApplyLoggerSwitches(ProcessArguments());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s: %s\n", ExceptionClassName(E).c_str(), E.what());
    std::_Exit(1);
  }
  return true;
}();

}  // namespace

void ApplyLoggerSwitches(const std::vector<std::string>& Args) {
  std::uint32_t size = LoggerDefaultSizeLimit;
  std::uint32_t buffer = LoggerDefaultBufferSize;
  std::string value;
  if (FindSwitchValue(Args, "loggersize", value)) size = SwitchNumber(value);
  if (FindSwitchValue(Args, "loggerbuffer", value)) buffer = SwitchNumber(value);
  Module().SizeLimit = size;
  Module().BufferSize = buffer;
}

std::uint32_t LoggerSizeLimit() { return Module().SizeLimit; }
std::uint32_t LoggerBufferSize() { return Module().BufferSize; }

// ---- TLogWriter ----

TLogWriter::TLogWriter(int Fd, std::size_t BufferSize)
    : fFd(Fd), fCapacity(BufferSize < MinBufferSize ? MinBufferSize : BufferSize) {
  fBuffer.reserve(fCapacity);
}

TLogWriter::~TLogWriter() {
  try {
    Flush();
  } catch (...) {  // a failing disk cannot be reported by its own log
  }
  ::close(fFd);
}

void TLogWriter::Write(std::string_view Text) {
  while (!Text.empty()) {
    const std::size_t room = fCapacity - fBuffer.size();
    const std::size_t n = Text.size() < room ? Text.size() : room;
    fBuffer.append(Text.substr(0, n));
    Text.remove_prefix(n);
    if (fBuffer.size() >= fCapacity) Flush();
  }
}

void TLogWriter::WriteLine(std::string_view Text) {
  Write(Text);
  Write("\n");
  Flush();
}

void TLogWriter::Flush() {
  std::size_t done = 0;
  while (done < fBuffer.size()) {
    const ssize_t n = ::write(fFd, fBuffer.data() + done, fBuffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fBuffer.clear();
      throw ESystemException("write", static_cast<std::int32_t>(n), {});
    }
    done += static_cast<std::size_t>(n);
  }
  fBuffer.clear();
}

std::int64_t TLogWriter::FileSize() const {
  struct stat st {};
  if (::fstat(fFd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size) + static_cast<std::int64_t>(fBuffer.size());
}

// ---- TLogger ----

TLogger::TLogger(std::string_view AName, std::string_view AFolder, bool APrependDate,
                 TLoggerChannel AChannel, std::uint8_t AMute)
    : fName(CleanName(AName)),
      fAlias(AliasOf(fName)),
      fHashCode(0),
      fPrependDate(APrependDate),
      fChannel(AChannel),
      fMute(AMute) {
  if (!AFolder.empty()) {
    fPath = AFolder;
    ForceDirectories(fPath, LogFolderMode);
    if (fPath.back() != '/') fPath += '/';
  }
  fKey = fPath + fName;
  fHashCode = Fnv1a32(fKey);
  auto& module = Module();
  std::lock_guard lock(module.Lock);
  if (!module.Registry.insert(fKey).second) throw EDuplicateLoggerDefinitionException(fKey);
}

TLogger::~TLogger() {
  {
    std::lock_guard lock(fSync);
    fPrinter.reset();
  }
  auto& module = Module();
  std::lock_guard lock(module.Lock);
  module.Registry.erase(fKey);
}

void TLogger::SetOutput(TLoggerOutproc AOutproc) {
  auto& module = Module();
  std::lock_guard lock(module.Lock);
  module.Output = std::move(AOutproc);
}

void TLogger::SetHeader(TLoggerHeadproc AHeadproc) {
  auto& module = Module();
  std::lock_guard lock(module.Lock);
  module.Header = std::move(AHeadproc);
}

void TLogger::SetListener(std::shared_ptr<ILogger> Listener) {
  std::lock_guard lock(fSync);
  fLogListener = std::move(Listener);
}

void TLogger::SetClock(TLoggerClock Clock) {
  std::lock_guard lock(fSync);
  fClock = std::move(Clock);
}

TDateTime TLogger::Now() const { return fClock ? fClock() : qardoa::Now(); }

std::string TLogger::FileName(std::uint32_t Date, std::uint16_t Part) const {
  const std::string date = Format("%.8u", Date);
  std::string name = fPath;
  if (fPrependDate) name += date + "/";
  name += fName + "_" + date;
  if (Part > 0) name += Format("~%.5u", Part);
  return name + ".log";
}

void TLogger::Write(const std::string& AText) {
  if (fReporting) return;  // the fatal report of this logger came back here
  const TDateTimeParts stamp = DecodeDateTime(Now());
  const std::uint8_t mute = fMute;
  if (mute == LoggerMuteFull) return;
  std::shared_ptr<ILogger> listener;
  {
    std::lock_guard lock(fSync);
    listener = fLogListener;
  }
  if (listener) {
    listener->Write(AText);
    return;
  }
  if (fSkipEmtpy && AText.empty()) return;
  if (mute != LoggerMuteTerm) {
    auto& module = Module();
    std::lock_guard lock(module.Lock);
    if (module.Output) module.Output(fAlias, AText, fChannel);
  }
  if (mute == LoggerMuteFile) return;

  std::lock_guard lock(fSync);
  if (fReporting) return;
  const std::uint32_t today = DateKey(stamp);  // the day the line's stamp shows
  if (today != fDay) {
    fPrinter.reset();
    fDay = today;
    fPart = 0;
  }
  for (;;) {
    if (fPrinter && fPrinter->FileSize() <= static_cast<std::int64_t>(Module().SizeLimit))
      break;
    if (fPart == MaxPart) break;
    fPrinter.reset();
    OpenPart();
    ++fPart;
  }
  if (!fPrinter) {
    ReportPrinterFailure();
    return;
  }
  try {
    fPrinter->WriteLine(Format("%.2d:%.2d:%.2d.%.3d ", stamp.Hour, stamp.Minute, stamp.Second,
                               stamp.MilliSecond) +
                        AText);
  } catch (const std::exception&) {  // a failing disk cannot be reported by its own log
  }
}

bool TLogger::Failed(const std::exception& E) {
  fLastError = E.what();
  return false;
}

bool TLogger::OpenPart() {
  const std::string name = FileName(fDay, fPart);
  int fd = -1;
  try {
    const bool existed = PathExists(name);
    if (existed) {
      fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd < 0) return Failed(ESystemException("open", fd, {name}));
    } else {
      const std::string folder = FolderOf(name);
      if (ForceDirectories(folder, LogFolderMode)) {
        // The dated folders below the logger's folder; the logger's own keeps its mode.
        for (std::string f = folder; f.size() > fPath.size(); f = FolderOf(f))
          ::chmod(f.c_str(), LogFolderMode);
      }
      fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, LogFileMode);
      if (fd < 0) return Failed(ESystemException("open", fd, {name}));
      ::fchmod(fd, LogFileMode);
    }
    auto printer = std::make_unique<TLogWriter>(fd, Module().BufferSize);
    fd = -1;  // owned by the writer now
    if (printer->FileSize() == 0) printer->Write(Utf8Bom);
    {
      auto& module = Module();
      std::lock_guard lock(module.Lock);
      if (existed) {
        printer->WriteLine("");
        printer->WriteLine(std::string(80, '='));
      }
      if (module.Header) module.Header(fPart, *printer);
    }
    printer->Flush();
    fPrinter = std::move(printer);
    return true;
  } catch (const std::exception& E) {
    fLastError = E.what();
  } catch (...) {
    fLastError.clear();
  }
  if (fd >= 0) ::close(fd);
  return false;
}

void TLogger::ReportPrinterFailure() {
  fReporting = true;
  const EReturnException error("Printer failed", -1);
  WriteFatal(error, "TLogger.Write", fLastError, {}, false);
}

void TLogger::Write(const std::vector<std::string>& ATexts, std::string_view APrefix) {
  for (const auto& line : ATexts) Write(std::string(APrefix) + line);
}

std::string TLogger::Write(std::string_view Formatting, TLogData Data) {
  return WriteArgs(Formatting, std::span<const TFormatArg>(Data.begin(), Data.size()));
}

std::string TLogger::WriteArgs(std::string_view Formatting, std::span<const TFormatArg> Data) {
  std::string text = Data.empty() ? std::string(Formatting) : FormatArgs(Formatting, Data);
  Write(text);
  return text;
}

void TLogger::Write(std::string_view Prefix, std::string_view Formatting, TLogData Data) {
  Write(std::string(Prefix) + ": " +
        FormatArgs(Formatting, std::span<const TFormatArg>(Data.begin(), Data.size())));
}

void TLogger::Write(const std::exception* E, std::string_view Method) {
  Write(Format("%s on %s: %s", ClassOf(E), Method, MessageOf(E)));
}

void TLogger::Write(const std::exception* E, std::string_view Classname, std::string_view Method) {
  Write(Format("%s on %s.%s: %s", ClassOf(E), Classname, Method, MessageOf(E)));
}

void TLogger::Write(TLogSender Sender, std::string_view Classname, std::string_view Method) {
  Write(Format("[0x%s] %s.%s", Hex8(Sender), Classname, Method));
}

void TLogger::Write(TLogSender Sender, std::string_view Classname, std::string_view Method,
                    std::string_view Msg) {
  Write(Format("[0x%s] %s.%s: %s", Hex8(Sender), Classname, Method, Msg));
}

void TLogger::Write(TLogSender Sender, const std::exception* E, std::string_view Classname,
                    std::string_view Method) {
  Write(Format("[0x%s] Exception (%s) on %s.%s: %s", Hex8(Sender), ClassOf(E), Classname, Method,
               MessageOf(E)));
}

void TLogger::Write(std::uint64_t ThreadID, std::string_view Classname, std::string_view Method) {
  Write(Format("[%s] %s.%s", Dec10(ThreadID), Classname, Method));
}

void TLogger::Write(std::uint64_t ThreadID, std::string_view Classname, std::string_view Method,
                    std::string_view Msg) {
  Write(Format("[%s] %s.%s: %s", Dec10(ThreadID), Classname, Method, Msg));
}

void TLogger::Write(std::uint64_t ThreadID, const std::exception* E, std::string_view Classname,
                    std::string_view Method) {
  Write(Format("[%s] Exception (%s) on %s.%s: %s", Dec10(ThreadID), ClassOf(E), Classname, Method,
               MessageOf(E)));
}

void TLogger::Write(TLogSender Sender, std::uint64_t ThreadID, std::string_view Classname,
                    std::string_view Method) {
  Write(Format("[0x%s:%s] %s.%s", Hex8(Sender), Dec10(ThreadID), Classname, Method));
}

void TLogger::Write(TLogSender Sender, std::uint64_t ThreadID, std::string_view Classname,
                    std::string_view Method, std::string_view Msg) {
  Write(Format("[0x%s:%s] %s.%s: %s", Hex8(Sender), Dec10(ThreadID), Classname, Method, Msg));
}

void TLogger::Write(TLogSender Sender, std::uint64_t ThreadID, const std::exception* E,
                    std::string_view Classname, std::string_view Method) {
  Write(Format("[0x%s:%s] Exception (%s) on %s.%s: %s", Hex8(Sender), Dec10(ThreadID), ClassOf(E),
               Classname, Method, MessageOf(E)));
}

void TLogger::WriteIf(const TLogCond& Cond, const TLogText& AText) {
  if (Cond()) Write(AText());
}

void TLogger::WriteIf(const TLogCond& Cond, std::string_view Formatting, TLogData Data) {
  if (Cond()) Write(Formatting, Data);
}

void TLogger::WriteIf(const TLogCond& Cond, const std::exception* E, std::string_view Method) {
  if (Cond()) Write(E, Method);
}

void TLogger::WriteIf(const TLogCond& Cond, TLogSender Sender, std::string_view Classname,
                      std::string_view Method) {
  if (Cond()) Write(Sender, Classname, Method);
}

void TLogger::WriteIf(const TLogCond& Cond, TLogSender Sender, std::string_view Classname,
                      std::string_view Method, const TLogText& Msg) {
  if (Cond()) Write(Sender, Classname, Method, Msg());
}

void TLogger::WriteIf(const TLogCond& Cond, TLogSender Sender, const std::exception* E,
                      std::string_view Classname, std::string_view Method) {
  if (Cond()) Write(Sender, E, Classname, Method);
}

void TLogger::WriteIf(const TLogCond& Cond, std::uint64_t ThreadID, std::string_view Classname,
                      std::string_view Method) {
  if (Cond()) Write(ThreadID, Classname, Method);
}

void TLogger::WriteIf(const TLogCond& Cond, std::uint64_t ThreadID, std::string_view Classname,
                      std::string_view Method, const TLogText& Msg) {
  if (Cond()) Write(ThreadID, Classname, Method, Msg());
}

void TLogger::WriteIf(const TLogCond& Cond, std::uint64_t ThreadID, const std::exception* E,
                      std::string_view Classname, std::string_view Method) {
  if (Cond()) Write(ThreadID, E, Classname, Method);
}

void TLogger::WriteIf(const TLogCond& Cond, TLogSender Sender, std::uint64_t ThreadID,
                      std::string_view Classname, std::string_view Method) {
  if (Cond()) Write(Sender, ThreadID, Classname, Method);
}

void TLogger::WriteIf(const TLogCond& Cond, TLogSender Sender, std::uint64_t ThreadID,
                      std::string_view Classname, std::string_view Method, const TLogText& Msg) {
  if (Cond()) Write(Sender, ThreadID, Classname, Method, Msg());
}

void TLogger::WriteIf(const TLogCond& Cond, TLogSender Sender, std::uint64_t ThreadID,
                      const std::exception* E, std::string_view Classname,
                      std::string_view Method) {
  if (Cond()) Write(Sender, ThreadID, E, Classname, Method);
}

}  // namespace qardoa
