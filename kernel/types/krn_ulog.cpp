#include "kernel/types/krn_ulog.h"

#include "framework/base/date_time.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/equipment_busy.h"

namespace qardoa::krn::ULog {

std::string TWriteModeHelper::toString(TWriteMode Mode) {
  return Mode == wmErr ? "err" : "log";
}

void TLog::saveToFile(std::string_view Name, std::string_view Text, TWriteMode Mode,
                      bool WithTime) noexcept {
  try {
    if (!KrnLogXoAndKeys.load() || KrnEquipmentBusy()) return;
    const TDateTime now = Now();
    const std::string file = GetDatedLogFileName(Name, TWriteModeHelper::toString(Mode), now);
    if (file.empty()) return;
    std::string line;
    if (WithTime) line = TimeToLogStr(now) + ":: ";
    line.append(Text).append("\n");
    AppendTextToFileGuarded(file, line);
  } catch (...) {  // logging never raises
  }
}

}  // namespace qardoa::krn::ULog
