// Shared by the fuzz targets: a private scratch folder for the files a decoder reads and
// writes, the station's Russian setting, and the failure report for a broken invariant.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace qardoa::fuzz {

// Created on first use and removed when the process ends normally; a crash leaves it for
// inspection. The working folder stays where libFuzzer writes its reproducers.
inline const std::string& ScratchFolder() {
  struct TScratch {
    std::string Path;
    TScratch() {
      Path = std::filesystem::temp_directory_path().string() + "/qrd-fuzz-XXXXXX";
      if (::mkdtemp(Path.data()) == nullptr) std::abort();
    }
    ~TScratch() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  };
  static const TScratch scratch;
  return scratch.Path;
}

// Every target calls this from LLVMFuzzerInitialize.
inline void Prepare() {
  ::setenv("LANG", "ru_RU.UTF-8", 1);
  ScratchFolder();
}

inline void WriteFile(const std::string& Path, const std::uint8_t* Data, std::size_t Size) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  if (!out) std::abort();
}

// A decoder broke a promise of its interface: report and stop, so libFuzzer keeps the input.
[[noreturn]] inline void Broken(std::string_view What) {
  std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(What.size()), What.data());
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool Holds, std::string_view What) {
  if (!Holds) Broken(What);
}

}  // namespace qardoa::fuzz
