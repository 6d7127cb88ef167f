#include "framework/config/properties_file.h"

#include <cctype>
#include <exception>

#include "framework/base/file_names.h"
#include "framework/system/atomic_file.h"
#include "framework/system/qardoa_app.h"
#include "framework/text/conversions.h"

namespace qardoa {

namespace {

constexpr std::uint32_t FlagTries = 100;
constexpr std::uint32_t FlagCheckfreqMs = 100;

// Reads 1..MaxDigits decimal digits at Text[Pos].
bool ReadNumber(std::string_view Text, std::size_t& Pos, std::size_t MaxDigits, int& Value) {
  const std::size_t start = Pos;
  Value = 0;
  while (Pos < Text.size() && Pos - start < MaxDigits &&
         std::isdigit(static_cast<unsigned char>(Text[Pos]))) {
    Value = Value * 10 + (Text[Pos] - '0');
    ++Pos;
  }
  return Pos > start;
}

bool Expect(std::string_view Text, std::size_t& Pos, char C) {
  if (Pos >= Text.size() || Text[Pos] != C) return false;
  ++Pos;
  return true;
}

bool ReadTime(std::string_view Text, std::size_t& Pos, TDateTime& Time) {
  int hour = 0, minute = 0, second = 0;
  if (!ReadNumber(Text, Pos, 2, hour) || !Expect(Text, Pos, ':') ||
      !ReadNumber(Text, Pos, 2, minute))
    return false;
  if (Pos < Text.size() && Text[Pos] == ':') {
    ++Pos;
    if (!ReadNumber(Text, Pos, 2, second)) return false;
  }
  return TryEncodeTime(hour, minute, second, 0, Time);
}

}  // namespace


std::string ConfigDateTimeToStr(TDateTime Value) {
  if (Value == 0) return "0";
  return FormatDT("dd.mm.yyyy hh:nn:ss", Value);
}

bool TryConfigStrToDateTime(std::string_view Text, TDateTime& Value) {
  std::size_t pos = 0;
  TDateTime date = 0;
  TDateTime time = 0;
  int day = 0, month = 0, year = 0;
  const bool timeOnly = Text.find('.') == std::string_view::npos;
  if (timeOnly) {
    if (!ReadTime(Text, pos, time) || pos != Text.size()) return false;
    Value = time;
    return true;
  }
  if (!ReadNumber(Text, pos, 2, day) || !Expect(Text, pos, '.') ||
      !ReadNumber(Text, pos, 2, month) || !Expect(Text, pos, '.') ||
      !ReadNumber(Text, pos, 4, year) || year < 1000 || !TryEncodeDate(year, month, day, date))
    return false;
  if (pos < Text.size()) {
    if (!Expect(Text, pos, ' ')) return false;
    while (pos < Text.size() && Text[pos] == ' ') ++pos;
    if (!ReadTime(Text, pos, time) || pos != Text.size()) return false;
  }
  Value = date >= 0 ? date + time : date - time;
  return true;
}

TPropertiesFile::TPropertiesFile(const std::string& Path, bool AForceLogging)
    : fFileName(Path), fInifile(Path), fForceLogging(AForceLogging) {
  ff = TFileflag::Capture(FolderOf(Path), FlagTries, FileNameOf(Path), FlagCheckfreqMs, true);
  std::string bytes;
  try {
    if (ReadWholeFile(Path, bytes)) fInifile.Load(bytes);
  } catch (...) {
    ff.reset();
    throw;
  }
}

TPropertiesFile::~TPropertiesFile() {
  try {
    Close();
  } catch (const std::exception& E) {
    if (TLog* log = TLog::Current()) log->Err(&E, "TPropertiesFile.Destroy");
  }
}

void TPropertiesFile::Close() {
  if (!ff) return;
  std::exception_ptr failure;
  if (fHasUpdates) {
    try {
      WriteFileAtomically(fFileName, fInifile.Text(), NewConfigFileMode);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  ff.reset();
  fInifile = TSectionStore(fFileName);
  fHasUpdates = false;
  if (failure) std::rethrow_exception(failure);
}

bool TPropertiesFile::SectionExists(std::string_view Section) const {
  return fInifile.SectionExists(Section);
}

bool TPropertiesFile::ValueExists(std::string_view Section, std::string_view Ident) const {
  return fInifile.ValueExists(Section, Ident);
}

void TPropertiesFile::ReadSection(std::string_view Section,
                                  std::vector<std::string>& Strings) const {
  Strings = fInifile.Keys(Section);
}

std::string TPropertiesFile::ReadString(std::string_view Section, std::string_view Ident,
                                        std::string_view Default) {
  const TIniEntry* entry = fInifile.Find(Section, Ident);
  std::string value(entry && entry->HasValue ? std::string_view(entry->Value) : Default);
  LogRead(Section, Ident, value);
  return value;
}

std::int32_t TPropertiesFile::ReadInteger(std::string_view Section, std::string_view Ident,
                                          std::int32_t Default) {
  const TIniEntry* entry = fInifile.Find(Section, Ident);
  const std::int32_t value =
      entry && entry->HasValue ? StrToIntOrDefault(entry->Value, Default) : Default;
  LogRead(Section, Ident, std::to_string(value));
  return value;
}

TDateTime TPropertiesFile::ReadDateTime(std::string_view Section, std::string_view Ident,
                                        TDateTime Default) {
  const TIniEntry* entry = fInifile.Find(Section, Ident);
  TDateTime value = Default;
  if (!entry || !entry->HasValue || !TryConfigStrToDateTime(entry->Value, value)) value = Default;
  LogRead(Section, Ident, ConfigDateTimeToStr(value));
  return value;
}

void TPropertiesFile::WriteString(std::string_view Section, std::string_view Ident,
                                  std::string_view Value, bool Force) {
  if (!Force && !Differs(Section, Ident, Value)) return;
  Stamp(Section);
  LogWrite(Section, Ident, Value);
  fInifile.SetValue(Section, Ident, Value);
}

void TPropertiesFile::WriteInteger(std::string_view Section, std::string_view Ident,
                                   std::int32_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

void TPropertiesFile::WriteDateTime(std::string_view Section, std::string_view Ident,
                                    TDateTime Value) {
  WriteString(Section, Ident, ConfigDateTimeToStr(Value));
}

std::string TPropertiesFile::ReadWriteString(std::string_view Section, std::string_view Key,
                                             std::string_view Def) {
  if (ValueExists(Section, Key)) return ReadString(Section, Key, Def);
  WriteString(Section, Key, Def);
  return std::string(Def);
}

std::int32_t TPropertiesFile::ReadWriteInteger(std::string_view Section, std::string_view Key,
                                               std::int32_t Def) {
  if (ValueExists(Section, Key)) return ReadInteger(Section, Key, Def);
  WriteInteger(Section, Key, Def);
  return Def;
}

void TPropertiesFile::Mark(std::string_view Section, std::string_view Ident,
                           std::string_view Value) {
  fInifile.SetValue(Section, Ident, Value);
  fHasUpdates = true;
}

void TPropertiesFile::Comment(std::string_view, std::string_view, std::string_view) {}

void TPropertiesFile::DeleteIfDiffers(std::string_view Section, std::string_view Ident) {
  if (!Differs(Section, Ident, {})) return;
  Stamp(Section);
  LogDelete(Section, Ident);
  fInifile.DeleteKey(Section, Ident);
}

bool TPropertiesFile::Differs(std::string_view Section, std::string_view Ident,
                              std::string_view Value) const {
  const TIniEntry* entry = fInifile.Find(Section, Ident);
  if (!entry) return true;
  if (fInitOnly) return false;
  return entry->Value != Value;  // an entry without a value holds the empty text
}

void TPropertiesFile::Stamp(std::string_view Section) {
  fHasUpdates = true;
  fInifile.SetValue(Section, TimestampKey, ConfigDateTimeToStr(Now()));
  fInifile.SetValue(Section, WriterKey, QardoApp::Runinfo());
}

void TPropertiesFile::LogRead(std::string_view Section, std::string_view Ident,
                              std::string_view Value) const {
  LogAccess(ldaRead, (fInitOnly || fForceLogging) ? llRelease : llTrace, Section, Ident, Value);
}

void TPropertiesFile::LogWrite(std::string_view Section, std::string_view Ident,
                               std::string_view Value) const {
  LogAccess(ldaWrite, llRelease, Section, Ident, Value);
}

void TPropertiesFile::LogDelete(std::string_view Section, std::string_view Ident) const {
  LogAccess(ldaDelete, llRelease, Section, Ident, {});
}

void TPropertiesFile::LogAccess(TLogDataAction Action, TLogLevel Level, std::string_view Section,
                                std::string_view Ident, std::string_view Value) const {
  TLog* log = TLog::Current();
  if (!log) return;
  // The value of a password never leaves this class.
  log->Cfg(Action, Level, fFileName, Ident, IsPasswordKey(Ident) ? std::string_view(PasswordMask) : Value, Section);
}

}  // namespace qardoa
