#include "framework/kernelsvc/qrdxlsx.h"

#include <dlfcn.h>

#include "framework/base/format.h"
#include "framework/kernelsvc/library_binding.h"

namespace qardoa {

void TQrdxlsx::Init() { *this = TQrdxlsx{}; }

void TQrdxlsx::Load(const TLibVer& MinVersion, const std::string& FileName) {
  void* opened = ::dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!opened) throw EQrdxlsxLoadException(Format("Not load %s.", FileName));
  handle = opened;
  try {
    const TEntryBinder bind(nullptr, handle, FileName, [](const std::string&, const char* Name) {
      throw EQrdxlsxLoadException(Format("@%s not found", Name));
    });
    bind.Required(GetDLLVersion, "GetDLLVersion");
    bind.Required(GetBuildInfo, "GetBuildInfo");
    bind.Required(ExportFailuresMode1, "ExportFailuresMode1");
    version = TLibVer::Create(GetDLLVersion());
    accepted = version.CompareVersion(MinVersion) >= 0;
    if (!accepted)
      throw EQrdxlsxLoadException(
          Format("Older version %s. Need version %s or more. Current version %s", FileName,
                 MinVersion.VersionToString(), version.VersionToString()));
  } catch (...) {
    // A refused library is closed too: the record keeps nothing of it.
    Unload();
    throw;
  }
}

void TQrdxlsx::Unload() {
  if (handle) FreeLibraryHandle(handle);
  handle = nullptr;
  GetDLLVersion = nullptr;
  GetBuildInfo = nullptr;
  ExportFailuresMode1 = nullptr;
}

}  // namespace qardoa
