// A stand-in for qrdaux.so in the loader tests. It records what the loader handed over
// and builds a "journal" of the reserved prefix followed by the source bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef FAKE_VERSION
#define FAKE_VERSION 0x01000001
#endif

namespace {
bool gHeaderWasNull = false;
std::uint32_t gHeaderLen = 0;
std::string gHeader;
std::int64_t gDt = 0;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t GetDLLVersion() { return FAKE_VERSION; }

__attribute__((visibility("default"))) std::int32_t ElogPrepare(
    std::int64_t ADt, const void* AHdrPtr, std::uint32_t AHdrLen, const void* ASrcPtr,
    std::uint32_t ASrcLen, void** ADstPtr, std::uint32_t* ADstLen, std::uint32_t ADstOffset) {
  gDt = ADt;
  gHeaderWasNull = AHdrPtr == nullptr;
  gHeaderLen = AHdrLen;
  gHeader.assign(static_cast<const char*>(AHdrPtr ? AHdrPtr : ""), AHdrPtr ? AHdrLen : 0);
  if (ASrcLen == 0) return 1;
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(ADstOffset + ASrcLen));
  std::memset(buffer, 0, ADstOffset);
  std::memcpy(buffer + ADstOffset, ASrcPtr, ASrcLen);
  *ADstPtr = buffer;
  *ADstLen = ADstOffset + ASrcLen;
  return 0;
}

__attribute__((visibility("default"))) bool ElogValidate(const void* ASrcPtr,
                                                         std::uint32_t ASrcLen) {
  return ASrcPtr && ASrcLen > 0 && static_cast<const char*>(ASrcPtr)[0] == 'J';
}

#ifndef FAKE_NO_FREEPTR
__attribute__((visibility("default"))) void FreePtr(void* APtr) { std::free(APtr); }
#endif

// Test hooks.
__attribute__((visibility("default"))) bool FakeHeaderWasNull() { return gHeaderWasNull; }
__attribute__((visibility("default"))) std::uint32_t FakeHeaderLen() { return gHeaderLen; }
__attribute__((visibility("default"))) const char* FakeHeader() { return gHeader.c_str(); }
__attribute__((visibility("default"))) std::int64_t FakeDt() { return gDt; }
}
