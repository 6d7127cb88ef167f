// The loader of qrdaux.so, the kernel's library that builds and checks signed event
// journals. One process-wide instance binds the library's C exports; the kernel's
// start-up gate loads it and the network-node handler calls it from worker threads.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exceptions.h"
#include "framework/kernelsvc/library_binding.h"
#include "framework/log/logger.h"

namespace qardoa {

// A call into the library before a successful Load.
class EQrdauxUninitializedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EQrdauxUninitializedException)
  EQrdauxUninitializedException() : Exception("DLL not initialized") {}
};

// The exports of qrdaux as the kernel calls them (C calling convention).
extern "C" {
using TQrdauxGetDLLVersionFunc = std::int32_t (*)();
using TQrdauxElogPrepareFunc = std::int32_t (*)(std::int64_t ADt, const void* AHdrPtr,
                                                std::uint32_t AHdrLen, const void* ASrcPtr,
                                                std::uint32_t ASrcLen, void** ADstPtr,
                                                std::uint32_t* ADstLen, std::uint32_t ADstOffset);
using TQrdauxElogValidateFunc = bool (*)(const void* ASrcPtr, std::uint32_t ASrcLen);
using TQrdauxFreePtrFunc = void (*)(void* APtr);
}

class IQrdaux {
 public:
  virtual ~IQrdaux() = default;
  virtual bool IsLoaded() const = 0;
  // Unloads first; opens AFilename and binds every export. Raises (and stays unloaded)
  // when the file is missing, cannot be opened or lacks an export.
  virtual bool Load(ILogger* Logger, const std::string& AFilename) = 0;
  virtual bool Unload(ILogger* Logger) = 0;
  virtual std::string GetFilename() const = 0;
  // The four operations below raise EQrdauxUninitializedException when not loaded.
  virtual std::int32_t GetVersion() const = 0;
  // Header in code page 866 (none when empty), stamped with the local wall-clock time;
  // true when the library built the journal. The first ADstOffset bytes of the result
  // are left for the caller's prefix; give the buffer back through FreePtr.
  virtual bool ElogPrepare(const std::string& AHeader, const void* ASrcPtr, std::uint32_t ASrcLen,
                           void*& ADstPtr, std::uint32_t& ADstLen, std::uint32_t ADstOffset) = 0;
  virtual bool ElogValidate(const void* ASrcPtr, std::uint32_t ASrcLen) = 0;
  virtual void FreePtr(void* APtr) = 0;
};

class TQrdaux final : public IQrdaux {
 public:
  TQrdaux() = default;
  ~TQrdaux() override;
  TQrdaux(const TQrdaux&) = delete;
  TQrdaux& operator=(const TQrdaux&) = delete;

  bool IsLoaded() const override { return fLibrary.IsLoaded(); }
  bool Load(ILogger* Logger, const std::string& AFilename) override;
  bool Unload(ILogger* Logger) override { return fLibrary.Close(Logger); }
  std::string GetFilename() const override { return fLibrary.FileName(); }
  std::int32_t GetVersion() const override;
  bool ElogPrepare(const std::string& AHeader, const void* ASrcPtr, std::uint32_t ASrcLen,
                   void*& ADstPtr, std::uint32_t& ADstLen, std::uint32_t ADstOffset) override;
  bool ElogValidate(const void* ASrcPtr, std::uint32_t ASrcLen) override;
  void FreePtr(void* APtr) override;

 private:
  void CheckLoaded() const;

  struct TEntries {
    TQrdauxGetDLLVersionFunc GetDLLVersion = nullptr;
    TQrdauxElogPrepareFunc ElogPrepare = nullptr;
    TQrdauxElogValidateFunc ElogValidate = nullptr;
    TQrdauxFreePtrFunc FreePtr = nullptr;
  };
  TBoundLibrary<TEntries> fLibrary{"qrdaux.so"};
};

// The process-wide loader, created on first use.
IQrdaux& QrdauxInstance();

// "major.minor.revision.build" of a library version number (16777217 gives "1.0.0.1").
std::string DllVersionToStr(std::uint32_t Version);

}  // namespace qardoa
