// Functions on a single-byte string (bytes as they stand, no code page).
#pragma once

#include <string>
#include <string_view>

namespace qardoa::krn {

struct TAnsiStringHelper {
  // Writes Bytes as the whole file, creating its folder when missing; any failure raises
  // "Ошибка в методе toFile класса AnsiString". The old file stays whole on failure.
  static void toFile(std::string_view Bytes, const std::string& FileName);
  // The whole file; empty when it does not exist.
  static std::string fromFile(const std::string& FileName);
  static bool startsWith(std::string_view S, std::string_view Prefix) noexcept;
  // False for an empty string.
  static bool lastCharWith(std::string_view S, char C) noexcept;
  static bool isEmpty(std::string_view S) noexcept;
};

}  // namespace qardoa::krn
