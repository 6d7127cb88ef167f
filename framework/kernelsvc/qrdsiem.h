// The loader of qrdsiem.so, the library that tells which events go to the alarm-export
// (SIEM) service. Created and owned by the kernel's SIEM link.
//
// Exports (C calling convention). Texts are zero-terminated UTF-8 and the event array a
// run of ACount codes; both stay owned by the library and valid until its next call, the
// loader copies them at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/kernelsvc/library_binding.h"
#include "framework/log/logger.h"

namespace qardoa {

class EQrdsiemUninitializedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EQrdsiemUninitializedException)
  EQrdsiemUninitializedException() : Exception("DLL not initialized") {}
};

extern "C" {
using TQrdsiemGetDLLVersionFunc = std::uint32_t (*)();
using TQrdsiemGetTextFunc = const char* (*)();
using TQrdsiemIsSiemEventFunc = bool (*)(std::int32_t Evcode);
using TQrdsiemGetSiemEventsFunc = const std::int32_t* (*)(std::uint32_t* ACount);
}

class TQrdsiem {
 public:
  TQrdsiem() = default;
  ~TQrdsiem();
  TQrdsiem(const TQrdsiem&) = delete;
  TQrdsiem& operator=(const TQrdsiem&) = delete;

  // Unloads first; opens AFilename and binds every export in order. Raises (and stays
  // unloaded) when the file is missing, cannot be opened or lacks an export.
  bool Load(const std::string& AFilename, ILogger* Logger);
  void Unload(ILogger* Logger) { fLibrary.Close(Logger); }
  bool IsLoaded() const { return fLibrary.IsLoaded(); }
  const std::string& Filename() const { return fLibrary.FileName(); }

  // These raise EQrdsiemUninitializedException when not loaded.
  bool IsEvent(std::int32_t Evcode) const;
  std::vector<std::int32_t> GetEvents() const;
  // "%u.%u.%u (%d)" of the library's version number.
  std::string Version() const;
  std::string BuildInfo() const;
  std::string ProtocolVersion() const;

 private:
  void CheckLoaded() const;

  struct TEntries {
    TQrdsiemGetDLLVersionFunc GetDLLVersion = nullptr;
    TQrdsiemGetTextFunc GetBuildInfo = nullptr;
    TQrdsiemGetTextFunc GetProtocolVersion = nullptr;
    TQrdsiemIsSiemEventFunc IsSiemEvent = nullptr;
    TQrdsiemGetSiemEventsFunc GetSiemEvents = nullptr;
  };
  TBoundLibrary<TEntries> fLibrary;
};

}  // namespace qardoa
