// The sealed journal: a UTF-8 text of lines separated by LF, holding a fixed title, the
// caller's header lines, the receive time, the record count, the HASH line and the device's
// records newest first, and ending with an empty line. The HASH line carries the SHA-1 of
// all lines joined with CR LF, taken while the seal text stands in the HASH line.
//
//   ЖУРНАЛ РАБОТЫ ПРИБОРА
//   <empty>
//   <header lines>
//   <empty>
//   ПОЛУЧЕН: dd.MM.yyyy HH:mm:ss
//   КОЛИЧЕСТВО ЗАПИСЕЙ: <R>
//   ПОРЯДОК СОРТИРОВКИ: САМОЕ НОВОЕ СОБЫТИЕ СВЕРХУ
//   HASH: <40 lowercase hex digits>
//   <empty>
//   <records>
//   <empty>
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/qrdaux/date_time.h"
#include "helpers/qrdaux/elog_reader.h"

namespace qardoa::helpers {

inline constexpr std::string_view DATE_PATTERN = "dd.MM.yyyy HH:mm:ss";
inline constexpr std::string_view COUNT_PLACEHOLDER = "{count}";
inline constexpr std::string_view LINE_SEPARATOR = "\n";
inline constexpr std::string_view HASH_SEPARATOR = "\r\n";

// The journal's lines while it is built, with the places of the two lines filled last.
class ContentBuilder {
 public:
  std::vector<std::string> lines;
  std::int32_t countLineIndex = 0;
  std::int32_t hashLineIndex = 0;
  std::int32_t recordCount = 0;

  void add(std::string Line) { lines.push_back(std::move(Line)); }
  std::int32_t size() const { return static_cast<std::int32_t>(lines.size()); }
  // Every OldText in the line at Index becomes NewText, left to right, without overlaps.
  void updLine(std::int32_t Index, std::string_view OldText, std::string_view NewText);
};

class ElogFile {
 public:
  ElogFile(DateTime Time, std::vector<std::u16string> Header)
      : fTime(Time), fHeader(std::move(Header)) {}

  const DateTime& time() const { return fTime; }
  const std::vector<std::u16string>& header() const { return fHeader; }

  // The journal over the lines Reader yields; uses up the reader. Raises only what the
  // reader raises (a record id above 7FFFFFFF).
  std::string build(ElogReader& Reader) const;

  // True when Bytes are a journal whose HASH line matches its lines.
  static bool validate(std::string_view Bytes);
  // 40 lowercase hex digits of the SHA-1 of Lines joined with CR LF.
  static std::string calcHash(const std::vector<std::string>& Lines);

 private:
  DateTime fTime;
  std::vector<std::u16string> fHeader;
};

}  // namespace qardoa::helpers
