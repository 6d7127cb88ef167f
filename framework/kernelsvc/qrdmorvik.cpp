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
    if (fLibrary.IsLoaded()) Unload();
  }

  void SetLogger(std::shared_ptr<ILogger> AValue) override { fLogger.Set(std::move(AValue)); }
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
  std::uint32_t StartLink(const std::string& AHost, std::uint16_t APort) override {
    CheckLoaded();
    Log(Format("StartServer(%s, %u)", AHost, APort));
    return fLibrary->StartLink(AHost.c_str(), APort, 0);
  }
  bool StopLink(std::uint32_t ALink) override {
    CheckLoaded();
    Log(Format("StopServer(0x%x)", ALink));
    return fLibrary->StopLink(ALink);
  }
  bool ExecCfg(std::uint32_t ALink) override {
    CheckLoaded();
    Log(Format("ExecCfg(0x%x)", ALink));
    return fLibrary->ExecCfg && fLibrary->ExecCfg(ALink);
  }
  bool ExecCmd_Arm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) override {
    return ExecCmd("ExecCmd_Arm", fLibrary->ExecCmdArm, ALink, ARubezh, AZone);
  }
  bool ExecCmd_Disarm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) override {
    return ExecCmd("ExecCmd_Disarm", fLibrary->ExecCmdDisarm, ALink, ARubezh, AZone);
  }
  bool ExecCmd_GetState(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) override {
    return ExecCmd("ExecCmd_GetState", fLibrary->ExecCmdGetState, ALink, ARubezh, AZone);
  }
  bool ExecCmd_ConfirmAlarm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone,
                            std::int32_t ANum) override {
    CheckLoaded();
    Log(Format("ExecCmd_ConfirmAlarm(0x%x,%d,%d,%d)", ALink, ARubezh, AZone, ANum));
    return fLibrary->ExecCmdConfirmAlarm &&
           fLibrary->ExecCmdConfirmAlarm(ALink, ARubezh, AZone, ANum);
  }

  void Log(const std::string& Line) noexcept { fLogger.Write(Line); }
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
    if (!fLibrary.IsLoaded()) throw EQrdmorvikUninitializedException();
  }
  bool ExecCmd(const char* Name, TQrdmorvikExecCmdFunc Func, std::uint32_t ALink,
               std::int32_t ARubezh, std::int32_t AZone) {
    CheckLoaded();
    Log(Format("%s(0x%x,%d,%d)", Name, ALink, ARubezh, AZone));
    return Func && Func(ALink, ARubezh, AZone);
  }

  struct TEntries {
    TQrdmorvikGetDLLVersionFunc GetDLLVersion = nullptr;
    TQrdmorvikStartLinkFunc StartLink = nullptr;
    TQrdmorvikLinkFunc StopLink = nullptr;
    TQrdmorvikSetLogFunc SetLog = nullptr;
    TQrdmorvikSetCallbackLinkFunc SetCallbackLink = nullptr;
    TQrdmorvikSetCallbackCfgFunc SetCallbackCfg = nullptr;
    TQrdmorvikSetCallbackEventFunc SetCallbackEvent = nullptr;
    TQrdmorvikLinkFunc ExecCfg = nullptr;
    TQrdmorvikExecCmdFunc ExecCmdArm = nullptr;
    TQrdmorvikExecCmdFunc ExecCmdDisarm = nullptr;
    TQrdmorvikExecCmdFunc ExecCmdGetState = nullptr;
    TQrdmorvikConfirmAlarmFunc ExecCmdConfirmAlarm = nullptr;
  };

  TLoaderLogger fLogger;
  std::mutex fListenerLock;
  std::shared_ptr<TQrdmorvikListenerLink> fListenerLink;
  std::shared_ptr<TQrdmorvikListenerCfg> fListenerCfg;
  std::shared_ptr<TQrdmorvikListenerEvent> fListenerEvent;
  TBoundLibrary<TEntries> fLibrary{"qrdmorvik.so"};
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
  const std::string fileName = LibraryPathInFolder(APath, "qrdmorvik.so");
  std::shared_ptr<ILogger> logger = fLogger.Get();
  fLibrary.Open(logger.get(), fileName, [this](const TEntryBinder& Bind, TEntries& Entries) {
    Bind.Required(Entries.GetDLLVersion, "GetDLLVersion");
    Bind.Required(Entries.StartLink, "StartLink");
    Bind.Required(Entries.StopLink, "StopLink");
    Bind.Required(Entries.SetLog, "SetLog");
    Bind.Optional(Entries.SetCallbackLink, "SetCallbackLink");
    Bind.Optional(Entries.SetCallbackCfg, "SetCallbackCfg");
    Bind.Optional(Entries.SetCallbackEvent, "SetCallbackEvent");
    Bind.Optional(Entries.ExecCfg, "ExecCfg");
    Bind.Optional(Entries.ExecCmdArm, "ExecCmd_Arm");
    Bind.Optional(Entries.ExecCmdDisarm, "ExecCmd_Disarm");
    Bind.Optional(Entries.ExecCmdGetState, "ExecCmd_GetState");
    Bind.Optional(Entries.ExecCmdConfirmAlarm, "ExecCmd_ConfirmAlarm");
    Log(Format("loaded v.%s", GetVersion()));
    Entries.SetLog(QrdmorvikLogCallback);
    if (Entries.SetCallbackLink) Entries.SetCallbackLink(QrdmorvikLinkCallback);
    if (Entries.SetCallbackCfg) Entries.SetCallbackCfg(QrdmorvikCfgCallback);
    if (Entries.SetCallbackEvent) Entries.SetCallbackEvent(QrdmorvikEventCallback);
  });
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
