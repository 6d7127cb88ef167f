#include "framework/kernelsvc/qrdegts.h"

#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/kernelsvc/library_binding.h"

namespace qardoa {

namespace {

class TQrdegts final : public IQrdegts {
 public:
  TQrdegts() = default;
  ~TQrdegts() override {
    if (fLibrary.IsLoaded()) Unload();
  }

  void SetLogger(std::shared_ptr<ILogger> AValue) override { fLogger.Set(std::move(AValue)); }
  bool IsLoaded() const override { return fLibrary.IsLoaded(); }
  bool Load(const std::string& APath) override;
  bool Unload() override {
    std::shared_ptr<ILogger> logger = fLogger.Get();
    return fLibrary.Close(logger.get());
  }
  std::string GetFilename() const override { return fLibrary.FileName(); }
  std::string GetVersion() const override {
    CheckLoaded();
    return LibraryVersionText(fLibrary->GetDLLVersion());
  }
  std::uint64_t StartServer(std::uint16_t APort) override {
    CheckLoaded();
    Log(Format("StartServer(%u)", APort));
    return fLibrary->StartServer(APort);
  }
  bool StopServer(std::uint64_t AId) override {
    CheckLoaded();
    Log(Format("StopServer(0x%x)", AId));
    return fLibrary->StopServer(AId);
  }
  bool SetCallback1(TQrdegtsCallback1 AValue) override {
    CheckLoaded();
    if (!fLibrary->SetCallback1) return false;
    fLibrary->SetCallback1(AValue);
    return true;
  }
  void SetCallback0(TQrdegtsCallback0 AValue) override {
    CheckLoaded();
    fLibrary->SetCallback(AValue);
  }

  // A line to the logger; logging never fails its caller.
  void Log(const std::string& Line) noexcept { fLogger.Write(Line); }

 private:
  void CheckLoaded() const {
    if (!fLibrary.IsLoaded()) throw EQrdegtsUninitializedException();
  }

  struct TEntries {
    TQrdegtsGetDLLVersionFunc GetDLLVersion = nullptr;
    TQrdegtsSetCallbackFunc SetCallback = nullptr;
    TQrdegtsSetCallback1Func SetCallback1 = nullptr;
    TQrdegtsSetLogFunc SetLog = nullptr;
    TQrdegtsStartServerFunc StartServer = nullptr;
    TQrdegtsStopServerFunc StopServer = nullptr;
  };

  TLoaderLogger fLogger;
  TBoundLibrary<TEntries> fLibrary{"qrdegts.so"};
};

TQrdegts& Instance() {
  static TQrdegts instance;
  return instance;
}

// The library's log lines, on its own threads.
extern "C" void QrdegtsLogCallback(const char* AText) { Instance().Log(AText ? AText : ""); }

bool TQrdegts::Load(const std::string& APath) {
  const std::string fileName = LibraryPathInFolder(APath, "qrdegts.so");
  std::shared_ptr<ILogger> logger = fLogger.Get();
  fLibrary.Open(logger.get(), fileName, [this](const TEntryBinder& Bind, TEntries& Entries) {
    Bind.Required(Entries.GetDLLVersion, "GetDLLVersion");
    Bind.Required(Entries.SetCallback, "SetCallback");
    Bind.Optional(Entries.SetCallback1, "SetCallback1");
    Bind.Required(Entries.SetLog, "SetLog");
    Bind.Required(Entries.StartServer, "StartServer");
    Bind.Required(Entries.StopServer, "StopServer");
    Log(Format("loaded v.%s", GetVersion()));
    Entries.SetLog(QrdegtsLogCallback);
  });
  return true;
}

const bool QrdegtsModuleStarted = [] {
  DeferInitialization(
      "Orvex.Lib.Qrdegts", [] { Instance(); }, 0);
  return true;
}();

}  // namespace

IQrdegts& QrdegtsInstance() { return Instance(); }

// The record reader.

TQrdegtsRec::TQrdegtsRec(const std::uint8_t* AData, std::uint32_t ALength)
    : fLength(AData ? ALength : 0), fData(AData, AData + (AData ? ALength : 0)) {
  fType = static_cast<TQrdegtsRecType>(ReadByte());
  fId = ReadDWord();
  const std::uint16_t headerLength = ReadWord();
  fFlags = ReadDWord();
  fCount = ReadDWord();
  fObjectId = ReadDWord();
  fTime = ReadQWord();
  fEventId = ReadDWord();
  SetPosition(7ull + headerLength);
  fCurrentParamPos = fPosition;
  fCurrentParamLen = 0;
  fCurrentParamCode = 0;
}

std::uint64_t TQrdegtsRec::ReadData(std::uint32_t Size) {
  if (Remains() < Size) throw EQrdegtsMsgOutOfDataLength(Format("ReadData#%u", Size));
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < Size; ++i)
    value |= static_cast<std::uint64_t>(fData[fPosition + i]) << (8 * i);
  fPosition += Size;
  return value;
}

std::vector<std::uint8_t> TQrdegtsRec::ReadBytes(std::uint32_t ALength) {
  if (Remains() < ALength) throw EQrdegtsMsgOutOfDataLength(Format("ReadBytes#%u", ALength));
  std::vector<std::uint8_t> bytes(fData.begin() + fPosition, fData.begin() + fPosition + ALength);
  fPosition += ALength;
  return bytes;
}

std::uint8_t TQrdegtsRec::ReadByte() { return static_cast<std::uint8_t>(ReadData(1)); }
std::uint16_t TQrdegtsRec::ReadWord() { return static_cast<std::uint16_t>(ReadData(2)); }
std::uint32_t TQrdegtsRec::ReadDWord() { return static_cast<std::uint32_t>(ReadData(4)); }
std::uint64_t TQrdegtsRec::ReadQWord() { return ReadData(8); }

void TQrdegtsRec::SetPosition(std::uint64_t APosition) {
  if (APosition > fLength) throw EQrdegtsMsgOutOfDataLength("SetPosition");
  fPosition = static_cast<std::uint32_t>(APosition);
}

bool TQrdegtsRec::HasNext() const {
  return static_cast<std::uint64_t>(fCurrentParamPos) + fCurrentParamLen < fLength;
}

void TQrdegtsRec::NextParam() {
  const std::uint32_t saved = fPosition;
  SetPosition(static_cast<std::uint64_t>(fCurrentParamPos) + fCurrentParamLen);
  try {
    const std::uint16_t code = ReadWord();
    const std::uint16_t length = ReadWord();
    fCurrentParamCode = code;
    fCurrentParamLen = length;
    fCurrentParamPos = fPosition;
  } catch (...) {
    fPosition = saved;
    throw;
  }
}

}  // namespace qardoa
