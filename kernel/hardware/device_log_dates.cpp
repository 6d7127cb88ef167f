#include "kernel/hardware/device_log_dates.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {

namespace fs = std::filesystem;

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// The last eight digits in a row of the folder's own name (runs of digits taken eight at
// a time from their start), or empty.
std::string DayDigits(const std::string& Name) {
  std::string last;
  for (std::size_t at = 0; at < Name.size();) {
    std::size_t run = at;
    while (run < Name.size() && IsDigit(Name[run])) ++run;
    for (std::size_t from = at; from + 8 <= run; from += 8) last = Name.substr(from, 8);
    at = run == at ? at + 1 : run;
  }
  std::int32_t value = 0;
  return !last.empty() && TryStrToInt32(last, value) ? last : std::string();
}

}  // namespace

std::int32_t HW_GetDevLogDates(std::int32_t N, std::string& Xml) {
  Xml.clear();
  if (N <= 0) return 0;
  return KrnGuarded("krn_Hw.HW_GetDevLogDates", 0, [&] {
    const std::string file = "RAVIX/" + std::to_string(N) + ".log";
    std::vector<std::string> days;
    std::error_code ec;
    for (fs::directory_iterator it(GetKrnBasePath(), ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_directory(ec)) continue;
      const std::string day = DayDigits(it->path().filename().string());
      if (!day.empty() && fs::is_regular_file(it->path() / file, ec)) days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    std::string list;
    for (const std::string& day : days) list += "<DIR>" + day + "</DIR>";
    Xml = "<COUNT>" + std::to_string(days.size()) + "</COUNT>" + list;
    return static_cast<std::int32_t>(days.size());
  });
}

}  // namespace qardoa::krn
