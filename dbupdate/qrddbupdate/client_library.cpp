#include "dbupdate/qrddbupdate/client_library.h"

#include "framework/base/file_names.h"

namespace qardoa::dbup {

std::string FindClientLibraryFolder(const std::string& Folder) {
  if (Folder.empty() || !DirectoryExists(Folder)) return {};
  if (FileExists(Folder + kClientLibraryName)) return Folder;
  if (Folder.find("/bin/") == std::string::npos) return {};
  std::string LibFolder = Folder;
  LibFolder.replace(LibFolder.find("bin"), 3, "lib");
  if (FileExists(LibFolder + kClientLibraryName)) return LibFolder;
  return {};
}

}  // namespace qardoa::dbup
