// The special-alarm and subscriber-terminal messages (codes 172 to 178 and 189). The
// handlers are in message_handlers.h; the SMS summary texts are here.
#pragma once

#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/device_records.h"

namespace qardoa::krn {

// The zones of a special-alarm SMS by state, each a compacted number list ("2,4-6,9").
struct TSpecZoneLists {
  std::string Armed;
  std::string Disarmed;
  std::string Alarm;
};
TSpecZoneLists SpecZoneLists(const TSpecData& Data);

// Body cut into texts of at most 64 characters after Head: no zone number is cut while a ","
// or ";" lies within reach, every text but the last ends with "...", every text but the
// first carries Mark after Head.
std::vector<std::string> SplitSmsBody(const std::string& Head, const std::string& Body, const std::string& Mark);

// The event texts of the SMS zone summary, in the shortest layout that fits.
std::vector<std::string> SpecSmsSummaryTexts(const TSpecData& Data, const TSpecZoneLists& Lists);

// The event texts of the special alarm raised by the SMS's alarm zones.
std::vector<std::string> SpecSmsAlarmTexts(TDateTime Time, const std::string& Alarm);

}  // namespace qardoa::krn
