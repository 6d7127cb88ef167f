#include "kernel/vehicles/user_profile_store.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TProfileStores {
  std::mutex Lock;
  std::vector<std::string> Texts;
};

TProfileStores& ProfileStores() {
  static TProfileStores stores;
  return stores;
}

}  // namespace

// pending: vehicles, maps and miscellaneous database operations
bool updateUserProfileProperties(TDM_44&, std::int32_t, std::int32_t, const std::string& Text) {
  std::lock_guard lock(ProfileStores().Lock);
  ProfileStores().Texts.push_back(Text);
  return true;
}

std::vector<std::string> TakeProfileStores() {
  std::lock_guard lock(ProfileStores().Lock);
  return std::exchange(ProfileStores().Texts, {});
}

}  // namespace qardoa::krn
