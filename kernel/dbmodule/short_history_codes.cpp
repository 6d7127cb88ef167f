#include "kernel/dbmodule/short_history_codes.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TShortHistoryTable {
  std::shared_mutex Lock;
  std::vector<TKrnCodeValue> Codes;
};

TShortHistoryTable& ShortHistoryTable() {
  static TShortHistoryTable table;
  return table;
}

}  // namespace

std::vector<TKrnCodeValue> ShortHistoryCodes() {
  std::shared_lock lock(ShortHistoryTable().Lock);
  return ShortHistoryTable().Codes;
}

void SetShortHistoryCodes(std::vector<TKrnCodeValue> Codes) {
  std::sort(Codes.begin(), Codes.end(),
            [](const TKrnCodeValue& a, const TKrnCodeValue& b) { return a.Code < b.Code; });
  std::unique_lock lock(ShortHistoryTable().Lock);
  ShortHistoryTable().Codes = std::move(Codes);
}

}  // namespace qardoa::krn
