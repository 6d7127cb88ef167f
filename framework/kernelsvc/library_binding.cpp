#include "framework/kernelsvc/library_binding.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/kernelsvc/system_utils.h"

namespace qardoa {

void LoaderLog(ILogger* Logger, const std::string& Line) {
  if (Logger) Logger->Write(Line);
}

std::string LoaderAddressText(const void* Address) {
  return Format("0x%.8x", static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Address)));
}

namespace {

// dlopen searches the library path for a name without "/"; the loaders mean the file.
std::string OpenPath(const std::string& FileName) {
  if (FileName.find('/') != std::string::npos) return FileName;
  return "./" + FileName;
}

// The object that defines Address is the library of Handle itself.
bool DefinedByLibrary(void* Handle, void* Address) {
  link_map* own = nullptr;
  if (::dlinfo(Handle, RTLD_DI_LINKMAP, &own) != 0 || !own) return false;
  Dl_info info{};
  link_map* owner = nullptr;
  if (::dladdr1(Address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0)
    return false;
  return owner == own;
}

}  // namespace

void* OpenLibraryFile(ILogger* Logger, const std::string& FileName) {
  if (!FileExists(FileName)) throw EFileNotFoundException(FileName);
  LoaderLog(Logger, Format("SafeLoadLibrary(\"%s\")", FileName));
  void* handle = ::dlopen(OpenPath(FileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  LoaderLog(Logger, " = " + LoaderAddressText(handle));
  if (!handle) {
    const char* reason = ::dlerror();
    throw EOSError(reason ? reason : FileName);
  }
  return handle;
}

void* FindLibraryEntry(ILogger* Logger, void* Handle, const char* Name) {
  LoaderLog(Logger, Format("GetProcAddress(%s, \"%s\")", LoaderAddressText(Handle), Name));
  ::dlerror();
  void* address = ::dlsym(Handle, Name);
  if (address && !DefinedByLibrary(Handle, address)) address = nullptr;
  LoaderLog(Logger, " = " + LoaderAddressText(address));
  return address;
}

bool CloseLibraryLogged(ILogger* Logger, void* Handle) {
  LoaderLog(Logger, Format("FreeLibrary(%s)", LoaderAddressText(Handle)));
  const bool closed = FreeLibraryHandle(Handle);
  LoaderLog(Logger, closed ? " = true" : " = false");
  return closed;
}

void* TEntryBinder::RequiredEntry(const char* Name) const {
  void* address = FindLibraryEntry(fLogger, fHandle, Name);
  if (!address) {
    if (fMissing) fMissing(fFileName, Name);
    throw ELibraryEntryPointException(fFileName + "@" + Name);
  }
  return address;
}

void TLoaderLogger::Write(const std::string& Line) const noexcept {
  try {
    std::shared_ptr<ILogger> logger = Get();
    LoaderLog(logger.get(), Line);
  } catch (...) {
  }
}

std::string LibraryVersionText(std::uint32_t Version) {
  return Format("%u.%u.%u (%d)", (Version >> 24) & 0xFFu, (Version >> 16) & 0xFFu,
                (Version >> 8) & 0xFFu, static_cast<std::int32_t>(Version & 0xFFu));
}

std::string LibraryPathInFolder(const std::string& APath, const std::string& FileName) {
  if (!APath.empty() && APath.back() == '/') return APath + FileName;
  return APath;
}

}  // namespace qardoa
