#include "framework/kernelsvc/qrdaux.h"

#include <memory>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/text/code_page.h"

namespace qardoa {

TQrdaux::~TQrdaux() {
  if (fLibrary.IsLoaded()) Unload(nullptr);
}

bool TQrdaux::Load(ILogger* Logger, const std::string& AFilename) {
  fLibrary.Open(Logger, AFilename, [](const TEntryBinder& Bind, TEntries& Entries) {
    Bind.Required(Entries.GetDLLVersion, "GetDLLVersion");
    Bind.Required(Entries.ElogPrepare, "ElogPrepare");
    Bind.Required(Entries.ElogValidate, "ElogValidate");
    Bind.Required(Entries.FreePtr, "FreePtr");
  });
  return true;
}

void TQrdaux::CheckLoaded() const {
  if (!fLibrary.IsLoaded()) throw EQrdauxUninitializedException();
}

std::int32_t TQrdaux::GetVersion() const {
  CheckLoaded();
  return fLibrary->GetDLLVersion();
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
  return fLibrary->ElogPrepare(stamp, headerPtr, static_cast<std::uint32_t>(header.size()),
                               ASrcPtr, ASrcLen, &ADstPtr, &ADstLen, ADstOffset) == 0;
}

bool TQrdaux::ElogValidate(const void* ASrcPtr, std::uint32_t ASrcLen) {
  CheckLoaded();
  return fLibrary->ElogValidate(ASrcPtr, ASrcLen);
}

void TQrdaux::FreePtr(void* APtr) {
  CheckLoaded();
  fLibrary->FreePtr(APtr);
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
