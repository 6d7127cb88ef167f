// The steps every run-time library loader of the kernel shares: open a library by its
// path with the loader's log lines, bind its entry points, close it again. An entry point
// is accepted only when the library itself defines it: a symbol that a dependency of the
// library or the program provides under the same name would call foreign code.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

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

// Binds the entry points of one opened library, each in the order asked. Required raises
// when the library does not define the name: through Missing when given (which must
// raise), else ELibraryEntryPointException "<FileName>@<name>". Optional answers null.
class TEntryBinder {
 public:
  using TMissingEntry = void (*)(const std::string& FileName, const char* Name);

  TEntryBinder(ILogger* Logger, void* Handle, const std::string& FileName,
               TMissingEntry Missing = nullptr)
      : fLogger(Logger), fHandle(Handle), fFileName(FileName), fMissing(Missing) {}

  template <class F>
  void Required(F& Entry, const char* Name) const {
    Entry = EntryAs<F>(RequiredEntry(Name));
  }
  // True when the library defines Name.
  template <class F>
  bool Optional(F& Entry, const char* Name) const {
    Entry = EntryAs<F>(FindLibraryEntry(fLogger, fHandle, Name));
    return Entry != nullptr;
  }

 private:
  void* RequiredEntry(const char* Name) const;

  ILogger* fLogger;
  void* fHandle;
  const std::string& fFileName;
  TMissingEntry fMissing;
};

// An opened library with its entry points E (a record of function pointers, all null
// while closed) and the name of the file last opened.
template <class E>
class TBoundLibrary {
 public:
  explicit TBoundLibrary(std::string FileName = {}) : fFileName(std::move(FileName)) {}
  TBoundLibrary(const TBoundLibrary&) = delete;
  TBoundLibrary& operator=(const TBoundLibrary&) = delete;

  bool IsLoaded() const { return fHandle != nullptr; }
  const std::string& FileName() const { return fFileName; }
  // The bound entry points.
  const E* operator->() const { return &fEntries; }

  // Closes what is open, opens FileName (OpenLibraryFile; a failure there keeps the old
  // name), then Bind(Binder, Entries) binds the entry points and does what the loader does
  // once they are bound. Whatever Bind raises closes the library again and passes on; the
  // new name stays.
  template <class BindFn>
  void Open(ILogger* Logger, const std::string& FileName, BindFn&& Bind) {
    Close(Logger);
    fHandle = OpenLibraryFile(Logger, FileName);
    fFileName = FileName;
    try {
      const TEntryBinder binder(Logger, fHandle, fFileName);
      Bind(binder, fEntries);
    } catch (...) {
      Close(Logger);
      throw;
    }
  }

  // False when nothing is open or the library would not close; it then stays bound.
  bool Close(ILogger* Logger) {
    if (!fHandle) return false;
    if (!CloseLibraryLogged(Logger, fHandle)) return false;
    fHandle = nullptr;
    fEntries = E{};
    return true;
  }

 private:
  std::string fFileName;
  void* fHandle = nullptr;
  E fEntries{};
};

// The logger of a loader whose library logs on its own threads: set and read under a
// lock; writing a line never fails its caller.
class TLoaderLogger {
 public:
  void Set(std::shared_ptr<ILogger> AValue) {
    std::lock_guard lock(fLock);
    fLogger = std::move(AValue);
  }
  std::shared_ptr<ILogger> Get() const {
    std::lock_guard lock(fLock);
    return fLogger;
  }
  void Write(const std::string& Line) const noexcept;

 private:
  mutable std::mutex fLock;
  std::shared_ptr<ILogger> fLogger;
};

// "%u.%u.%u (%d)" of bits 24-31, 16-23, 8-15 and 0-7 of a library's version number.
std::string LibraryVersionText(std::uint32_t Version);

// APath itself, or APath + FileName when APath ends with "/".
std::string LibraryPathInFolder(const std::string& APath, const std::string& FileName);

}  // namespace qardoa
