#include "kernel/feeds/card_search_and_time_zones.h"

#include <array>
#include <cmath>
#include <exception>
#include <span>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/time_intervals.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/feeds/search_condition.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/vehicles/time_zone_operations.h"

namespace qardoa::krn {

namespace {

constexpr std::array<std::string_view, 9> kDayNames = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс", "Пр1", "Пр2"};

const std::string kCustsByFilterHead =
    "<?xml version = \"1.0\" encoding=\"Windows-1251\" standalone = \"yes\"?><CustsByFilter>";

// 1 Monday … 7 Sunday.
std::int32_t WeekdayCode(TDateTime Moment) {
  const int dow = DecodeDateTime(Moment).DayOfWeek;  // 1 Sunday … 7 Saturday
  return dow == 1 ? 7 : dow - 1;
}

std::string NodeText(const std::string& Node, std::string_view Value) {
  return "<" + Node + ">" + std::string(Value) + "</" + Node + ">";
}

// The interval's days, each name followed by a blank, the second holiday without one.
std::string IntervalDays(const TTimeInterval& I) {
  const bool days[] = {I.i_IsMonday, I.i_IsTuesday, I.i_IsWednesday, I.i_IsThursday,
                       I.i_IsFriday, I.i_IsSaturday, I.i_IsSunday,   I.i_IsHoliday1};
  std::string text;
  for (std::size_t i = 0; i < std::size(days); ++i) {
    if (days[i]) text.append(kDayNames[i]).append(" ");
  }
  if (I.i_IsHoliday2) text.append(kDayNames[8]);
  return TrimBlanks(text).empty() ? std::string() : text;
}

// Whether J starts on a day that follows one of I's days.
bool FollowsADay(const TTimeInterval& I, const TTimeInterval& J) {
  return (I.i_IsMonday && J.i_IsTuesday) || (I.i_IsTuesday && J.i_IsWednesday) ||
         (I.i_IsWednesday && J.i_IsThursday) || (I.i_IsThursday && J.i_IsFriday) ||
         (I.i_IsFriday && J.i_IsSaturday) || (I.i_IsSaturday && J.i_IsSunday) || (I.i_IsSunday && J.i_IsMonday);
}

std::string CardName(std::string Name) {
  for (char& c : Name) {
    if (c == '<') c = '{';
    if (c == '>') c = '}';
  }
  return Name;
}

void SendFilterXml(std::uint64_t Link, const std::string& Xml) {
  FeedEnvironment()->Sender.SendXmlDataToClientByLink(Link, Xml);
}

}  // namespace

std::string_view DayCodeName(std::int32_t DayCode) noexcept {
  if (DayCode < 1 || DayCode > static_cast<std::int32_t>(kDayNames.size())) return {};
  return kDayNames[static_cast<std::size_t>(DayCode - 1)];
}

void xFindCustsByFilter(TDM_44& DM, std::uint64_t Link, const std::string& filter, std::uint8_t aShowOffShl) {
  if (TrimBlanks(filter).empty()) return;
  if (DM.US_Op_id <= 0 || !IsSingleCondition(filter)) {
    KrnLogError(FeedPlace(DM, "xFindCustsByFilter"),
                Format("Условие поиска карточек отклонено (оператор %d): %s", DM.US_Op_id, filter.c_str()));
    SendFilterXml(Link, "<ErrorFilter/>");
    return;
  }
  if (!DM.StartTransaction(DM.xROQuery2)) return;
  try {
    TKrnQuery& q = DM.xROQuery2;
    DM.Exec_Query(q,
                  "select ID_CUST, CUSTNUM, ZONENUM, CUSTNAME, (select first 1 ADDRESS_STR from "
                  "ADDRESSBYOWNER(ANOTHERCUST.ID_CUST, 1, 5)) as ADDRESS_STR from ANOTHERCUST where (" +
                      filter + ") order by CUSTNUM",
                  true, false);
    std::string xml = kCustsByFilterHead;
    std::int32_t count = 0;
    for (; !q.Eof(); q.Next()) {
      xml += "<CustByFilter>";
      if (count == 0) xml += "<ShowOffShl>" + std::to_string(aShowOffShl) + "</ShowOffShl>";
      xml += "<id_cust>" + std::to_string(FeedInt(q, "ID_CUST")) + "</id_cust>";
      xml += "<custnum>" + Cust_GetNumStr(FeedInt(q, "CUSTNUM"), FeedInt(q, "ZONENUM"), 0, '.', 2) + "</custnum>";
      xml += "<custname>" + CardName(FeedStr(q, "CUSTNAME")) + "</custname>";
      xml += "<custadr>" + FeedStr(q, "ADDRESS_STR") + "</custadr>";
      xml += "</CustByFilter>";
      ++count;
    }
    xml += "</CustsByFilter>";
    const auto env = FeedEnvironment();
    if (count == 0) {
      SendFilterXml(Link, "<FreeFilter/>");
    } else if (env->Sender.Exists()) {
      std::string bytes;
      TryStrToCodepage(xml, bytes, false);
      env->Sender.PushMSData({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, kCustsByFilterCode,
                             Link, "<CustsByFilter/>");
    }
  } catch (const std::exception& E) {
    SendFilterXml(Link, "<ErrorFilter/>");
    KrnLogError(DM.ThreadPlace("xFindCustsByFilter(" + filter + ")"), E.what());
  }
  DM.CommitTransaction(DM.xROQuery2);
}

std::string TimeZoneIntervalsXml(const std::string& DefaultNodeName, const TTimeIntervalList& List, TDateTime Now,
                                 std::int32_t TodayCode, bool InForce) {
  std::string xml = "<" + DefaultNodeName + ">";
  for (const TTimeInterval& i : List) {
    const bool green = InForce && TimeInInterval(Now, i.i_StartHour, i.i_EndHour, i.i_StartMinute, i.i_EndMinute);
    xml += "<TimeZone><Color>";
    xml += green ? "clGreen" : "clBlack";
    xml += "</Color><Time>" +
           Format("%.2d:%.2d-%.2d:%.2d", i.i_StartHour, i.i_StartMinute, i.i_EndHour, i.i_EndMinute) + "</Time>";
    xml += "<Day>" + IntervalDays(i) + "</Day>";
    if (i.i_StatusHoliday == 1) TodayCode = kDayHoliday1;
    if (i.i_StatusHoliday == 2) TodayCode = kDayHoliday2;
    xml += "<DayNow>" + std::string(DayCodeName(TodayCode)) + "</DayNow></TimeZone>";
  }
  return xml + "</" + DefaultNodeName + ">";
}

std::string xGetXMLByTZID(TDM_44& DM, std::int32_t IdTimeZone, const std::string& DefaultNodeName) {
  const std::string free = NodeText(DefaultNodeName, "free");
  try {
    const TDateTime now = FeedEnvironment()->Now();
    std::int32_t today = WeekdayCode(now);
    if (TkrnTzCache* tz = krnTzCache.load(); tz != nullptr) {
      std::int16_t type = 0;
      if (tz->GetHolidayByDT(std::trunc(now), type)) today = type != 0 ? kDayHoliday2 : kDayHoliday1;
    }
    if (IdTimeZone <= 0) return free;
    if (IdTimeZone == NeverTimeId.load()) return NodeText(DefaultNodeName, "false");
    if (IdTimeZone == AlwaysTimeId.load()) return NodeText(DefaultNodeName, "true");
    TTimeIntervalList list;
    if (!xGetTimeIntervalList(DM, now, IdTimeZone, list) || list.empty()) return free;
    const bool inForce = xInTimeZone(DM, IdTimeZone, 0, now);
    return TimeZoneIntervalsXml(DefaultNodeName, list, now, today, inForce);
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xGetXMLByTZID"), E.what());
  }
  return free;
}

bool TimeInInterval(TDateTime Moment, std::int32_t StartHour, std::int32_t EndHour, std::int32_t StartMinute,
                    std::int32_t EndMinute) {
  try {
    const TDateTimeParts p = DecodeDateTime(Moment);
    const std::int32_t h = p.Hour;
    const std::int32_t m = p.Minute;
    if (StartHour == EndHour) return h == StartHour && m >= StartMinute && m <= EndMinute;
    return (h > StartHour && h < EndHour) || (h == StartHour && m >= StartMinute) || (h == EndHour && m <= EndMinute);
  } catch (const std::exception& E) {
    KrnLogError("TimeInInterval)", E.what());
  }
  return false;
}

std::int32_t xIsEndInterval(const TTimeInterval& Interval, const TTimeIntervalList& List) {
  if (Interval.i_EndHour < 24) return -1;
  for (std::size_t j = 0; j < List.size(); ++j) {
    const TTimeInterval& next = List[j];
    if (next.i_StartHour == 0 && next.i_StartMinute == 0 && FollowsADay(Interval, next))
      return static_cast<std::int32_t>(j);
  }
  return -1;
}

}  // namespace qardoa::krn
