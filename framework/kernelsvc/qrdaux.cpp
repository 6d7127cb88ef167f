#include "framework/kernelsvc/qrdaux.h"

#include <memory>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/kernelsvc/code_page.h"
#include "framework/kernelsvc/library_binding.h"

namespace qardoa {

TQrdaux::~TQrdaux() {
  if (fHandle) Unload(nullptr);
}

bool TQrdaux::Load(ILogger* Logger, const std::string& AFilename) {
  Unload(Logger);
  fHandle = OpenLibraryFile(Logger, AFilename);
  fFilename = AFilename;
  try {
    auto bind = [&](const char* Name) {
      void* address = FindLibraryEntry(Logger, fHandle, Name);
      if (!address) throw ELibraryEntryPointException(fFilename + "@" + Name);
      return address;
    };
    fGetDLLVersionFunc = EntryAs<TQrdauxGetDLLVersionFunc>(bind("GetDLLVersion"));
    fElogPrepareFunc = EntryAs<TQrdauxElogPrepareFunc>(bind("ElogPrepare"));
    fElogValidateFunc = EntryAs<TQrdauxElogValidateFunc>(bind("ElogValidate"));
    fFreePtrFunc = EntryAs<TQrdauxFreePtrFunc>(bind("FreePtr"));
  } catch (...) {
    Unload(Logger);
    throw;
  }
  return true;
}

bool TQrdaux::Unload(ILogger* Logger) {
  if (!fHandle) return false;
  if (!CloseLibraryLogged(Logger, fHandle)) return false;
  fHandle = nullptr;
  fGetDLLVersionFunc = nullptr;
  fElogPrepareFunc = nullptr;
  fElogValidateFunc = nullptr;
  fFreePtrFunc = nullptr;
  return true;
}

void TQrdaux::CheckLoaded() const {
  if (!fHandle) throw EQrdauxUninitializedException();
}

std::int32_t TQrdaux::GetVersion() const {
  CheckLoaded();
  return fGetDLLVersionFunc();
}

bool TQrdaux::ElogPrepare(const std::string& AHeader, const void* ASrcPtr, std::uint32_t ASrcLen,
                          void*& ADstPtr, std::uint32_t& ADstLen, std::uint32_t ADstOffset) {
  CheckLoaded();
  const std::string header = EncodeText(AHeader, CodePage::Cp866);
  const void* headerPtr = header.empty() ? nullptr : header.data();
  // The journal carries the local wall-clock time, not UTC.
  const std::int64_t stamp = DateTimeToUnix(Now());
  ADstPtr = nullptr;
  ADstLen = 0;
  return fElogPrepareFunc(stamp, headerPtr, static_cast<std::uint32_t>(header.size()), ASrcPtr,
                          ASrcLen, &ADstPtr, &ADstLen, ADstOffset) == 0;
}

bool TQrdaux::ElogValidate(const void* ASrcPtr, std::uint32_t ASrcLen) {
  CheckLoaded();
  return fElogValidateFunc(ASrcPtr, ASrcLen);
}

void TQrdaux::FreePtr(void* APtr) {
  CheckLoaded();
  fFreePtrFunc(APtr);
}

IQrdaux& QrdauxInstance() {
  static TQrdaux instance;
  return instance;
}

std::string DllVersionToStr(std::uint32_t Version) {
  return Format("%u.%u.%u.%u", (Version >> 24) & 0xFFu, (Version >> 16) & 0xFFu,
                (Version >> 8) & 0xFFu, Version & 0xFFu);
}

namespace {

const bool QrdauxModuleStarted = [] {
  DeferInitialization(
      "Orvex.Qrdaux", [] {}, 0);
  return true;
}();

}  // namespace

}  // namespace qardoa
