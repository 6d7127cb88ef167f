// The kernel's dated per-topic logs: one UTF-8 text file per log name and day under
// "<log folder>/yyyymmdd/<program>-<version>/", CR LF line ends, each line appended with
// one write on an append-mode descriptor so lines of threads never interleave. Every
// per-topic writer sits behind a switch that the kernel settings set; all dated writing
// stops while the log volume has less than 100 MiB free. No routine here raises.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"

namespace qardoa::krn {

inline constexpr std::int64_t kKrnMinFreeLogBytes = 104857600;

extern std::atomic<std::int64_t> KrnDiskTotalBytes;
extern std::atomic<std::int64_t> KrnDiskFreeBytes;
// Mark from which WriteExtMHlTimedLog measures; the load time at start.
extern std::atomic<TDateTime> ExtMHlMark;
// Folder of the GSM message log; empty turns that log off.
std::shared_ptr<const std::string> GetGsmMessageLogFolder();
void SetGsmMessageLogFolder(std::string Folder);

// Switches of the per-topic writers (settings group "dolog").
extern std::atomic<bool> KrnLogThreadInfo;      // "thread"
extern std::atomic<bool> KrnLogAlarm;           // "Alarms"
extern std::atomic<bool> KrnLogDev;             // "DevLog"
extern std::atomic<bool> KrnLogCkud;            // "CKUD", always on
extern std::atomic<bool> KrnLogComDevEvents;    // "ComDevEvents"
extern std::atomic<bool> KrnLogMixor;           // "MixorLog"
extern std::atomic<bool> KrnLogSarnix;          // "SarnixLog"
extern std::atomic<bool> KrnLogGsm;             // "GsmLog"
extern std::atomic<bool> KrnLogGps;             // "GPSLog"
extern std::atomic<bool> KrnLogTcpGpr;          // "TCPGPR", no setting turns it on
extern std::atomic<bool> KrnLogTimeReplyClients;  // "TimeRL"
extern std::atomic<bool> KrnLogTMRSWS;          // "TMRSWSWritings", no setting turns it on
extern std::atomic<bool> CacheReactLogOn;       // "cache_react"
extern std::atomic<bool> KrnCacheLogSwitch;     // "caches", off at start
// Client requests toggle these two; off at start.
extern std::atomic<bool> KrnLogCrrActivity;     // "CrrActivity"
extern std::atomic<bool> KrnLogGreatStuff;      // "GreatStuff"
// "SQLlog" and "dlllog", "ExtMHl"; both set when the setting MsgHandler is "orvex".
extern std::atomic<bool> DevTraceOn;
extern std::atomic<bool> SqlTraceOn;
// Level of the operator-rights log; 0 is off.
extern std::atomic<std::uint8_t> UsersRightLogLevel;

// DevTraceOn and SqlTraceOn from the setting MsgHandler (exact "orvex").
void SetKrnTraceFromMsgHandler(std::string_view MsgHandler);

// The program's log folder (the one the main log writes to); empty before it has one.
std::string GetKrnBasePath();
// "<log folder>/<day>/<program>-<version>/[<SubFolder>/]", created when missing; DayText
// empty means today. Empty without a log folder.
std::string GetLogFolder(std::string_view SubFolder, std::string_view DayText);
// Today's (Day -1) or Day's file of the log Name: "<folder><Name> yyyy_mm_dd.<Ext>"; empty
// below the free-space guard, without a log folder, or for a name that would leave the
// dated folder ("..", an absolute part, control characters).
std::string GetDatedLogFileName(std::string_view Name, std::string_view Ext, TDateTime Day);
// Whether today's file of the log Name (or the file Name with NameIsPath) exists.
bool GetDatedFileName(std::string_view Name, std::string_view Ext, bool NameIsPath);

// Text into FileName (appended when it exists and Append is set, else written anew),
// creating its folder; false with Message on failure.
bool AppendTextToFile(const std::string& FileName, std::string_view Text, std::string& Message,
                      bool Append);
// Appends Text while the free-space guard allows.
void AppendTextToFileGuarded(const std::string& FileName, std::string_view Text);
bool WriteBufToFileEx(const std::string& FileName, std::span<const std::uint8_t> Buffer,
                      std::string& Message, bool Append);
bool WriteBufToFile(const std::string& FileName, std::span<const std::uint8_t> Buffer,
                    bool Rewrite);

void AppendToDatedLog(std::string_view Name, std::string_view Ext, std::string_view Text);
// "[hh:nn:ss:zzz:: ]" + 2 x Indent blanks + Text + CR LF.
void WriteToNamedLog(std::string_view Name, std::string_view Text, bool WithTime,
                     std::int16_t Indent);
// "<now>: hh:nn:ss:zzz -> Text" with the distance from Mark, modulo one day.
void WriteElapsedLog(std::string_view Name, std::string_view Text, TDateTime Mark);

void WriteThreadLog(std::string_view Text);
void WriteAlarmsLog(std::string_view Text);
void WriteCacheReactLog(std::string_view Text);
// Puts the device's address in front of the first "[" of Text, then writes it.
void WriteDevLog(std::string_view Text, std::uint32_t DeviceAddress);
void WriteCkudLog(std::string_view Text);
void WriteComDevEventsLog(std::string_view Text);
void WriteMixorLog(std::string_view Text);
void WriteSarnixLog(std::string_view Text);
void WriteGsmLog(std::string_view Text);
void WriteGpsLog(std::string_view Text);
void WriteTcpGprLog(std::string_view Text);
void WriteSqlLog(std::string_view Text);
void WriteDllLog(std::string_view Text);
void WriteExtMHlTimedLog(std::string_view Text, bool NewMark);
void WriteTimeRLLog(std::string_view Text, std::string_view ThreadName, TDateTime Mark);
void WriteUsersRightLog(std::string_view Text, std::uint8_t Level);
void WriteUsersRightReportLog(std::int32_t Link, std::int32_t OperatorId,
                              std::string_view ReportType, std::int32_t AppCode);
void LogTMRSWSWriting(std::string_view LockName, std::int32_t Count, std::int32_t Leaving);
// "dd.mm.yy hh:nn:ss: " + Text into "<GsmMessageLogFolder>/GSMMessage_yyyy_mm_dd.log".
void WriteGsmMessageLog(std::string_view Text);
// One line about a network connection into "NetInfo/NI" and/or "NetInfo/NI_<id>".
void NetInfo(std::uint32_t Address, std::int32_t Port, std::int32_t Id, std::int32_t Index,
             std::string_view IdText, std::string_view Num, std::string_view Msg,
             std::int32_t Flags);

// Reads the total and free bytes of the volume of today's log folder; answers the drive
// letter of the path, a blank here.
char UpdateTotalDiskSpace();

}  // namespace qardoa::krn
