// Files and folders for the framework's tests: a private temporary folder removed with
// its content, and a whole file read as bytes.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "framework/base/root_services.h"

namespace qardoa::test {

class TempFolder {
 public:
  explicit TempFolder(std::string_view Prefix = "qrd-test") {
    std::string pattern = "/tmp/" + std::string(Prefix) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) fPath = pattern;
  }
  ~TempFolder() {
    if (!fPath.empty()) DeleteTree(fPath, true);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

inline std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace qardoa::test
