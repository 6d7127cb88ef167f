#include "framework/workers/file_accessor.h"

#include <sys/stat.h>

namespace qardoa {

namespace {

const char* OpenModeText(std::uint16_t Mode) {
  if (Mode >= fmCreate) return "w+b";
  switch (Mode & 0x3) {
    case fmOpenWrite:
    case fmOpenReadWrite:
      return "r+b";
    default:
      return "rb";
  }
}

}  // namespace

TFileStream TFileAccessor::Take(const std::string& Path, std::uint16_t Mode) {
  const std::string path = NormalizePath(Path, false);
  if (path.empty()) return nullptr;
  struct stat st {};
  if (Mode < fmCreate && ::stat(path.c_str(), &st) != 0) return nullptr;
  if (!Take(path)) return nullptr;
  try {
    TFileStream stream(std::fopen(path.c_str(), OpenModeText(Mode)));
    if (!stream) {
      Drop(path);
      return nullptr;
    }
    std::lock_guard lock(fNamesSync);
    fNames[stream.get()] = path;
    return stream;
  } catch (...) {
    Drop(path);
    return nullptr;
  }
}

void TFileAccessor::Drop(TFileStream Stream) {
  if (!Stream) return;
  try {
    std::string name;
    {
      std::lock_guard lock(fNamesSync);
      const auto it = fNames.find(Stream.get());
      if (it != fNames.end()) {
        name = std::move(it->second);
        fNames.erase(it);
      }
    }
    Stream.reset();
    if (!name.empty()) Drop(name);
  } catch (...) {
  }
}

std::string TFileAccessor::FileName(const std::FILE* Stream) {
  std::lock_guard lock(fNamesSync);
  const auto it = fNames.find(Stream);
  return it == fNames.end() ? std::string() : it->second;
}

namespace {

TFileAccessor& ModuleAccessor() {
  static TFileAccessor accessor(1000, 10);
  return accessor;
}

}  // namespace

TFileStream FileAccessor_Take(const std::string& Path, std::uint16_t Mode) {
  return ModuleAccessor().Take(Path, Mode);
}

void FileAccessor_Drop(TFileStream Stream) { ModuleAccessor().Drop(std::move(Stream)); }

}  // namespace qardoa
