#include "dbupdate/qrddbupdate/tests/library_test_support.h"

#include <dlfcn.h>

#include <stdexcept>

#include "framework/database/qrddbupdate.h"
#include "framework/testing/test_paths.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::dbup::test {

std::vector<TNotice>& Notices() {
  static std::vector<TNotice> List;
  return List;
}

void ClearNotices() { Notices().clear(); }

std::vector<std::string> NoticeTexts(std::int32_t EventType) {
  std::vector<std::string> Texts;
  for (const TNotice& N : Notices())
    if (N.EventType == EventType) Texts.push_back(N.Text);
  return Texts;
}

bool AnyNoticeContains(const std::string& Needle) {
  for (const TNotice& N : Notices())
    if (N.Text.find(Needle) != std::string::npos) return true;
  return false;
}

extern "C" void RecordNotice(int32_t EventType, int32_t Param1, int32_t Param2,
                             const qrd_char16* InfoStr) {
  Notices().push_back({EventType, Param1, Param2, Utf16ToUtf8(InfoStr)});
}

extern "C" void ThrowingNotice(int32_t, int32_t, int32_t, const qrd_char16*) {
  throw std::runtime_error("callback failed");
}

TLoadedLibrary::TLoadedLibrary() { Reload(); }

TLoadedLibrary::~TLoadedLibrary() {
  if (fHandle) ::dlclose(fHandle);
}

void* TLoadedLibrary::Find(const char* Name) const { return ::dlsym(fHandle, Name); }

void TLoadedLibrary::Reload() {
  if (fHandle) {
    ::dlclose(fHandle);
    fHandle = nullptr;
  }
  fHandle = ::dlopen(qardoa::test::BuildPath(QARDOA_QRDDBUPDATE_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!fHandle) throw std::runtime_error(::dlerror());
}

}  // namespace qardoa::dbup::test
