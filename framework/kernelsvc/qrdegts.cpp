#include "framework/kernelsvc/qrdegts.h"

#include <mutex>

#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/kernelsvc/library_binding.h"

namespace qardoa {

namespace {

class TQrdegts final : public IQrdegts {
 public:
  TQrdegts() = default;
  ~TQrdegts() override {
    if (fHandle) Unload();
  }

  void SetLogger(std::shared_ptr<ILogger> AValue) override {
    std::lock_guard lock(fLoggerLock);
    fLogger = std::move(AValue);
  }
  bool IsLoaded() const override { return fHandle != nullptr; }
  bool Load(const std::string& APath) override;
  bool Unload() override;
  std::string GetFilename() const override { return fFilename; }
  std::string GetVersion() const override {
    CheckLoaded();
    return LibraryVersionText(fGetDLLVersion());
  }
  std::uint64_t StartServer(std::uint16_t APort) override {
    CheckLoaded();
    Log(Format("StartServer(%u)", APort));
    return fStartServer(APort);
  }
  bool StopServer(std::uint64_t AId) override {
    CheckLoaded();
    Log(Format("StopServer(0x%x)", AId));
    return fStopServer(AId);
  }
  bool SetCallback1(TQrdegtsCallback1 AValue) override {
    CheckLoaded();
    if (!fSetCallback1) return false;
    fSetCallback1(AValue);
    return true;
  }
  void SetCallback0(TQrdegtsCallback0 AValue) override {
    CheckLoaded();
    fSetCallback(AValue);
  }

  // A line to the logger; logging never fails its caller.
  void Log(const std::string& Line) noexcept {
    try {
      std::shared_ptr<ILogger> logger = CurrentLogger();
      LoaderLog(logger.get(), Line);
    } catch (...) {
    }
  }

 private:
  std::shared_ptr<ILogger> CurrentLogger() {
    std::lock_guard lock(fLoggerLock);
    return fLogger;
  }
  void CheckLoaded() const {
    if (!fHandle) throw EQrdegtsUninitializedException();
  }

  std::mutex fLoggerLock;
  std::shared_ptr<ILogger> fLogger;
  std::string fFilename = "qrdegts.so";
  void* fHandle = nullptr;
  TQrdegtsGetDLLVersionFunc fGetDLLVersion = nullptr;
  TQrdegtsSetCallbackFunc fSetCallback = nullptr;
  TQrdegtsSetCallback1Func fSetCallback1 = nullptr;
  TQrdegtsSetLogFunc fSetLog = nullptr;
  TQrdegtsStartServerFunc fStartServer = nullptr;
  TQrdegtsStopServerFunc fStopServer = nullptr;
};

TQrdegts& Instance() {
  static TQrdegts instance;
  return instance;
}

// The library's log lines, on its own threads.
extern "C" void QrdegtsLogCallback(const char* AText) { Instance().Log(AText ? AText : ""); }

bool TQrdegts::Load(const std::string& APath) {
  Unload();
  const std::string fileName = LibraryPathInFolder(APath, "qrdegts.so");
  std::shared_ptr<ILogger> logger = CurrentLogger();
  fHandle = OpenLibraryFile(logger.get(), fileName);
  fFilename = fileName;
  try {
    auto find = [&](const char* Name) { return FindLibraryEntry(logger.get(), fHandle, Name); };
    auto bind = [&](const char* Name) {
      void* address = find(Name);
      if (!address) throw ELibraryEntryPointException(fFilename + "@" + Name);
      return address;
    };
    fGetDLLVersion = EntryAs<TQrdegtsGetDLLVersionFunc>(bind("GetDLLVersion"));
    fSetCallback = EntryAs<TQrdegtsSetCallbackFunc>(bind("SetCallback"));
    fSetCallback1 = EntryAs<TQrdegtsSetCallback1Func>(find("SetCallback1"));
    fSetLog = EntryAs<TQrdegtsSetLogFunc>(bind("SetLog"));
    fStartServer = EntryAs<TQrdegtsStartServerFunc>(bind("StartServer"));
    fStopServer = EntryAs<TQrdegtsStopServerFunc>(bind("StopServer"));
    Log(Format("loaded v.%s", GetVersion()));
    fSetLog(QrdegtsLogCallback);
  } catch (...) {
    Unload();
    throw;
  }
  return true;
}

bool TQrdegts::Unload() {
  if (!fHandle) return false;
  std::shared_ptr<ILogger> logger = CurrentLogger();
  if (!CloseLibraryLogged(logger.get(), fHandle)) return false;
  fHandle = nullptr;
  fGetDLLVersion = nullptr;
  fSetCallback = nullptr;
  fSetCallback1 = nullptr;
  fSetLog = nullptr;
  fStartServer = nullptr;
  fStopServer = nullptr;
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
