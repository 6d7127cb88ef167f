// A stand-in for qrdegts.so in the loader tests; FAKE_NO_SETCALLBACK1 leaves the
// optional export out. The Fake* hooks let a test play the library's side.
#include <cstdint>

using TCallback0 = void (*)(std::uint64_t, const std::uint8_t*, std::uint32_t);
using TCallback1 = bool (*)(std::uint64_t, const std::uint8_t*, std::uint32_t, const char*);
using TLogCallback = void (*)(const char*);

namespace {
TCallback0 gCallback0 = nullptr;
TCallback1 gCallback1 = nullptr;
TLogCallback gLog = nullptr;
}  // namespace

extern "C" {
__attribute__((visibility("default"))) std::uint32_t GetDLLVersion() { return 0x01020304; }
__attribute__((visibility("default"))) void SetCallback(TCallback0 AValue) { gCallback0 = AValue; }
#ifndef FAKE_NO_SETCALLBACK1
__attribute__((visibility("default"))) void SetCallback1(TCallback1 AValue) { gCallback1 = AValue; }
#endif
__attribute__((visibility("default"))) void SetLog(TLogCallback AValue) { gLog = AValue; }
__attribute__((visibility("default"))) std::uint64_t StartServer(std::uint16_t APort) {
  return 0x100000000ull + APort;
}
__attribute__((visibility("default"))) bool StopServer(std::uint64_t AId) {
  return AId > 0x100000000ull;
}

__attribute__((visibility("default"))) void FakeEgtsLog(const char* AText) {
  if (gLog) gLog(AText);
}
__attribute__((visibility("default"))) int FakeEgtsDeliver(std::uint64_t AServerId,
                                                           const std::uint8_t* AData,
                                                           std::uint32_t ALength) {
  if (gCallback1) return gCallback1(AServerId, AData, ALength, "info") ? 1 : 0;
  if (gCallback0) {
    gCallback0(AServerId, AData, ALength);
    return 2;
  }
  return -1;
}
}
