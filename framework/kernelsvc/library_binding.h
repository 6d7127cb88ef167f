// The steps every run-time library loader of the kernel shares: open a library by its
// path with the loader's log lines, bind its entry points, close it again. An entry point
// is accepted only when the library itself defines it: a symbol that a dependency of the
// library or the program provides under the same name would call foreign code.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exceptions.h"
#include "framework/log/logger.h"

namespace qardoa {

// A required entry point that the library does not define; the message names it.
class ELibraryEntryPointException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ELibraryEntryPointException)
  using Exception::Exception;
};

// Writes Line to Logger when there is one.
void LoaderLog(ILogger* Logger, const std::string& Line);

// "0x%.8x" of a library handle or an entry-point address.
std::string LoaderAddressText(const void* Address);

// The common opening steps: raises EFileNotFoundException (message FileName) when the
// file does not exist, logs "SafeLoadLibrary("%s")" and " = 0x%.8x", and raises EOSError
// with the loader's reason when the library cannot be opened. A name without a folder is
// opened from the working folder, the file that was checked, never from the search path.
void* OpenLibraryFile(ILogger* Logger, const std::string& FileName);

// Looks Name up in the library itself, logging "GetProcAddress(0x%.8x, "%s")" and
// " = 0x%.8x" when Logger is given; null when the library does not define it.
void* FindLibraryEntry(ILogger* Logger, void* Handle, const char* Name);

// Closes Handle with the lines "FreeLibrary(0x%.8x)" and " = true" or " = false"; the
// answer of FreeLibraryHandle.
bool CloseLibraryLogged(ILogger* Logger, void* Handle);

// The entry point as a function pointer of type F (null when missing).
template <class F>
F EntryAs(void* Address) {
  return reinterpret_cast<F>(Address);
}

// "%u.%u.%u (%d)" of bits 24-31, 16-23, 8-15 and 0-7 of a library's version number.
std::string LibraryVersionText(std::uint32_t Version);

// APath itself, or APath + FileName when APath ends with "/".
std::string LibraryPathInFolder(const std::string& APath, const std::string& FileName);

}  // namespace qardoa
