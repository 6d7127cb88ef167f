#include "kernel/dbmodule/db_settings.h"

#include <mutex>

namespace qardoa::krn {

namespace {

std::mutex KrnDBSettingsLock;
TKrnDBSettings KrnDBSettings{"", "SYSDBA", "", "localhost"};

}  // namespace

void SetKrnDBSettings(const TKrnDBSettings& Settings) {
  std::lock_guard lock(KrnDBSettingsLock);
  KrnDBSettings = Settings;
}

// pending: Database operations: alarms, reactions and customers
void LoadDBSettingsFromConfig(std::string& Path, std::string& User, std::string& Password,
                              std::string& Server, bool) {
  std::lock_guard lock(KrnDBSettingsLock);
  Path = KrnDBSettings.Path;
  User = KrnDBSettings.User;
  Password = KrnDBSettings.Password;
  Server = KrnDBSettings.Server;
}

}  // namespace qardoa::krn
