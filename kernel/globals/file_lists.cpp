#include "kernel/globals/file_lists.h"

#include <dirent.h>
#include <fnmatch.h>

#include <cerrno>
#include <memory>

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/small_helpers.h"

namespace qardoa::krn {

void GetFileList(std::string_view Folder, std::string_view Mask, std::vector<std::string>& List) {
  List.clear();
  try {
    std::string folder(TrimBlanks(Folder));
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    const std::string pattern =
        (Mask.find('.') != std::string_view::npos ? "*" : "*.") + std::string(Mask);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()),
                                                 &closedir);
    if (!dir) {
      if (errno != ENOENT && errno != ENOTDIR)
        KrnLogError("ii_aux.GetFileList", folder + ": " + ErrNoToStr(errno));
      return;
    }
    while (const dirent* entry = readdir(dir.get())) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0) List.emplace_back(name);
    }
  } catch (const std::exception& E) {
    KrnLogError("ii_aux.GetFileList", E.what());
  }
}

bool AddWalkedEntry(std::vector<std::string>& List, std::string_view Folder, std::string_view Name) {
  List.push_back(std::string(Folder) + "/" + std::string(Name));
  return true;
}

}  // namespace qardoa::krn
