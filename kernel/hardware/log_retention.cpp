#include "kernel/hardware/log_retention.h"

#include <system_error>

#include "framework/base/format.h"
#include "framework/kernelsvc/system_utils.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/hardware/hw_tester.h"

namespace qardoa::krn {

namespace {

constexpr std::int64_t kMegabyte = 1048576;
constexpr double kDaysPerMonth = 30.4375;

bool DayOfName(const std::string& Name, std::int32_t& Day) {
  if (Name.size() != 8) return false;
  for (const char c : Name)
    if (c < '0' || c > '9') return false;
  const std::int32_t value = std::stoi(Name);
  TDateTime date = 0;
  if (!TryEncodeDate(value / 10000, value / 100 % 100, value % 100, date)) return false;
  Day = value;
  return true;
}

TDateTime DateOfDay(std::int32_t Day) { return EncodeDate(Day / 10000, Day / 100 % 100, Day % 100); }

std::int32_t MonthsSince(std::int32_t Day, TDateTime Today) {
  return static_cast<std::int32_t>((Today - DateOfDay(Day)) / kDaysPerMonth);
}

std::string DayText(std::int32_t Day) {
  return Format("%.02d.%.02d.%.04d", Day % 100, Day / 100 % 100, Day / 10000);
}

}  // namespace

std::vector<TDailyLogDir> ListDailyLogDirs(const std::string& Folder) {
  std::vector<TDailyLogDir> days;
  std::error_code error;
  std::filesystem::directory_iterator it(Folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code statusError;
    // The entry's own kind: a link to a folder is no daily folder.
    if (it->symlink_status(statusError).type() != std::filesystem::file_type::directory) continue;
    TDailyLogDir dir;
    if (!DayOfName(it->path().filename().string(), dir.Day)) continue;
    dir.Path = it->path();
    auto at = days.begin();
    while (at != days.end() && at->Day <= dir.Day) ++at;
    days.insert(at, std::move(dir));
  }
  return days;
}

std::vector<std::int32_t> GetDailyLogDirs(const std::string& Folder) {
  std::vector<std::int32_t> out;
  for (const TDailyLogDir& d : ListDailyLogDirs(Folder)) out.push_back(d.Day);
  return out;
}

void CheckLogRetention(const std::string& Folder, std::int32_t LimitSize, std::int32_t LimitAge, TDateTime Now) {
  KrnLogInfo(Format("Выполняется проверка логов.\n    Максимальный размер каталога (МБ) - %d, время хранения(мес) - "
                    "%d\n    Путь к логам - \"%s\"",
                    LimitSize, LimitAge, Folder));
  std::int64_t total = GetDirSize(Folder);
  std::int64_t mb = total / kMegabyte;
  KrnLogInfo(Format("    Общий размер логов (МБ) - %d(%d байтов)", mb, total));
  const std::vector<TDailyLogDir> days = ListDailyLogDirs(Folder);
  if (days.empty()) {
    KrnLogInfo("    Не найдены суточные логи...");
    return;
  }
  const TDateTime today = DateOf(Now);
  KrnLogInfo(Format("    Всего суточных каталогов - %d, старейшие логи - %s", static_cast<std::int32_t>(days.size()),
                    DayText(days.front().Day)));
  const bool tooBig = LimitSize < mb;
  const bool tooOld = MonthsSince(days.front().Day, today) > LimitAge;
  if (!tooBig && !tooOld) {
    KrnLogInfo("    Завершение проверки. Превышения размера или срока хранения не обнаружено.");
    return;
  }
  KrnLogInfo(std::string("    ") + (tooBig ? "Общий размер логов превышает максимальный." : "") +
             (tooOld ? "Найдены устаревшие логи." : "") + "Выполняем очистку логов...");
  const std::int32_t todayDay = std::stoi(FormatDT("yyyymmdd", Now));
  std::int32_t deleted = 0;
  for (const TDailyLogDir& day : days) {
    if (day.Day == todayDay) break;
    if (mb < LimitSize && MonthsSince(day.Day, today) <= LimitAge) break;
    const std::string path = day.Path.string();
    KrnLogInfo(Format("    Удаляем логи за %s (%d байт)", DayText(day.Day), GetDirSize(path)));
    try {
      // The very entry listed: remove_all removes links inside as links and never
      // follows them out of the folder.
      std::filesystem::remove_all(day.Path);
      std::error_code error;
      if (std::filesystem::is_directory(std::filesystem::symlink_status(day.Path, error)) &&
          std::filesystem::is_empty(day.Path, error))
        std::filesystem::remove(day.Path);
    } catch (const std::exception& E) {
      KrnLogInfo(Format("    Ошибка удаления каталога \"%s\" (%s)", path, E.what()));
    }
    total = GetDirSize(Folder);
    mb = total / kMegabyte;
    ++deleted;
  }
  KrnLogInfo(Format("    Завершение проверки. Удалено суточных каталогов - %d. Общий размер логов (МБ) - %d", deleted, mb));
}

void THWTesterSlots::LogRetention() {
  const TDateTime now = KrnNow();
  const std::string folder = fSettings.LogPath.empty() ? GetKrnBasePath() : fSettings.LogPath;
  CheckLogRetention(folder, fSettings.LogLimitSize, fSettings.LogLimitAge, now);
  fDTStartCheckLogSize = DateOf(now) + 1 + 2.5 / 24.0;
}

}  // namespace qardoa::krn
