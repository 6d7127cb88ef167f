// TPropertiesFile: one opened configuration file (above all the main configuration file
// shared by the kernel, the services and the tools), held under its flag file from opening
// to closing.
//
// Opening takes the flag "<name>.ff" beside the file (100 tries, 100 ms apart) and reads
// the whole file into a TSectionStore. Reads and writes work on that model; every change
// stamps its section with "___Timestamp" and "___Writer" and is logged, every read is
// logged (password keys show eight asterisks). Closing writes the file back only when
// something changed, then gives the flag up.
//
// Close() reports a failed write-back; the destructor closes too but can only log the
// failure, so owners that write call Close() themselves.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/config/section_store.h"
#include "framework/system/app_log.h"
#include "framework/system/fileflag.h"

namespace qardoa {

// Reserved keys the classes maintain themselves.
inline constexpr std::string_view TimestampKey = "___Timestamp";
inline constexpr std::string_view WriterKey = "___Writer";
inline constexpr std::string_view RedirectKey = "___Redirect";

// Mode of a configuration file this class creates: the owner writes, the group reads.
inline constexpr mode_t NewConfigFileMode = 0640;

class TPropertiesFile {
 public:
  // Takes the flag and reads the file. A flag that cannot be taken raises
  // EFileflagCaptureFailed; a file that exists but cannot be read raises its error after
  // the flag is released.
  TPropertiesFile(const std::string& Path, bool AForceLogging);
  ~TPropertiesFile();
  TPropertiesFile(const TPropertiesFile&) = delete;
  TPropertiesFile& operator=(const TPropertiesFile&) = delete;

  // Writes the file back when anything changed and releases the flag, also when the write
  // fails; the write's error is raised afterwards. Later calls do nothing.
  void Close();

  const std::string& FileName() const noexcept { return fFileName; }
  bool InitOnly() const noexcept { return fInitOnly; }
  void SetInitOnly(bool Value) noexcept { fInitOnly = Value; }
  bool ForceLogging() const noexcept { return fForceLogging; }
  void SetForceLogging(bool Value) noexcept { fForceLogging = Value; }

  bool SectionExists(std::string_view Section) const;
  bool ValueExists(std::string_view Section, std::string_view Ident) const;
  // Strings := the keys of the section in entry order.
  void ReadSection(std::string_view Section, std::vector<std::string>& Strings) const;

  // Default when the section or key is missing or the entry has no value.
  std::string ReadString(std::string_view Section, std::string_view Ident,
                         std::string_view Default);
  // Decimal with an optional sign, or hexadecimal after "$", "0x" or "x"; else Default.
  std::int32_t ReadInteger(std::string_view Section, std::string_view Ident,
                           std::int32_t Default);
  // "dd.mm.yyyy hh:mm:ss" (seconds or the whole time may be left out); else Default.
  TDateTime ReadDateTime(std::string_view Section, std::string_view Ident, TDateTime Default);

  // The change-aware write: without Force nothing happens when the stored value already
  // equals Value, or, in InitOnly mode, when the key exists at all.
  void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value,
                   bool Force = false);
  void WriteInteger(std::string_view Section, std::string_view Ident, std::int32_t Value);
  // "dd.mm.yyyy hh:mm:ss", or "0" for a zero date-time.
  void WriteDateTime(std::string_view Section, std::string_view Ident, TDateTime Value);

  // The stored value when the key exists, else Def, which is then written.
  std::string ReadWriteString(std::string_view Section, std::string_view Key,
                              std::string_view Def);
  std::int32_t ReadWriteInteger(std::string_view Section, std::string_view Key,
                                std::int32_t Def);

  // Stores the value as it is: no change test, no stamp, no log line.
  void Mark(std::string_view Section, std::string_view Ident, std::string_view Value);
  // Comments are not kept.
  void Comment(std::string_view Section, std::string_view Ident, std::string_view Text);

  // The change-aware deletion: removes the first entry with the key unless it exists with
  // an empty value (or at all, in InitOnly mode). An absent key still stamps the section.
  void DeleteIfDiffers(std::string_view Section, std::string_view Ident);

  // The underlying model, for callers that need raw access.
  TSectionStore& Assign() noexcept { return fInifile; }

 private:
  bool Differs(std::string_view Section, std::string_view Ident, std::string_view Value) const;
  void Stamp(std::string_view Section);
  void LogRead(std::string_view Section, std::string_view Ident, std::string_view Value) const;
  void LogWrite(std::string_view Section, std::string_view Ident, std::string_view Value) const;
  void LogDelete(std::string_view Section, std::string_view Ident) const;
  void LogAccess(TLogDataAction Action, TLogLevel Level, std::string_view Section,
                 std::string_view Ident, std::string_view Value) const;

  std::string fFileName;
  TSectionStore fInifile;
  bool fHasUpdates = false;
  bool fInitOnly = false;
  bool fForceLogging = false;
  std::unique_ptr<TFileflag> ff;
};

// "dd.mm.yyyy hh:mm:ss", or "0" for a zero date-time.
std::string ConfigDateTimeToStr(TDateTime Value);
// Reads "d.m.yyyy", "d.m.yyyy h:mm", "d.m.yyyy h:mm:ss" or "h:mm[:ss]"; false otherwise.
bool TryConfigStrToDateTime(std::string_view Text, TDateTime& Value);

}  // namespace qardoa
