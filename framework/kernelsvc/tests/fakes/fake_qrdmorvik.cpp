// A stand-in for qrdmorvik.so in the loader tests; FAKE_MINIMAL keeps only the four
// required exports. The Fake* hooks let a test play the library's side.
#include <cstdint>

using TLogCallback = void (*)(const char*);
using TLinkCallback = void (*)(std::uint32_t, std::uint8_t, std::uint8_t, const char*);
using TCfgCallback = void (*)(std::uint32_t, std::int32_t, std::int32_t, const char*);
using TEventCallback = void (*)(std::uint32_t, double, std::int32_t, std::int32_t, std::int32_t,
                                std::int32_t, const char*);

namespace {
TLogCallback gLog = nullptr;
TLinkCallback gLink = nullptr;
TCfgCallback gCfg = nullptr;
TEventCallback gEvent = nullptr;
}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT std::uint32_t GetDLLVersion() { return 0x03000007; }
EXPORT std::uint32_t StartLink(const char* AHost, std::uint16_t APort,
                               std::uint32_t ACommandTimeout) {
  return AHost && AHost[0] && ACommandTimeout == 0 ? 1000u + APort : 0u;
}
EXPORT bool StopLink(std::uint32_t ALink) { return ALink != 0; }
EXPORT void SetLog(TLogCallback AValue) { gLog = AValue; }

#ifndef FAKE_MINIMAL
EXPORT void SetCallbackLink(TLinkCallback AValue) { gLink = AValue; }
EXPORT void SetCallbackCfg(TCfgCallback AValue) { gCfg = AValue; }
EXPORT void SetCallbackEvent(TEventCallback AValue) { gEvent = AValue; }
EXPORT bool ExecCfg(std::uint32_t ALink) { return ALink == 7; }
EXPORT bool ExecCmd_Arm(std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone) {
  return ALink == 7 && ARubezh == 1 && AZone == 2;
}
EXPORT bool ExecCmd_Disarm(std::uint32_t ALink, std::int32_t, std::int32_t) { return ALink == 7; }
EXPORT bool ExecCmd_GetState(std::uint32_t ALink, std::int32_t, std::int32_t) { return ALink == 7; }
EXPORT bool ExecCmd_ConfirmAlarm(std::uint32_t ALink, std::int32_t, std::int32_t,
                                 std::int32_t ANum) {
  return ALink == 7 && ANum == 9;
}
#endif

EXPORT void FakeMorvikLog(const char* AText) {
  if (gLog) gLog(AText);
}
// How many of the three callbacks the loader handed over; each is called once.
EXPORT int FakeMorvikFire() {
  int handed = 0;
  if (gLink) {
    gLink(7, 1, 2, "up");
    ++handed;
  }
  if (gCfg) {
    gCfg(7, 3, 4, "Zone 4");
    ++handed;
  }
  if (gEvent) {
    gEvent(7, 45000.5, 3, 4, 1201, 1, "alarm");
    ++handed;
  }
  return handed;
}
