#include "framework/kernelsvc/qrdsiem.h"

#include "framework/kernelsvc/library_binding.h"

namespace qardoa {

TQrdsiem::~TQrdsiem() {
  if (fHandle) Unload(nullptr);
}

bool TQrdsiem::Load(const std::string& AFilename, ILogger* Logger) {
  Unload(Logger);
  fHandle = OpenLibraryFile(Logger, AFilename);
  fFilename = AFilename;
  try {
    auto bind = [&](const char* Name) {
      void* address = FindLibraryEntry(Logger, fHandle, Name);
      if (!address) throw ELibraryEntryPointException(fFilename + "@" + Name);
      return address;
    };
    fGetDLLVersion = EntryAs<TQrdsiemGetDLLVersionFunc>(bind("GetDLLVersion"));
    fGetBuildInfo = EntryAs<TQrdsiemGetTextFunc>(bind("GetBuildInfo"));
    fGetProtocolVersion = EntryAs<TQrdsiemGetTextFunc>(bind("GetProtocolVersion"));
    fIsSiemEvent = EntryAs<TQrdsiemIsSiemEventFunc>(bind("IsSiemEvent"));
    fGetSiemEvents = EntryAs<TQrdsiemGetSiemEventsFunc>(bind("GetSiemEvents"));
  } catch (...) {
    Unload(Logger);
    throw;
  }
  return true;
}

void TQrdsiem::Unload(ILogger* Logger) {
  if (!fHandle) return;
  if (!CloseLibraryLogged(Logger, fHandle)) return;
  fHandle = nullptr;
  fGetDLLVersion = nullptr;
  fGetBuildInfo = nullptr;
  fGetProtocolVersion = nullptr;
  fIsSiemEvent = nullptr;
  fGetSiemEvents = nullptr;
}

void TQrdsiem::CheckLoaded() const {
  if (!fHandle) throw EQrdsiemUninitializedException();
}

bool TQrdsiem::IsEvent(std::int32_t Evcode) const {
  CheckLoaded();
  return fIsSiemEvent(Evcode);
}

std::vector<std::int32_t> TQrdsiem::GetEvents() const {
  CheckLoaded();
  std::uint32_t count = 0;
  const std::int32_t* codes = fGetSiemEvents(&count);
  if (!codes) return {};
  return std::vector<std::int32_t>(codes, codes + count);
}

std::string TQrdsiem::Version() const {
  CheckLoaded();
  return LibraryVersionText(fGetDLLVersion());
}

std::string TQrdsiem::BuildInfo() const {
  CheckLoaded();
  const char* text = fGetBuildInfo();
  return text ? text : "";
}

std::string TQrdsiem::ProtocolVersion() const {
  CheckLoaded();
  const char* text = fGetProtocolVersion();
  return text ? text : "";
}

}  // namespace qardoa
