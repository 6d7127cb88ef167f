// A stand-in for qrdxlsx.so in the loader tests; FAKE_VERSION sets its version number.
#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) std::uint32_t GetDLLVersion() { return FAKE_VERSION; }
__attribute__((visibility("default"))) const char* GetBuildInfo() { return "fake qrdxlsx"; }
__attribute__((visibility("default"))) void ExportFailuresMode1() {}
}
