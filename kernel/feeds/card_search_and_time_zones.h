// Card search and the time-zone fragment. The search runs a workstation's selection
// condition over the card table and answers the matching cards as one XML list (354,
// "<CustsByFilter/>"), "<FreeFilter/>" when none matches and "<ErrorFilter/>" when the
// condition fails or is refused. The fragment describes a time zone for the present moment:
// its intervals, which of them is active and what kind of day today is.
//
// The condition runs only for a link whose operator is logged in, in a read-only
// transaction, and only as one expression (search_condition.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/custcache/tz_cache.h"

namespace qardoa::krn {

class TDM_44;

inline constexpr std::uint16_t kCustsByFilterCode = 354;

// Day codes: 1 Monday … 7 Sunday, 8 holiday of the first kind, 9 of the second.
inline constexpr std::int32_t kDayHoliday1 = 8;
inline constexpr std::int32_t kDayHoliday2 = 9;
// "Пн" … "Вс", "Пр1", "Пр2"; empty for another code.
std::string_view DayCodeName(std::int32_t DayCode) noexcept;

void xFindCustsByFilter(TDM_44& DM, std::uint64_t Link, const std::string& filter, std::uint8_t aShowOffShl);

std::string xGetXMLByTZID(TDM_44& DM, std::int32_t IdTimeZone, const std::string& DefaultNodeName);
// The fragment of the zone's intervals: Now gives the time of day, TodayCode the day code
// before any interval's holiday status changes it, InForce whether the zone holds now.
std::string TimeZoneIntervalsXml(const std::string& DefaultNodeName, const TTimeIntervalList& List, TDateTime Now,
                                 std::int32_t TodayCode, bool InForce);

// Whether the time of day of the moment lies in the interval; for an interval whose end
// hour is below its start hour only the start hour (from the start minute) and the end hour
// (up to the end minute) count.
bool TimeInInterval(TDateTime Moment, std::int32_t StartHour, std::int32_t EndHour, std::int32_t StartMinute,
                    std::int32_t EndMinute);
// For an interval ending at hour 24 or later, the index of the first interval of List that
// starts at 00:00 on a day following one of the interval's days; -1 otherwise.
std::int32_t xIsEndInterval(const TTimeInterval& Interval, const TTimeIntervalList& List);

}  // namespace qardoa::krn
