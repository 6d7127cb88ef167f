#include "helpers/qrdxlsx/report_exp.h"

#include <openssl/crypto.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/system/system_utils.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::helpers {
namespace {

constexpr std::uint32_t kCreateRetries = 5;
constexpr std::uint32_t kCreatePauseMs = 200;

std::string PrintF(const char* Format, va_list Args) {
  va_list copy;
  va_copy(copy, Args);
  const int size = std::vsnprintf(nullptr, 0, Format, copy);
  va_end(copy);
  if (size <= 0) return {};
  std::vector<char> text(static_cast<std::size_t>(size) + 1);
  std::vsnprintf(text.data(), text.size(), Format, Args);
  return std::string(text.data(), static_cast<std::size_t>(size));
}

}  // namespace

AReportExp::AReportExp(std::string aFileDir, std::string aLogin, std::string aPassword,
                       std::string aTempFolder, TExportLogLevel aLogLevel,
                       const TExportLogInfo* aProcLogInfo, const TExportLogErr* aProcLogErr)
    : fFileDir(std::move(aFileDir)),
      fLogin(std::move(aLogin)),
      fPassword(std::move(aPassword)),
      fTempDir(std::move(aTempFolder)),
      fLogLevel(aLogLevel),
      fProcLogInfo(aProcLogInfo),
      fProcLogErr(aProcLogErr) {}

AReportExp::~AReportExp() {
  // The share password leaves no copy in freed memory.
  if (!fPassword.empty()) OPENSSL_cleanse(fPassword.data(), fPassword.size());
}

void AReportExp::LogInfo(std::string_view Category, std::string_view Message,
                         TExportLogLevel Level) const {
  if (!fProcLogInfo.IsSet() || !fProcLogInfo->Log || fLogLevel == ellOff || Level == ellOff ||
      fLogLevel < Level)
    return;
  const std::u16string category = Utf8ToUtf16(Category);
  const std::u16string message = Utf8ToUtf16(Message);
  fProcLogInfo->Log(fProcLogInfo->Context, category.c_str(), message.c_str(), Level);
}

void AReportExp::LogErr(const std::exception& Failure, std::string_view Step) const {
  if (!fProcLogErr.IsSet() || !fProcLogErr->Log) return;
  const std::u16string message = Utf8ToUtf16(Failure.what());
  std::string place(ClassName());
  place += '.';
  place += Step;
  const std::u16string placeText = Utf8ToUtf16(place);
  fProcLogErr->Log(fProcLogErr->Context, message.c_str(), placeText.c_str());
}

void AReportExp::Report(const char* Format, ...) const {
  va_list args;
  va_start(args, Format);
  const std::string text = PrintF(Format, args);
  va_end(args);
  LogInfo("FILE", text, ellOn);
}

TExportResult AReportExp::SaveFile(std::string_view Image, const std::string& aExpFileName) {
  TExportResult result = erNone;
  try {
    Report("check directory \"%s\"", fFileDir.c_str());
    if (fFiles->DirectoryExists(fFileDir))
      result = SaveThroughSource(Image, aExpFileName);
    else
      result = erDirectoryAccessFailed;
  } catch (const std::exception& e) {
    LogErr(e, "SaveFile");
    result = erNone;
  }
  LogInfo("RESULT", "code=" + std::to_string(result), ellOn);
  return result;
}

TExportResult AReportExp::SaveThroughSource(std::string_view Image,
                                            const std::string& aExpFileName) {
  const std::string sourceName = fFiles->UniqueSourceName(fTempDir);
  Report("source=\"%s\"", sourceName.c_str());
  Report("open (source) \"%s\"", sourceName.c_str());
  TFileStream stream;
  try {
    stream = OpenFileStreamRetry(
        sourceName, kCreateRetries, "w+b", kCreatePauseMs, true,
        [this](const std::string& Name, const char*) { return fFiles->CreateSource(Name); });
  } catch (const std::exception& e) {
    LogErr(e, "SaveFile(create)");
  }
  if (!stream) return erFileCreateFailed;

  TExportResult result = erFileCreateFailed;
  try {
    const std::size_t written = std::fwrite(Image.data(), 1, Image.size(), stream.get());
    const bool complete = written == Image.size() && std::fflush(stream.get()) == 0;
    Report("size (source) \"%s\" =%d", sourceName.c_str(), static_cast<int>(written));
    Report("close (source) \"%s\"", sourceName.c_str());
    if (!complete) throw EOSError("cannot write " + sourceName);

    const std::string target = fFileDir + (fFileDir.empty() || fFileDir.back() != '/' ? "/" : "") +
                               aExpFileName;
    Report("target=\"%s\"", target.c_str());
    const bool placed = fFiles->FileExists(target)
                            ? ExchangeFile(stream.get(), sourceName, target)
                            : PlaceFile(stream.get(), sourceName, target);
    if (placed && fFiles->FileExists(target)) {
      const std::int64_t size = fFiles->FileSize(target);
      Report("size (target) \"%s\" =%d", target.c_str(), static_cast<int>(size));
      if (size == static_cast<std::int64_t>(Image.size())) result = erSuccess;
    }
  } catch (const std::exception& e) {
    LogErr(e, "SaveFile");
    result = erNone;
  }

  Report("remove (source) \"%s\"", sourceName.c_str());
  stream.reset();
  try {
    fFiles->Remove(sourceName);
  } catch (const std::exception& e) {
    LogErr(e, "SaveFile(remove: source)");
  }
  return result;
}

bool AReportExp::PlaceFile(std::FILE* Source, const std::string& SourceName,
                           const std::string& Target) {
  Report("copy (source, target) \"%s\" -> \"%s\"", SourceName.c_str(), Target.c_str());
  try {
    fFiles->CopyContent(Source, Target);
    return true;
  } catch (const std::exception& e) {
    LogErr(e, "SaveFile(copy: source, target)");
    return false;
  }
}

bool AReportExp::ExchangeFile(std::FILE* Source, const std::string& SourceName,
                              const std::string& Target) {
  const std::string temp = fFiles->UniqueSiblingName(Target);
  Report("temp=\"%s\"", temp.c_str());
  Report("copy (source, temp) \"%s\" -> \"%s\"", SourceName.c_str(), temp.c_str());
  try {
    fFiles->CopyContent(Source, temp);
  } catch (const std::exception& e) {
    LogErr(e, "SaveFile(copy: source, temp)");
    return false;
  }

  const std::string backup = fFiles->UniqueSiblingName(Target);
  Report("backup=\"%s\"", backup.c_str());
  bool placed = false;
  if (!fFiles->Rename(Target, backup)) {
    Report("rename (target, backup) \"%s\" -> \"%s\" =failed", Target.c_str(), backup.c_str());
  } else {
    Report("rename (target, backup) \"%s\" -> \"%s\" =success", Target.c_str(), backup.c_str());
    placed = fFiles->Rename(temp, Target);
    Report("rename (temp, target) \"%s\" -> \"%s\" =%s", temp.c_str(), Target.c_str(),
           placed ? "success" : "failed");
    if (!placed) {
      const bool restored = fFiles->Rename(backup, Target);
      Report("rename (backup, target) \"%s\" -> \"%s\" =%s", backup.c_str(), Target.c_str(),
             restored ? "success" : "failed");
    }
  }

  const std::string& leftover = placed ? backup : temp;
  Report(placed ? "remove (backup) \"%s\"" : "remove (temp) \"%s\"", leftover.c_str());
  try {
    fFiles->Remove(leftover);
  } catch (const std::exception& e) {
    LogErr(e, placed ? "SaveFile(remove: backup)" : "SaveFile(remove: temp)");
  }
  return placed;
}

}  // namespace qardoa::helpers
