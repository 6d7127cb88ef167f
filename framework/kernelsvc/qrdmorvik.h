// The loader of qrdmorvik.so, the client of the Morvik alarm system: links, their
// configuration, events and commands.
//
// Exports (C calling convention); texts are zero-terminated UTF-8, date-times the
// framework's days since 1899-12-30. The library calls the callbacks on its own threads;
// the loader forwards them to the kernel's listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/log/logger.h"

namespace qardoa {

class EQrdmorvikUninitializedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EQrdmorvikUninitializedException)
  EQrdmorvikUninitializedException() : Exception("DLL not initialized") {}
};

// The state of a link as the library reports it: 1 disconnected, 2 connected.
struct HLinkState {
  // "disconnected", "connected", otherwise "linkstate#" and the number.
  static std::string ToString(std::uint8_t Value);
};

extern "C" {
using TQrdmorvikLogCallback = void (*)(const char* AText);
using TQrdmorvikLinkCallback = void (*)(std::uint32_t ALink, std::uint8_t AOldState,
                                        std::uint8_t ANewState, const char* AData);
using TQrdmorvikCfgCallback = void (*)(std::uint32_t ALink, std::int32_t ARubezh,
                                       std::int32_t AZone, const char* ATitle);
using TQrdmorvikEventCallback = void (*)(std::uint32_t ALink, double ADateTime,
                                         std::int32_t ARubezh, std::int32_t AZone,
                                         std::int32_t ACode, std::int32_t AStatus,
                                         const char* AData);

using TQrdmorvikGetDLLVersionFunc = std::uint32_t (*)();
using TQrdmorvikStartLinkFunc = std::uint32_t (*)(const char* AHost, std::uint16_t APort,
                                                  std::uint32_t ACommandTimeout);
using TQrdmorvikLinkFunc = bool (*)(std::uint32_t ALink);
using TQrdmorvikSetLogFunc = void (*)(TQrdmorvikLogCallback AValue);
using TQrdmorvikSetCallbackLinkFunc = void (*)(TQrdmorvikLinkCallback AValue);
using TQrdmorvikSetCallbackCfgFunc = void (*)(TQrdmorvikCfgCallback AValue);
using TQrdmorvikSetCallbackEventFunc = void (*)(TQrdmorvikEventCallback AValue);
using TQrdmorvikExecCmdFunc = bool (*)(std::uint32_t ALink, std::int32_t ARubezh,
                                       std::int32_t AZone);
using TQrdmorvikConfirmAlarmFunc = bool (*)(std::uint32_t ALink, std::int32_t ARubezh,
                                            std::int32_t AZone, std::int32_t ANum);
}

// The kernel's handlers of the library's callbacks; called on the library's threads.
using TQrdmorvikListenerLink = std::function<void(
    std::uint32_t ALink, std::uint8_t AOldState, std::uint8_t ANewState, const std::string& AData)>;
using TQrdmorvikListenerCfg = std::function<void(std::uint32_t ALink, std::int32_t ARubezh,
                                                 std::int32_t AZone, const std::string& ATitle)>;
using TQrdmorvikListenerEvent = std::function<void(
    std::uint32_t ALink, TDateTime ADateTime, std::int32_t ARubezh, std::int32_t AZone,
    std::int32_t ACode, std::int32_t AStatus, const std::string& AData)>;

class IQrdmorvik {
 public:
  virtual ~IQrdmorvik() = default;
  virtual void SetLogger(std::shared_ptr<ILogger> AValue) = 0;
  virtual void SetListenerLink(TQrdmorvikListenerLink AValue) = 0;
  virtual void SetListenerCfg(TQrdmorvikListenerCfg AValue) = 0;
  virtual void SetListenerEvent(TQrdmorvikListenerEvent AValue) = 0;
  virtual bool IsLoaded() const = 0;
  // APath is the library file, or a folder ending with "/" that holds "qrdmorvik.so".
  virtual bool Load(const std::string& APath) = 0;
  virtual bool Unload() = 0;
  virtual std::string GetFilename() const = 0;
  // The operations below raise EQrdmorvikUninitializedException when not loaded; those
  // whose export is optional answer false when the library lacks it.
  virtual std::string GetVersion() const = 0;
  virtual std::uint32_t StartLink(const std::string& AHost, std::uint16_t APort) = 0;
  virtual bool StopLink(std::uint32_t ALink) = 0;
  virtual bool ExecCfg(std::uint32_t ALink) = 0;
  virtual bool ExecCmd_Arm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) = 0;
  virtual bool ExecCmd_Disarm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) = 0;
  virtual bool ExecCmd_GetState(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) = 0;
  virtual bool ExecCmd_ConfirmAlarm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone,
                                    std::int32_t ANum) = 0;
};

// The process-wide loader, created on first use.
IQrdmorvik& QrdmorvikInstance();

}  // namespace qardoa
