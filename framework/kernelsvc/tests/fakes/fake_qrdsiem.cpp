// A stand-in for qrdsiem.so in the loader tests.
#include <cstdint>

namespace {
const std::int32_t kEvents[] = {1001, 1002, 3401};
}

extern "C" {
__attribute__((visibility("default"))) std::uint32_t GetDLLVersion() { return 0x02030405; }
__attribute__((visibility("default"))) const char* GetBuildInfo() { return "build 42"; }
__attribute__((visibility("default"))) const char* GetProtocolVersion() { return "siem/1"; }
__attribute__((visibility("default"))) bool IsSiemEvent(std::int32_t Evcode) {
  for (std::int32_t code : kEvents)
    if (code == Evcode) return true;
  return false;
}
__attribute__((visibility("default"))) const std::int32_t* GetSiemEvents(std::uint32_t* ACount) {
  *ACount = 3;
  return kEvents;
}
}
