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

// The settings as the kernel start set them.
TKrnDBSettings KrnDBSettings();

// The name the framework services use for LoadDBSettingsAndParams; it forwards there.
void LoadDBSettingsFromConfig(std::string& Path, std::string& User, std::string& Password,
                              std::string& Server, bool Flag);

}  // namespace qardoa::krn
