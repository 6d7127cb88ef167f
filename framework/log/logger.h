// Daily file logger: "<name>_<YYYYMMDD>.log" files of time-stamped UTF-8 lines, continued
// in "~NNNNN" part files past a size limit. Every line reaches the file at once, so a
// process that dies loses nothing it logged.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/base/format.h"

namespace qardoa {

// The kind of log the output routine tells apart.
enum TLoggerChannel : std::uint8_t { lchDefault, lchMain, lchError, lchTerm, lchCh1, lchCh2 };

// Mute modes ("off", "term", "file", "full" on the console).
inline constexpr std::uint8_t LoggerMuteOff = 0;
inline constexpr std::uint8_t LoggerMuteTerm = 1;
inline constexpr std::uint8_t LoggerMuteFile = 2;
inline constexpr std::uint8_t LoggerMuteFull = 10;

// Byte limit of one log file and the writer's staging buffer (defaults; the switches
// "-loggersize" and "-loggerbuffer" change them at start).
inline constexpr std::uint32_t LoggerDefaultSizeLimit = 104857600;
inline constexpr std::uint32_t LoggerDefaultBufferSize = 4096;

class EDuplicateLoggerDefinitionException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EDuplicateLoggerDefinitionException)
  using Exception::Exception;
};

class ILogger {
 public:
  virtual ~ILogger() = default;
  virtual void Write(const std::string& AText) = 0;
};

// The text writer on an open log file. Text is staged in a buffer of the module's buffer
// size and every completed line is passed to the file at once.
class TLogWriter {
 public:
  TLogWriter(int Fd, std::size_t BufferSize);
  ~TLogWriter();
  TLogWriter(const TLogWriter&) = delete;
  TLogWriter& operator=(const TLogWriter&) = delete;

  void Write(std::string_view Text);
  void WriteLine(std::string_view Text);
  // Passes the staged bytes to the file.
  void Flush();
  // Size of the file in bytes, staged bytes included.
  std::int64_t FileSize() const;

 private:
  int fFd;
  std::size_t fCapacity;
  std::string fBuffer;
};

using TLoggerOutproc =
    std::function<void(const std::string& Alias, const std::string& Text, TLoggerChannel Channel)>;
using TLoggerHeadproc = std::function<void(std::int32_t Part, TLogWriter& Writer)>;
// Source of the local "now" of a logger; the system clock unless replaced (tests of the
// day switch).
using TLoggerClock = std::function<TDateTime()>;

// The object whose hash code a line names ("[0x%.8x] …"): any object pointer.
class TLogSender {
 public:
  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>)
  TLogSender(const T* Obj) noexcept  // NOLINT(google-explicit-constructor)
      : fHashCode(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Obj))) {}
  std::uint32_t HashCode() const noexcept { return fHashCode; }

 private:
  std::uint32_t fHashCode;
};

using TLogCond = std::function<bool()>;
using TLogText = std::function<std::string()>;
using TLogData = std::initializer_list<TFormatArg>;

class TLogger : public ILogger {
 public:
  // Raises EDuplicateLoggerDefinitionException when a live logger has the same folder and name.
  TLogger(std::string_view AName, std::string_view AFolder, bool APrependDate = false,
          TLoggerChannel AChannel = lchDefault, std::uint8_t AMute = LoggerMuteOff);
  ~TLogger() override;
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  // The core: one time-stamped line (see the mute modes and the listener).
  void Write(const std::string& AText) override;
  void Write(const char* AText) { Write(std::string(AText ? AText : "")); }

  void Write(const std::vector<std::string>& ATexts, std::string_view APrefix);
  // The formatted text, or Formatting unchanged when Data is empty; written and returned.
  std::string Write(std::string_view Formatting, TLogData Data);
  std::string WriteArgs(std::string_view Formatting, std::span<const TFormatArg> Data);
  // Prefix + ": " + the formatted text.
  void Write(std::string_view Prefix, std::string_view Formatting, TLogData Data);
  void Write(const std::exception* E, std::string_view Method);
  void Write(const std::exception* E, std::string_view Classname, std::string_view Method);
  void Write(TLogSender Sender, std::string_view Classname, std::string_view Method);
  void Write(TLogSender Sender, std::string_view Classname, std::string_view Method,
             std::string_view Msg);
  void Write(TLogSender Sender, const std::exception* E, std::string_view Classname,
             std::string_view Method);
  void Write(std::uint64_t ThreadID, std::string_view Classname, std::string_view Method);
  void Write(std::uint64_t ThreadID, std::string_view Classname, std::string_view Method,
             std::string_view Msg);
  void Write(std::uint64_t ThreadID, const std::exception* E, std::string_view Classname,
             std::string_view Method);
  void Write(TLogSender Sender, std::uint64_t ThreadID, std::string_view Classname,
             std::string_view Method);
  void Write(TLogSender Sender, std::uint64_t ThreadID, std::string_view Classname,
             std::string_view Method, std::string_view Msg);
  void Write(TLogSender Sender, std::uint64_t ThreadID, const std::exception* E,
             std::string_view Classname, std::string_view Method);

  // The same forms behind a condition; callable texts are evaluated only when it held.
  void WriteIf(const TLogCond& Cond, const TLogText& AText);
  void WriteIf(const TLogCond& Cond, std::string_view Formatting, TLogData Data);
  void WriteIf(const TLogCond& Cond, const std::exception* E, std::string_view Method);
  void WriteIf(const TLogCond& Cond, TLogSender Sender, std::string_view Classname,
               std::string_view Method);
  void WriteIf(const TLogCond& Cond, TLogSender Sender, std::string_view Classname,
               std::string_view Method, const TLogText& Msg);
  void WriteIf(const TLogCond& Cond, TLogSender Sender, const std::exception* E,
               std::string_view Classname, std::string_view Method);
  void WriteIf(const TLogCond& Cond, std::uint64_t ThreadID, std::string_view Classname,
               std::string_view Method);
  void WriteIf(const TLogCond& Cond, std::uint64_t ThreadID, std::string_view Classname,
               std::string_view Method, const TLogText& Msg);
  void WriteIf(const TLogCond& Cond, std::uint64_t ThreadID, const std::exception* E,
               std::string_view Classname, std::string_view Method);
  void WriteIf(const TLogCond& Cond, TLogSender Sender, std::uint64_t ThreadID,
               std::string_view Classname, std::string_view Method);
  void WriteIf(const TLogCond& Cond, TLogSender Sender, std::uint64_t ThreadID,
               std::string_view Classname, std::string_view Method, const TLogText& Msg);
  void WriteIf(const TLogCond& Cond, TLogSender Sender, std::uint64_t ThreadID,
               const std::exception* E, std::string_view Classname, std::string_view Method);

  void SetListener(std::shared_ptr<ILogger> Listener);
  static void SetOutput(TLoggerOutproc AOutproc);
  static void SetHeader(TLoggerHeadproc AHeadproc);

  const std::string& Name() const noexcept { return fName; }
  const std::string& Path() const noexcept { return fPath; }
  const std::string& Alias() const noexcept { return fAlias; }
  std::uint32_t HashCode() const noexcept { return fHashCode; }
  TLoggerChannel Channel() const noexcept { return fChannel; }
  std::uint8_t Mute() const noexcept { return fMute.load(); }
  void SetMute(std::uint8_t AMute) noexcept { fMute.store(AMute); }
  bool SkipEmtpy() const noexcept { return fSkipEmtpy.load(); }
  void SetSkipEmtpy(bool Value) noexcept { fSkipEmtpy.store(Value); }
  void SetClock(TLoggerClock Clock);

  // The file name of a part for the local date Date (YYYYMMDD).
  std::string FileName(std::uint32_t Date, std::uint16_t Part) const;

 private:
  TDateTime Now() const;
  bool OpenPart();
  // Remembers E's message for the failure report; answers false.
  bool Failed(const std::exception& E);
  void ReportPrinterFailure();

  std::uint32_t fDay = 0;  // YYYYMMDD of the open file's day
  std::uint16_t fPart = 0;
  std::string fName;
  std::string fPath;
  std::string fAlias;
  std::unique_ptr<TLogWriter> fPrinter;
  std::recursive_mutex fSync;
  std::shared_ptr<ILogger> fLogListener;
  std::uint32_t fHashCode;
  bool fPrependDate;
  TLoggerChannel fChannel;
  std::atomic<std::uint8_t> fMute;
  std::atomic<bool> fSkipEmtpy{true};
  std::string fKey;  // folder + name: the registry key
  std::string fLastError;
  TLoggerClock fClock;
  std::atomic<bool> fReporting{false};
};

// Reads "-loggersize" and "-loggerbuffer" from the arguments (name in any case, value
// after the name or after ":") and sets the module's limits; absent switches give the
// defaults. A value that is not a decimal integer raises EConvertError with
// "'%s' is not a valid integer value".
void ApplyLoggerSwitches(const std::vector<std::string>& Args);
std::uint32_t LoggerSizeLimit();
std::uint32_t LoggerBufferSize();

}  // namespace qardoa
