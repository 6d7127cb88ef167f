#include "kernel/types/ansi_string.h"

#include "framework/base/exceptions.h"
#include "framework/base/file_names.h"
#include "framework/system/atomic_file.h"
#include "framework/system/system_utils.h"

namespace qardoa::krn {

void TAnsiStringHelper::toFile(std::string_view Bytes, const std::string& FileName) {
  try {
    const std::string folder = FolderOf(FileName);
    if (!folder.empty() && !DirectoryExists(folder)) ForceDirectoriesOrRaise(folder);
    WriteFileAtomically(FileName, Bytes, 0644);
  } catch (const std::exception&) {
    throw Exception("Ошибка в методе toFile класса AnsiString");
  }
}

std::string TAnsiStringHelper::fromFile(const std::string& FileName) {
  std::string bytes;
  if (!ReadWholeFile(FileName, bytes)) return {};
  return bytes;
}

bool TAnsiStringHelper::startsWith(std::string_view S, std::string_view Prefix) noexcept {
  return S.starts_with(Prefix);
}

bool TAnsiStringHelper::lastCharWith(std::string_view S, char C) noexcept {
  return !S.empty() && S.back() == C;
}

bool TAnsiStringHelper::isEmpty(std::string_view S) noexcept { return S.empty(); }

}  // namespace qardoa::krn
