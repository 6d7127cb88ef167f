// The C exports of qrdxlsx.so. No exception leaves them.
#include <type_traits>

#include "framework/text/utf8_chars.h"
#include "helpers/include/qrdxlsx_abi.h"
#include "helpers/qrdxlsx/failures_mode1.h"
#include "helpers/qrdxlsx/library_info.h"

#define QRDXLSX_EXPORT extern "C" __attribute__((visibility("default")))

QRDXLSX_EXPORT TExportResult ExportFailuresMode1(
    const qrdxlsx_char* aLabel, int32_t aCount, const qrdxlsx_char* aExpFileName,
    const TExportConsumerFailure* aConsumer, const qrdxlsx_char* aFileDir,
    const qrdxlsx_char* aLogin, const qrdxlsx_char* aPassword, const qrdxlsx_char* aTempFolder,
    TExportLogLevel aLogLevel, const TExportLogInfo* aProcLogInfo,
    const TExportLogErr* aProcLogErr) {
  using qardoa::Utf16ToUtf8;
  try {
    qardoa::helpers::TReportExpFailuresMode1 exporter(
        Utf16ToUtf8(aLabel), aCount, Utf16ToUtf8(aExpFileName), aConsumer, Utf16ToUtf8(aFileDir),
        Utf16ToUtf8(aLogin), Utf16ToUtf8(aPassword), Utf16ToUtf8(aTempFolder), aLogLevel,
        aProcLogInfo, aProcLogErr);
    return exporter.Build();
  } catch (...) {
    return erProcessError;
  }
}

QRDXLSX_EXPORT uint32_t GetDLLVersion(void) { return qardoa::helpers::QrdxlsxFileVersion(); }

QRDXLSX_EXPORT const char* GetBuildInfo(void) {
  try {
    return qardoa::helpers::QrdxlsxBuildInfo().c_str();
  } catch (...) {
    return "";
  }
}

static_assert(std::is_same_v<decltype(&ExportFailuresMode1), qrdxlsx_ExportFailuresMode1>);
static_assert(std::is_same_v<decltype(&GetDLLVersion), qrdxlsx_GetDLLVersion>);
static_assert(std::is_same_v<decltype(&GetBuildInfo), qrdxlsx_GetBuildInfo>);
