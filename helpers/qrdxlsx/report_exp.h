// One export of a report file: the export folder and its share account, the folder for the
// library's own temporary file, the progress and failure sinks, and the safe save that puts
// a finished file image into the export folder.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "helpers/include/qrdxlsx_abi.h"
#include "helpers/qrdxlsx/export_files.h"

namespace qardoa::helpers {

// A reference to a caller's callback object, taken for the life of the holder.
template <typename Record>
class TCallbackRef {
 public:
  explicit TCallbackRef(const Record* Object) {
    if (!Object) return;
    fRecord = *Object;
    fSet = true;
    if (fRecord.AddRef) fRecord.AddRef(fRecord.Context);
  }
  ~TCallbackRef() {
    if (fSet && fRecord.Release) fRecord.Release(fRecord.Context);
  }
  TCallbackRef(const TCallbackRef&) = delete;
  TCallbackRef& operator=(const TCallbackRef&) = delete;

  bool IsSet() const { return fSet; }
  const Record& operator*() const { return fRecord; }
  const Record* operator->() const { return &fRecord; }

 private:
  Record fRecord{};
  bool fSet = false;
};

class AReportExp {
 public:
  AReportExp(std::string aFileDir, std::string aLogin, std::string aPassword,
             std::string aTempFolder, TExportLogLevel aLogLevel,
             const TExportLogInfo* aProcLogInfo, const TExportLogErr* aProcLogErr);
  virtual ~AReportExp();
  AReportExp(const AReportExp&) = delete;
  AReportExp& operator=(const AReportExp&) = delete;

  virtual TExportResult Build() = 0;
  // The class name that begins every place text.
  virtual std::string_view ClassName() const = 0;

  // Tests put a file layer in that refuses chosen steps.
  void SetFiles(IExportFiles& Files) { fFiles = &Files; }

  void LogInfo(std::string_view Category, std::string_view Message, TExportLogLevel Level) const;
  // The failure's message and "<class>.<Step>".
  void LogErr(const std::exception& Failure, std::string_view Step) const;

  // Puts Image into the export folder as aExpFileName through a source file, a temporary
  // name and a backup of an older file.
  TExportResult SaveFile(std::string_view Image, const std::string& aExpFileName);

 protected:
  std::string fFileDir;
  std::string fLogin;
  std::string fPassword;
  std::string fTempDir;
  TExportLogLevel fLogLevel;
  TCallbackRef<TExportLogInfo> fProcLogInfo;
  TCallbackRef<TExportLogErr> fProcLogErr;

 private:
  TExportResult SaveThroughSource(std::string_view Image, const std::string& aExpFileName);
  // Copies the source to a target that did not exist.
  bool PlaceFile(std::FILE* Source, const std::string& SourceName, const std::string& Target);
  // Replaces an existing target through temp and backup names, restoring it on failure.
  bool ExchangeFile(std::FILE* Source, const std::string& SourceName, const std::string& Target);
  void Report(const char* Format, ...) const __attribute__((format(printf, 2, 3)));

  IExportFiles* fFiles = &TExportFiles::Instance();
};

}  // namespace qardoa::helpers
