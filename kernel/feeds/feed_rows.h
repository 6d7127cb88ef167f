// Reading the rows of the feeds' selections and handing their streams to the sender.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

struct TEventRec;
struct TEventFullInfoRecord;

inline constexpr std::size_t kEventFullRecSize = 1324;

// Column values; NULL reads as 0 or empty.
std::int32_t FeedInt(const TKrnQuery& Q, std::string_view Name);
std::int64_t FeedInt64(const TKrnQuery& Q, std::string_view Name);
std::string FeedStr(const TKrnQuery& Q, std::string_view Name);
TDateTime FeedDateTime(const TKrnQuery& Q, std::string_view Name);

// A tape record from a row of an events selection (ID, DATE_TIME, EV_CLASS, CODE, OBJ_ID,
// USER_ID, MSG_ID, CARDID, XO_ID, ADD_INFO).
TEventRec EventRecFromRow(const TKrnQuery& Q);

// The "Трэд(<name>) Функция(TDM_44.<Routine>)" head of the module's error lines.
std::string FeedPlace(const TDM_44& DM, std::string_view Routine);

// Appends the record's bytes.
void AppendRecordBytes(std::string& Stream, const TEventFullInfoRecord& Rec);

// Whole milliseconds from the last pass to now.
std::int64_t MsSince(TDateTime Last, TDateTime Now);

}  // namespace qardoa::krn
