#include "framework/kernelsvc/qrdmorvik.h"

#include <mutex>

#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/kernelsvc/library_binding.h"

namespace qardoa {

std::string HLinkState::ToString(std::uint8_t Value) {
  switch (Value) {
    case 1:
      return "disconnected";
    case 2:
      return "connected";
    default:
      return Format("linkstate#%d", Value);
  }
}

namespace {

class TQrdmorvik final : public IQrdmorvik {
 public:
  TQrdmorvik() = default;
  ~TQrdmorvik() override {
    if (fHandle) Unload();
  }

  void SetLogger(std::shared_ptr<ILogger> AValue) override {
    std::lock_guard lock(fListenerLock);
    fLogger = std::move(AValue);
  }
  void SetListenerLink(TQrdmorvikListenerLink AValue) override {
    std::lock_guard lock(fListenerLock);
    fListenerLink = std::make_shared<TQrdmorvikListenerLink>(std::move(AValue));
  }
  void SetListenerCfg(TQrdmorvikListenerCfg AValue) override {
    std::lock_guard lock(fListenerLock);
    fListenerCfg = std::make_shared<TQrdmorvikListenerCfg>(std::move(AValue));
  }
  void SetListenerEvent(TQrdmorvikListenerEvent AValue) override {
    std::lock_guard lock(fListenerLock);
    fListenerEvent = std::make_shared<TQrdmorvikListenerEvent>(std::move(AValue));
  }
  bool IsLoaded() const override { return fHandle != nullptr; }
  bool Load(const std::string& APath) override;
  bool Unload() override;
  std::string GetFilename() const override { return fFilename; }
  std::string GetVersion() const override {
    CheckLoaded();
    return LibraryVersionText(fGetDLLVersion());
  }
  std::uint32_t StartLink(const std::string& AHost, std::uint16_t APort) override {
    CheckLoaded();
    Log(Format("StartServer(%s, %u)", AHost, APort));
    return fStartLink(AHost.c_str(), APort, 0);
  }
  bool StopLink(std::uint32_t ALink) override {
    CheckLoaded();
    Log(Format("StopServer(0x%x)", ALink));
    return fStopLink(ALink);
  }
  bool ExecCfg(std::uint32_t ALink) override {
    CheckLoaded();
    Log(Format("ExecCfg(0x%x)", ALink));
    return fExecCfg && fExecCfg(ALink);
  }
  bool ExecCmd_Arm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) override {
    return ExecCmd("ExecCmd_Arm", fExecCmdArm, ALink, ARubezh, AZone);
  }
  bool ExecCmd_Disarm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) override {
    return ExecCmd("ExecCmd_Disarm", fExecCmdDisarm, ALink, ARubezh, AZone);
  }
  bool ExecCmd_GetState(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) override {
    return ExecCmd("ExecCmd_GetState", fExecCmdGetState, ALink, ARubezh, AZone);
  }
  bool ExecCmd_ConfirmAlarm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone,
                            std::int32_t ANum) override {
    CheckLoaded();
    Log(Format("ExecCmd_ConfirmAlarm(0x%x,%d,%d,%d)", ALink, ARubezh, AZone, ANum));
    return fExecCmdConfirmAlarm && fExecCmdConfirmAlarm(ALink, ARubezh, AZone, ANum);
  }

  void Log(const std::string& Line) noexcept {
    try {
      std::shared_ptr<ILogger> logger = Current(fLogger);
      LoaderLog(logger.get(), Line);
    } catch (...) {
    }
  }
  template <class L>
  std::shared_ptr<L> Current(const std::shared_ptr<L>& Field) {
    std::lock_guard lock(fListenerLock);
    return Field;
  }
  std::shared_ptr<TQrdmorvikListenerLink> ListenerLink() { return Current(fListenerLink); }
  std::shared_ptr<TQrdmorvikListenerCfg> ListenerCfg() { return Current(fListenerCfg); }
  std::shared_ptr<TQrdmorvikListenerEvent> ListenerEvent() { return Current(fListenerEvent); }

 private:
  void CheckLoaded() const {
    if (!fHandle) throw EQrdmorvikUninitializedException();
  }
  bool ExecCmd(const char* Name, TQrdmorvikExecCmdFunc Func, std::uint32_t ALink,
               std::int32_t ARubezh, std::int32_t AZone) {
    CheckLoaded();
    Log(Format("%s(0x%x,%d,%d)", Name, ALink, ARubezh, AZone));
    return Func && Func(ALink, ARubezh, AZone);
  }

  std::mutex fListenerLock;
  std::shared_ptr<ILogger> fLogger;
  std::shared_ptr<TQrdmorvikListenerLink> fListenerLink;
  std::shared_ptr<TQrdmorvikListenerCfg> fListenerCfg;
  std::shared_ptr<TQrdmorvikListenerEvent> fListenerEvent;
  std::string fFilename = "qrdmorvik.so";
  void* fHandle = nullptr;
  TQrdmorvikGetDLLVersionFunc fGetDLLVersion = nullptr;
  TQrdmorvikStartLinkFunc fStartLink = nullptr;
  TQrdmorvikLinkFunc fStopLink = nullptr;
  TQrdmorvikSetLogFunc fSetLog = nullptr;
  TQrdmorvikSetCallbackLinkFunc fSetCallbackLink = nullptr;
  TQrdmorvikSetCallbackCfgFunc fSetCallbackCfg = nullptr;
  TQrdmorvikSetCallbackEventFunc fSetCallbackEvent = nullptr;
  TQrdmorvikLinkFunc fExecCfg = nullptr;
  TQrdmorvikExecCmdFunc fExecCmdArm = nullptr;
  TQrdmorvikExecCmdFunc fExecCmdDisarm = nullptr;
  TQrdmorvikExecCmdFunc fExecCmdGetState = nullptr;
  TQrdmorvikConfirmAlarmFunc fExecCmdConfirmAlarm = nullptr;
};

TQrdmorvik& Instance() {
  static TQrdmorvik instance;
  return instance;
}

std::string Text(const char* AText) { return AText ? AText : ""; }

// The library's calls, on its own threads: nothing may reach them back as an exception.
extern "C" void QrdmorvikLogCallback(const char* AText) { Instance().Log(Text(AText)); }

extern "C" void QrdmorvikLinkCallback(std::uint32_t ALink, std::uint8_t AOldState,
                                      std::uint8_t ANewState, const char* AData) {
  try {
    if (auto listener = Instance().ListenerLink(); listener && *listener)
      (*listener)(ALink, AOldState, ANewState, Text(AData));
  } catch (const std::exception& E) {
    Instance().Log(Format("CallbackLink: %s", E.what()));
  } catch (...) {
  }
}

extern "C" void QrdmorvikCfgCallback(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone,
                                     const char* ATitle) {
  try {
    if (auto listener = Instance().ListenerCfg(); listener && *listener)
      (*listener)(ALink, ARubezh, AZone, Text(ATitle));
  } catch (const std::exception& E) {
    Instance().Log(Format("CallbackCfg: %s", E.what()));
  } catch (...) {
  }
}

extern "C" void QrdmorvikEventCallback(std::uint32_t ALink, double ADateTime, std::int32_t ARubezh,
                                       std::int32_t AZone, std::int32_t ACode, std::int32_t AStatus,
                                       const char* AData) {
  try {
    if (auto listener = Instance().ListenerEvent(); listener && *listener)
      (*listener)(ALink, ADateTime, ARubezh, AZone, ACode, AStatus, Text(AData));
  } catch (const std::exception& E) {
    Instance().Log(Format("CallbackEvent: %s", E.what()));
  } catch (...) {
  }
}

bool TQrdmorvik::Load(const std::string& APath) {
  Unload();
  const std::string fileName = LibraryPathInFolder(APath, "qrdmorvik.so");
  std::shared_ptr<ILogger> logger = Current(fLogger);
  fHandle = OpenLibraryFile(logger.get(), fileName);
  fFilename = fileName;
  try {
    auto find = [&](const char* Name) { return FindLibraryEntry(logger.get(), fHandle, Name); };
    auto bind = [&](const char* Name) {
      void* address = find(Name);
      if (!address) throw ELibraryEntryPointException(fFilename + "@" + Name);
      return address;
    };
    fGetDLLVersion = EntryAs<TQrdmorvikGetDLLVersionFunc>(bind("GetDLLVersion"));
    fStartLink = EntryAs<TQrdmorvikStartLinkFunc>(bind("StartLink"));
    fStopLink = EntryAs<TQrdmorvikLinkFunc>(bind("StopLink"));
    fSetLog = EntryAs<TQrdmorvikSetLogFunc>(bind("SetLog"));
    fSetCallbackLink = EntryAs<TQrdmorvikSetCallbackLinkFunc>(find("SetCallbackLink"));
    fSetCallbackCfg = EntryAs<TQrdmorvikSetCallbackCfgFunc>(find("SetCallbackCfg"));
    fSetCallbackEvent = EntryAs<TQrdmorvikSetCallbackEventFunc>(find("SetCallbackEvent"));
    fExecCfg = EntryAs<TQrdmorvikLinkFunc>(find("ExecCfg"));
    fExecCmdArm = EntryAs<TQrdmorvikExecCmdFunc>(find("ExecCmd_Arm"));
    fExecCmdDisarm = EntryAs<TQrdmorvikExecCmdFunc>(find("ExecCmd_Disarm"));
    fExecCmdGetState = EntryAs<TQrdmorvikExecCmdFunc>(find("ExecCmd_GetState"));
    fExecCmdConfirmAlarm = EntryAs<TQrdmorvikConfirmAlarmFunc>(find("ExecCmd_ConfirmAlarm"));
    Log(Format("loaded v.%s", GetVersion()));
    fSetLog(QrdmorvikLogCallback);
    if (fSetCallbackLink) fSetCallbackLink(QrdmorvikLinkCallback);
    if (fSetCallbackCfg) fSetCallbackCfg(QrdmorvikCfgCallback);
    if (fSetCallbackEvent) fSetCallbackEvent(QrdmorvikEventCallback);
  } catch (...) {
    Unload();
    throw;
  }
  return true;
}

bool TQrdmorvik::Unload() {
  if (!fHandle) return false;
  std::shared_ptr<ILogger> logger = Current(fLogger);
  if (!CloseLibraryLogged(logger.get(), fHandle)) return false;
  fHandle = nullptr;
  fGetDLLVersion = nullptr;
  fStartLink = nullptr;
  fStopLink = nullptr;
  fSetLog = nullptr;
  fSetCallbackLink = nullptr;
  fSetCallbackCfg = nullptr;
  fSetCallbackEvent = nullptr;
  fExecCfg = nullptr;
  fExecCmdArm = nullptr;
  fExecCmdDisarm = nullptr;
  fExecCmdGetState = nullptr;
  fExecCmdConfirmAlarm = nullptr;
  return true;
}

const bool QrdmorvikModuleStarted = [] {
  DeferInitialization(
      "Orvex.Lib.Qrdmorvik", [] { Instance(); }, 0);
  return true;
}();

}  // namespace

IQrdmorvik& QrdmorvikInstance() { return Instance(); }

}  // namespace qardoa
