// Notices to the alarm-export service about operative alarms.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/custcache/cust_record.h"
#include "kernel/types/card_state_records.h"

namespace qardoa::krn {

void Olvash_AlarmCreate(const TAlarmRec& AR, const TKrnCustRec* Card);
void Olvash_AlarmGz(const TAlarmRec& AR, const TKrnCustRec* Card);
void Olvash_AlarmClose(const TAlarmRec& AR, const TKrnCustRec* Card);

// pending: Outside-system links
// The notices made, kept until the export link exists.
struct TAlarmExportNotice {
  char Kind;  // 'C'reate, 'G'z, 'X' close
  std::uint32_t AlarmId;
  std::int32_t Pot;
};
std::vector<TAlarmExportNotice> TakeAlarmExportNotices();

}  // namespace qardoa::krn
