#include "kernel/globals/dated_logs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>

#include "framework/base/bundle_info.h"
#include "framework/base/root_services.h"
#include "framework/system/app_log.h"
#include "framework/system/system_utils.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/types/app_codes.h"

namespace qardoa::krn {

std::atomic<std::int64_t> KrnDiskTotalBytes{1073741824};
std::atomic<std::int64_t> KrnDiskFreeBytes{1073741824};
std::atomic<TDateTime> ExtMHlMark{Now()};

std::atomic<bool> KrnLogThreadInfo{false};
std::atomic<bool> KrnCacheLogSwitch{false};
std::atomic<bool> KrnLogAlarm{false};
std::atomic<bool> CacheReactLogOn{false};
std::atomic<bool> KrnLogDev{false};
std::atomic<bool> KrnLogCkud{true};
std::atomic<bool> KrnLogComDevEvents{false};
std::atomic<bool> KrnLogMixor{false};
std::atomic<bool> KrnLogSarnix{false};
std::atomic<bool> KrnLogGsm{false};
std::atomic<bool> KrnLogGps{false};
std::atomic<bool> KrnLogTcpGpr{false};
std::atomic<bool> KrnLogTimeReplyClients{false};
std::atomic<bool> KrnLogTMRSWS{false};
std::atomic<bool> KrnLogCrrActivity{false};
std::atomic<bool> KrnLogGreatStuff{false};
std::atomic<bool> DevTraceOn{false};
std::atomic<bool> SqlTraceOn{false};
std::atomic<std::uint8_t> UsersRightLogLevel{0};

namespace {

std::atomic<std::shared_ptr<const std::string>>& GsmFolderSlot() {
  static std::atomic<std::shared_ptr<const std::string>> slot{
      std::make_shared<const std::string>()};
  return slot;
}

bool On(const std::atomic<bool>& Switch) { return Switch.load(std::memory_order_relaxed); }

bool FreeSpaceAllows() {
  return KrnDiskFreeBytes.load(std::memory_order_relaxed) >= kKrnMinFreeLogBytes;
}

// A log name stays below the dated folder: no absolute part, no "..", no control bytes.
bool SafeLogName(std::string_view Name) {
  if (!Name.empty() && Name.front() == '/') return false;
  for (const char c : Name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  std::size_t start = 0;
  while (start <= Name.size()) {
    const std::size_t slash = Name.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? Name.size() : slash;
    if (Name.substr(start, end - start) == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::string DayText(TDateTime Day) {
  return FormatDateTimeWith("yyyymmdd", Day, KrnFormatSettings);
}

void EnsureFolder(const std::string& Folder, std::string& Message) {
  try {
    if (!Folder.empty() && !std::filesystem::is_directory(Folder)) ForceDirectoriesOrRaise(Folder);
  } catch (const std::exception&) {
    Message = "ForceDirectories(\"" + Folder + "\") failed...";
    throw;
  }
}

std::string FolderOf(const std::string& FileName) {
  const std::size_t slash = FileName.rfind('/');
  return slash == std::string::npos ? std::string() : FileName.substr(0, slash);
}

// Writes all of Bytes to the descriptor, retrying short writes.
bool WriteAll(int Fd, const void* Bytes, std::size_t Count) {
  const auto* at = static_cast<const std::uint8_t*>(Bytes);
  while (Count > 0) {
    const ssize_t written = ::write(Fd, at, Count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    Count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool WriteFileBytes(const std::string& FileName, const void* Bytes, std::size_t Count,
                    bool Append, std::string& Message) {
  const std::string folder = FolderOf(FileName);
  try {
    EnsureFolder(folder, Message);
  } catch (const std::exception&) {
    return false;
  }
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (Append ? O_APPEND : O_TRUNC);
  const int fd = ::open(FileName.c_str(), flags, 0644);
  if (fd < 0) {
    Message = std::strerror(errno);
    return false;
  }
  const bool ok = WriteAll(fd, Bytes, Count);
  if (!ok) Message = std::strerror(errno);
  ::close(fd);
  return ok;
}

void WriteDatedLine(std::string_view Name, const std::atomic<bool>& Switch,
                    std::string_view Text) {
  if (On(Switch)) WriteToNamedLog(Name, Text, true, 0);
}

}  // namespace

std::shared_ptr<const std::string> GetGsmMessageLogFolder() {
  return GsmFolderSlot().load(std::memory_order_acquire);
}

void SetGsmMessageLogFolder(std::string Folder) {
  GsmFolderSlot().store(std::make_shared<const std::string>(std::move(Folder)),
                        std::memory_order_release);
}

void SetKrnTraceFromMsgHandler(std::string_view MsgHandler) {
  const bool on = MsgHandler == "orvex";
  DevTraceOn.store(on, std::memory_order_relaxed);
  SqlTraceOn.store(on, std::memory_order_relaxed);
}

std::string GetKrnBasePath() {
  const TLog* log = TLog::Current();
  return log != nullptr ? log->Path() : std::string();
}

std::string GetLogFolder(std::string_view SubFolder, std::string_view DayText) {
  std::string base = GetKrnBasePath();
  if (base.empty()) return {};
  if (base.back() == '/') base.pop_back();
  std::string folder = base + "/" + (DayText.empty() ? krn::DayText(Now()) : std::string(DayText)) +
                       "/" + AppName() + "-" + BundleInfo::Version(false) + "/";
  const std::string_view sub = TrimBlanks(SubFolder);
  if (!sub.empty()) folder += std::string(sub) + "/";
  try {
    if (!std::filesystem::is_directory(folder)) ForceDirectoriesOrRaise(folder);
  } catch (const std::exception&) {  // the write that follows reports it
  }
  return folder;
}

std::string GetDatedLogFileName(std::string_view Name, std::string_view Ext, TDateTime Day) {
  if (!FreeSpaceAllows() || !SafeLogName(Name)) return {};
  const TDateTime day = Day == -1 ? Now() : Day;
  const std::string folder = GetLogFolder("", DayText(day));
  if (folder.empty()) return {};
  const std::string stamp = FormatDateTimeWith("yyyy_mm_dd", day, KrnFormatSettings);
  return folder + (Name.empty() ? stamp : std::string(Name) + " " + stamp) + "." +
         std::string(Ext);
}

bool GetDatedFileName(std::string_view Name, std::string_view Ext, bool NameIsPath) {
  try {
    std::string file;
    if (NameIsPath) {
      file = Name;
    } else {
      if (!SafeLogName(Name)) return false;
      const std::string base = GetKrnBasePath();
      if (base.empty()) return false;
      const TDateTime now = Now();
      const std::string stamp = FormatDateTimeWith("yyyy_mm_dd", now, KrnFormatSettings);
      file = base + (base.back() == '/' ? "" : "/") + DayText(now) + "/" + AppName() + "-" +
             BundleInfo::Version(false) + "/" +
             (Name.empty() ? stamp : std::string(Name) + " " + stamp) + "." + std::string(Ext);
    }
    return std::filesystem::exists(file);
  } catch (const std::exception&) {
    return false;
  }
}

bool AppendTextToFile(const std::string& FileName, std::string_view Text, std::string& Message,
                      bool Append) {
  try {
    return WriteFileBytes(FileName, Text.data(), Text.size(), Append, Message);
  } catch (const std::exception& E) {
    Message = E.what();
    return false;
  }
}

void AppendTextToFileGuarded(const std::string& FileName, std::string_view Text) {
  if (!FreeSpaceAllows()) return;
  std::string message;
  AppendTextToFile(FileName, Text, message, true);
}

bool WriteBufToFileEx(const std::string& FileName, std::span<const std::uint8_t> Buffer,
                      std::string& Message, bool Append) {
  try {
    return WriteFileBytes(FileName, Buffer.data(), Buffer.size(), Append, Message);
  } catch (const std::exception& E) {
    Message = E.what();
    return false;
  }
}

bool WriteBufToFile(const std::string& FileName, std::span<const std::uint8_t> Buffer,
                    bool Rewrite) {
  std::string message;
  return WriteBufToFileEx(FileName, Buffer, message, !Rewrite);
}

void AppendToDatedLog(std::string_view Name, std::string_view Ext, std::string_view Text) {
  try {
    const std::string file = GetDatedLogFileName(Name, Ext, -1);
    if (file.empty()) return;
    std::string message;
    AppendTextToFile(file, Text, message, true);
  } catch (...) {  // logging never raises
  }
}

void WriteToNamedLog(std::string_view Name, std::string_view Text, bool WithTime,
                     std::int16_t Indent) {
  try {
    std::string line;
    if (WithTime) line = TimeToLogStr(Now()) + ":: ";
    if (Indent > 0) line.append(static_cast<std::size_t>(2 * Indent), ' ');
    line.append(Text).append("\r\n");
    AppendToDatedLog(Name, "log", line);
  } catch (...) {  // logging never raises
  }
}

void WriteElapsedLog(std::string_view Name, std::string_view Text, TDateTime Mark) {
  try {
    const TDateTime now = Now();
    const auto ms = static_cast<std::int64_t>(
        std::llround(std::fabs(now - Mark) * static_cast<double>(MSecsPerDay)) % MSecsPerDay);
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.02d:%.02d:%.02d:%.03d",
                  static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                  static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    AppendToDatedLog(Name, "log",
                     FloatToKrnStr(now) + ": " + elapsed + " -> " + std::string(Text) + "\r\n");
  } catch (...) {  // logging never raises
  }
}

void WriteThreadLog(std::string_view Text) { WriteDatedLine("thread", KrnLogThreadInfo, Text); }
void WriteAlarmsLog(std::string_view Text) { WriteDatedLine("Alarms", KrnLogAlarm, Text); }
void WriteCacheReactLog(std::string_view Text) {
  WriteDatedLine("cache_react", CacheReactLogOn, Text);
}
void WriteCkudLog(std::string_view Text) { WriteDatedLine("CKUD", KrnLogCkud, Text); }
void WriteComDevEventsLog(std::string_view Text) {
  WriteDatedLine("ComDevEvents", KrnLogComDevEvents, Text);
}
void WriteMixorLog(std::string_view Text) { WriteDatedLine("MixorLog", KrnLogMixor, Text); }
void WriteSarnixLog(std::string_view Text) { WriteDatedLine("SarnixLog", KrnLogSarnix, Text); }
void WriteGsmLog(std::string_view Text) { WriteDatedLine("GsmLog", KrnLogGsm, Text); }
void WriteGpsLog(std::string_view Text) { WriteDatedLine("GPSLog", KrnLogGps, Text); }
void WriteTcpGprLog(std::string_view Text) { WriteDatedLine("TCPGPR", KrnLogTcpGpr, Text); }
void WriteSqlLog(std::string_view Text) { WriteDatedLine("SQLlog", SqlTraceOn, Text); }
void WriteDllLog(std::string_view Text) { WriteDatedLine("dlllog", DevTraceOn, Text); }

void WriteDevLog(std::string_view Text, std::uint32_t DeviceAddress) {
  try {
    std::string text(Text);
    if (DeviceAddress != 0) {
      if (const std::size_t at = text.find('['); at != std::string::npos)
        text.insert(at, IPaddress2Str(DeviceAddress));
    }
    WriteDatedLine("DevLog", KrnLogDev, text);
  } catch (...) {  // logging never raises
  }
}

void WriteExtMHlTimedLog(std::string_view Text, bool NewMark) {
  if (!On(DevTraceOn)) return;
  if (NewMark) ExtMHlMark.store(Now(), std::memory_order_relaxed);
  WriteElapsedLog("ExtMHl", Text, ExtMHlMark.load(std::memory_order_relaxed));
}

void WriteTimeRLLog(std::string_view Text, std::string_view ThreadName, TDateTime Mark) {
  if (!On(KrnLogTimeReplyClients)) return;
  try {
    WriteElapsedLog("TimeRL", std::string(ThreadName) + " Поток >>>>>> " + std::string(Text), Mark);
  } catch (...) {  // logging never raises
  }
}

void WriteUsersRightLog(std::string_view Text, std::uint8_t Level) {
  if (Level == 0 || UsersRightLogLevel.load(std::memory_order_relaxed) < Level) return;
  WriteToNamedLog("UsersRight", Text, true, 0);
}

void WriteUsersRightReportLog(std::int32_t Link, std::int32_t OperatorId,
                              std::string_view ReportType, std::int32_t AppCode) {
  if (UsersRightLogLevel.load(std::memory_order_relaxed) == 0) return;
  try {
    WriteUsersRightLog("Программа: \"" + TAppCodeHelper::toString(static_cast<TAppCode>(AppCode)) +
                           "\" (link = " + std::to_string(Link) +
                           "); Id оператора = " + std::to_string(OperatorId) +
                           "; Тип отчета: \"" + std::string(ReportType) + "\"",
                       1);
  } catch (...) {  // logging never raises
  }
}

void LogTMRSWSWriting(std::string_view LockName, std::int32_t Count, std::int32_t Leaving) {
  if (!On(KrnLogTMRSWS)) return;
  try {
    WriteToNamedLog("TMRSWSWritings",
                    std::string(LockName) + (Leaving == 0 ? "-->>>(" : "<<<--(") +
                        std::to_string(Count) + ")",
                    false, 0);
  } catch (...) {  // logging never raises
  }
}

void WriteGsmMessageLog(std::string_view Text) {
  try {
    const auto folderText = GetGsmMessageLogFolder();
    if (folderText->empty()) return;
    std::string folder = *folderText;
    if (folder.back() != '/') folder += '/';
    const TDateTime now = Now();
    const std::string file =
        folder + "GSMMessage_" + FormatDateTimeWith("yyyy_mm_dd", now, KrnFormatSettings) + ".log";
    std::string message;
    AppendTextToFile(file, FormatDT("dd/mm/yy hh:nn:ss", now) + ": " + std::string(Text), message,
                     true);
  } catch (...) {  // logging never raises
  }
}

void NetInfo(std::uint32_t Address, std::int32_t Port, std::int32_t Id, std::int32_t Index,
             std::string_view IdText, std::string_view Num, std::string_view Msg,
             std::int32_t Flags) {
  try {
    std::string id = Id >= 1 ? std::to_string(Id) : std::string(IdText);
    const std::string index = Index >= 0 ? "[index " + std::to_string(Index) + "]" : "";
    const std::string address = Sock2Str(Address, static_cast<std::uint16_t>(Port), false,
                                         (Flags & 4) == 0);
    const std::string line = TimeToLogStr(Now()) + ":::[" + address + "]" + index + " Id=" + id +
                             ",Num=" + std::string(Num) + ",\"" + std::string(Msg) + "\"\r\n";
    if ((Flags & 2) != 0 && !id.empty()) {
      // The id comes from outside: it names a file, never a folder.
      for (char& c : id)
        if (c == '/') c = '_';
      AppendToDatedLog("NetInfo/NI_" + id, "log", line);
    }
    if (id.empty() || Msg.find("Disconnect") != std::string_view::npos || (Flags & 1) != 0)
      AppendToDatedLog("NetInfo/NI", "log", line);
  } catch (...) {  // logging never raises
  }
}

char UpdateTotalDiskSpace() {
  try {
    const std::string folder = GetLogFolder("", "");
    if (folder.empty()) throw std::runtime_error("no log folder");
    struct statvfs stats {};
    if (::statvfs(folder.c_str(), &stats) != 0)
      throw std::runtime_error(std::string(std::strerror(errno)) + " (" + folder + ")");
    KrnDiskTotalBytes.store(static_cast<std::int64_t>(stats.f_blocks) *
                                static_cast<std::int64_t>(stats.f_frsize),
                            std::memory_order_relaxed);
    KrnDiskFreeBytes.store(static_cast<std::int64_t>(stats.f_bavail) *
                               static_cast<std::int64_t>(stats.f_frsize),
                           std::memory_order_relaxed);
  } catch (const std::exception& E) {
    KrnLogError("UpdateTotalDiskSpace", E.what());
  }
  return ' ';
}

}  // namespace qardoa::krn
