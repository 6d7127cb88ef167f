#include "dbupdate/qrddbupdate/library_state.h"

#include <atomic>
#include <memory>

#include "dbupdate/qrddbupdate/notification.h"

namespace qardoa::dbup {

namespace {

std::unique_ptr<TDM1> Instance;
std::atomic<bool> Busy{false};

// The library's load and unload. Defined after the state it sets: objects of one file end
// in reverse order of their start, so the state outlives it.
struct TLibraryLifetime {
  TLibraryLifetime() noexcept {
    try {
      Instance = std::make_unique<TDM1>();
    } catch (...) {
      // no data module: every export answers "Отсутствует доступ к объекту CommonData."
    }
  }
  ~TLibraryLifetime() {
    Instance.reset();
    Busy.store(false);
    SetDebugFlag(false);
    SetNotifyCallback(nullptr);
  }
} Lifetime;

}  // namespace

TDM1* DataModule() noexcept { return Instance.get(); }

bool TryTakeTask() noexcept { return !Busy.exchange(true); }

void ReleaseTask() noexcept { Busy.store(false); }

}  // namespace qardoa::dbup
