// The loader of qrdxlsx.so, the kernel's library that writes the failures list as a
// spreadsheet: a plain record owned by the failures-list task, all zero when unloaded.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exceptions.h"
#include "framework/kernelsvc/system_utils.h"
#include "helpers/include/qrdxlsx_abi.h"

namespace qardoa {

// A qrdxlsx library that cannot be loaded or is older than the minimum asked for.
class EQrdxlsxLoadException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EQrdxlsxLoadException)
  using Exception::Exception;
};

using TQrdxlsxGetDLLVersionFunc = qrdxlsx_GetDLLVersion;
using TQrdxlsxGetBuildInfoFunc = qrdxlsx_GetBuildInfo;
using TQrdxlsxExportFailuresMode1Func = qrdxlsx_ExportFailuresMode1;

struct TQrdxlsx {
  void* handle = nullptr;
  TQrdxlsxGetDLLVersionFunc GetDLLVersion = nullptr;
  TQrdxlsxGetBuildInfoFunc GetBuildInfo = nullptr;
  TQrdxlsxExportFailuresMode1Func ExportFailuresMode1 = nullptr;
  TLibVer version;
  bool accepted = false;

  // Clears the whole record.
  void Init();
  bool IsLoaded() const { return handle != nullptr; }
  // Opens FileName (by plain name the library search path decides where), binds the
  // exports and checks the version against MinVersion. Raises EQrdxlsxLoadException with
  // "Not load %s.", "@<name> not found" or the "Older version" text; the library is then
  // closed again and the record left unloaded.
  void Load(const TLibVer& MinVersion, const std::string& FileName = "qrdxlsx.so");
  // Closes the library when loaded and clears the handle.
  void Unload();
};

}  // namespace qardoa
