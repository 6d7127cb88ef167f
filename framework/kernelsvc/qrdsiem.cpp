#include "framework/kernelsvc/qrdsiem.h"

namespace qardoa {

TQrdsiem::~TQrdsiem() {
  if (fLibrary.IsLoaded()) Unload(nullptr);
}

bool TQrdsiem::Load(const std::string& AFilename, ILogger* Logger) {
  fLibrary.Open(Logger, AFilename, [](const TEntryBinder& Bind, TEntries& Entries) {
    Bind.Required(Entries.GetDLLVersion, "GetDLLVersion");
    Bind.Required(Entries.GetBuildInfo, "GetBuildInfo");
    Bind.Required(Entries.GetProtocolVersion, "GetProtocolVersion");
    Bind.Required(Entries.IsSiemEvent, "IsSiemEvent");
    Bind.Required(Entries.GetSiemEvents, "GetSiemEvents");
  });
  return true;
}

void TQrdsiem::CheckLoaded() const {
  if (!fLibrary.IsLoaded()) throw EQrdsiemUninitializedException();
}

bool TQrdsiem::IsEvent(std::int32_t Evcode) const {
  CheckLoaded();
  return fLibrary->IsSiemEvent(Evcode);
}

std::vector<std::int32_t> TQrdsiem::GetEvents() const {
  CheckLoaded();
  std::uint32_t count = 0;
  const std::int32_t* codes = fLibrary->GetSiemEvents(&count);
  if (!codes) return {};
  return std::vector<std::int32_t>(codes, codes + count);
}

std::string TQrdsiem::Version() const {
  CheckLoaded();
  return LibraryVersionText(fLibrary->GetDLLVersion());
}

std::string TQrdsiem::BuildInfo() const {
  CheckLoaded();
  const char* text = fLibrary->GetBuildInfo();
  return text ? text : "";
}

std::string TQrdsiem::ProtocolVersion() const {
  CheckLoaded();
  const char* text = fLibrary->GetProtocolVersion();
  return text ? text : "";
}

}  // namespace qardoa
