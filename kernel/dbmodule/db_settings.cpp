#include "kernel/dbmodule/db_settings.h"

#include <mutex>

#include "kernel/dbops/housekeeping_checks.h"

namespace qardoa::krn {

namespace {

std::mutex KrnDBSettingsLock;
TKrnDBSettings StoredDBSettings{"", "SYSDBA", "", "localhost"};

}  // namespace

void SetKrnDBSettings(const TKrnDBSettings& Settings) {
  std::lock_guard lock(KrnDBSettingsLock);
  StoredDBSettings = Settings;
}

TKrnDBSettings KrnDBSettings() {
  std::lock_guard lock(KrnDBSettingsLock);
  return StoredDBSettings;
}

void LoadDBSettingsFromConfig(std::string& Path, std::string& User, std::string& Password,
                              std::string& Server, bool Flag) {
  LoadDBSettingsAndParams(Path, User, Password, Server, Flag);
}

}  // namespace qardoa::krn
