// The kernel's database settings as the data module connects with them.
#pragma once

#include <string>

namespace qardoa::krn {

struct TKrnDBSettings {
  std::string Path;
  std::string User;
  std::string Password;
  std::string Server;
};

// Set by the kernel start-up from its settings.
void SetKrnDBSettings(const TKrnDBSettings& Settings);

// The database path, user, password and server of the kernel settings; Flag has no effect.
void LoadDBSettingsFromConfig(std::string& Path, std::string& User, std::string& Password,
                              std::string& Server, bool Flag);

}  // namespace qardoa::krn
