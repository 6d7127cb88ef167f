// Test support: a recorder of the library's notices, and the built library loaded by dlopen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbupdate/include/qrddbupdate_abi.h"

namespace qardoa::dbup::test {

struct TNotice {
  std::int32_t EventType;
  std::int32_t Param1;
  std::int32_t Param2;
  std::string Text;
  bool operator==(const TNotice&) const = default;
};

// Every notice the recorder received, in order; cleared by ClearNotices.
std::vector<TNotice>& Notices();
void ClearNotices();
// The texts of the recorded notices of one event type.
std::vector<std::string> NoticeTexts(std::int32_t EventType);
// True when a recorded notice's text contains Needle.
bool AnyNoticeContains(const std::string& Needle);

// Callbacks: one records, one raises std::runtime_error("callback failed") on every notice.
extern "C" void RecordNotice(int32_t EventType, int32_t Param1, int32_t Param2,
                             const qrd_char16* InfoStr);
extern "C" void ThrowingNotice(int32_t EventType, int32_t Param1, int32_t Param2,
                               const qrd_char16* InfoStr);

// The built qrddbupdate.so, loaded for the life of the object.
class TLoadedLibrary {
 public:
  TLoadedLibrary();
  ~TLoadedLibrary();
  TLoadedLibrary(const TLoadedLibrary&) = delete;
  TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;

  // The export's address; null when the library lacks it.
  void* Find(const char* Name) const;
  template <class F>
  F Get(const char* Name) const {
    return reinterpret_cast<F>(Find(Name));
  }
  // Unloads and loads the library again.
  void Reload();

 private:
  void* fHandle = nullptr;
};

}  // namespace qardoa::dbup::test
