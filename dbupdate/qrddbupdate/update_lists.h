// The two lists an update run compares: the updates the library carries and the updates a
// database has recorded in VERSION_INFO, each ordered by version first and id second, and
// the comparisons of versions and updates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbupdate/qrddbupdate/update_info.h"

namespace qardoa::dbup {

// The version of updates without a "[version:" tag, of recorded updates whose version is
// unknown, and the bound below which missing updates are not applied automatically.
inline constexpr TVersion BaseUpdateVersion{3, 7, 0};

// Comparison modes: 0 a < b, 1 a > b, 2 a = b, 3 a <= b, 4 a >= b; any other mode false.
bool CompareVersion(const TVersion& A, const TVersion& B, std::int32_t Mode);
// Versions first, ids second.
bool CompareUpdateInfo(const TUpdateInfo& A, const TUpdateInfo& B, std::int32_t Mode);
// Up to three strictly decimal parts of a dotted text ("3.8" is 3.8.0); a part that is no
// number ends the reading with an exception line, the parts read so far kept.
TVersion strToVersion(std::string_view Text) noexcept;

// Update statuses.
inline constexpr std::int32_t kStatusNotToApply = 0;
inline constexpr std::int32_t kStatusToApply = 1;
inline constexpr std::int32_t kStatusMissing = 2;

struct TUpdateRow {
  std::int32_t UpdateIdentificator = 0;
  std::string UpdateVersionStr;
  std::int32_t UpdateVersionMajor = 0;
  std::int32_t UpdateVersionMinor = 0;
  std::int32_t UpdateVersionRelease = 0;
  std::string UpdateSQL;  // the carried list only
  std::int32_t UpdateStatus = kStatusNotToApply;

  TVersion Version() const { return {UpdateVersionMajor, UpdateVersionMinor, UpdateVersionRelease}; }
  TUpdateInfo Info() const { return {UpdateIdentificator, Version()}; }
};

// An in-memory list of updates with an index (version, then id) and a record filter whose
// mode is the Tag.
class TUpdateMemTable {
 public:
  void Append(TUpdateRow Row);
  // Orders the rows by the index; rows appended later go to their place too.
  void SetIndex();
  // The rows that pass the filter while it is on (all while it is off), in list order.
  std::vector<TUpdateRow*> Rows();
  std::vector<const TUpdateRow*> Rows() const;
  // The row of an id, whatever the filter; null when there is none.
  const TUpdateRow* FindId(std::int32_t Id) const;
  std::size_t RecordCount() const { return Rows().size(); }

  std::int32_t Tag = -1;
  bool Filtered = false;
  std::function<bool(const TUpdateRow&, std::int32_t Tag)> OnFilterRecord;

 private:
  void Sort();
  std::vector<TUpdateRow> fRows;
  bool fIndexed = false;
};

}  // namespace qardoa::dbup
