#include "kernel/feeds/card_search_and_time_zones.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/text/conversions.h"
#include "kernel/feeds/search_condition.h"
#include "kernel/feeds/tests/card_caches_fixture.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::int32_t kZone = 50;
constexpr std::int16_t kMon = 0x20, kTue = 0x10, kSun = 0x40, kFri = 0x02, kSat = 0x01;

// A moment of December 2026; the 14th is a Monday.
TDateTime Dec(int Day, int Hour, int Minute) { return EncodeDateTime(2026, 12, Day, Hour, Minute, 0, 0); }

void Interval(std::int32_t Num, int StartHour, int StartMinute, int EndHour, int EndMinute, std::int16_t Days,
              std::int16_t Holiday1 = 0, std::int16_t Holiday2 = 0) {
  TKrnTzRec r;
  r.ID_TZ = kZone;
  r.NUM = Num;
  r.STHOUR = static_cast<std::int16_t>(StartHour);
  r.STMINUTE = static_cast<std::int16_t>(StartMinute);
  r.ENDHOUR = static_cast<std::int16_t>(EndHour);
  r.ENDMINUTE = static_cast<std::int16_t>(EndMinute);
  r.WEEKDAYS = Days;
  r.HOLIDAY1 = Holiday1;
  r.HOLIDAY2 = Holiday2;
  ASSERT_TRUE(krnTzCache.load()->AddTZInterval(r));
}

std::vector<std::string> Elements(const std::string& Xml, const std::string& Name) {
  std::vector<std::string> out;
  const std::string open = "<" + Name + ">", close = "</" + Name + ">";
  for (std::size_t at = Xml.find(open); at != std::string::npos; at = Xml.find(open, at + 1)) {
    const std::size_t end = Xml.find(close, at);
    out.push_back(Xml.substr(at + open.size(), end - at - open.size()));
  }
  return out;
}

class TimeZoneFragment : public CardCachesTest {
 protected:
  // A module without a database: the fragment must not need one.
  TDM_44 offline{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "tzthr"};
};

TEST_F(TimeZoneFragment, SpecialZonesAnswerWithoutIntervals) {
  fNow = Dec(14, 10, 0);
  struct TCase {
    std::int32_t Id;
    const char* Expected;
  };
  const TCase cases[] = {{0, "<N>free</N>"},     {-3, "<N>free</N>"}, {kNeverZone, "<N>false</N>"},
                         {kAlwaysZone, "<N>true</N>"}, {77, "<N>free</N>"}};
  for (const TCase& c : cases) EXPECT_EQ(xGetXMLByTZID(offline, c.Id, "N"), c.Expected) << c.Id;
  EXPECT_THAT(TakePendingCalls(), IsEmpty());
}

TEST_F(TimeZoneFragment, IntervalsListTheirDaysTimesAndToday) {
  fNow = Dec(14, 10, 0);
  Interval(1, 9, 15, 9, 45, kMon | kTue, 1, 1);
  Interval(2, 22, 0, 6, 0, kMon);
  Interval(3, 0, 0, 0, 0, 0);
  SetPendingAnswer("xInTimeZone", 1);
  EXPECT_EQ(xGetXMLByTZID(offline, kZone, "TZLIST_RT"),
            "<TZLIST_RT>"
            "<TimeZone><Color>clBlack</Color><Time>09:15-09:45</Time><Day>Пн Вт Пр1 Пр2</Day><DayNow>Пн</DayNow>"
            "</TimeZone>"
            "<TimeZone><Color>clBlack</Color><Time>22:00-06:00</Time><Day>Пн </Day><DayNow>Пн</DayNow></TimeZone>"
            "<TimeZone><Color>clBlack</Color><Time>00:00-00:00</Time><Day></Day><DayNow>Пн</DayNow></TimeZone>"
            "</TZLIST_RT>");
}

TEST_F(TimeZoneFragment, AnIntervalIsGreenOnlyWhileTheZoneHoldsAndTheTimeIsInside) {
  Interval(1, 9, 15, 9, 45, kMon);
  Interval(2, 22, 0, 6, 0, kMon);
  struct TCase {
    int Hour, Minute;
    bool InForce;
    const char* First;
    const char* Second;
  };
  const TCase cases[] = {
      {9, 15, true, "clGreen", "clBlack"},  {9, 45, true, "clGreen", "clBlack"},
      {9, 46, true, "clBlack", "clBlack"},  {22, 30, true, "clBlack", "clGreen"},
      {6, 0, true, "clBlack", "clGreen"},   {23, 10, true, "clBlack", "clBlack"},
      {9, 30, false, "clBlack", "clBlack"},
  };
  for (const TCase& c : cases) {
    fNow = Dec(14, c.Hour, c.Minute);
    SetPendingAnswer("xInTimeZone", c.InForce ? 1 : 0);
    const std::vector<std::string> colors = Elements(xGetXMLByTZID(offline, kZone, "N"), "Color");
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0], c.First) << c.Hour << ":" << c.Minute;
    EXPECT_EQ(colors[1], c.Second) << c.Hour << ":" << c.Minute;
  }
}

TEST_F(TimeZoneFragment, TodayIsAHolidayOfTheKindTheTableSays) {
  Interval(1, 8, 0, 9, 0, kMon);
  Interval(2, 10, 0, 11, 0, kTue);
  fNow = Dec(15, 10, 0);  // a Tuesday
  EXPECT_THAT(Elements(xGetXMLByTZID(offline, kZone, "N"), "DayNow"), ::testing::ElementsAre("Вт", "Вт"));
  krnTzCache.load()->UpdateHoliday(1, Dec(15, 0, 0), 1);
  EXPECT_THAT(Elements(xGetXMLByTZID(offline, kZone, "N"), "DayNow"), ::testing::ElementsAre("Пр2", "Пр2"));
  krnTzCache.load()->UpdateHoliday(1, Dec(15, 0, 0), 0);
  EXPECT_THAT(Elements(xGetXMLByTZID(offline, kZone, "N"), "DayNow"), ::testing::ElementsAre("Пр1", "Пр1"));
}

// An interval's holiday status changes today's code for it and every interval after it.
TEST(TimeZoneIntervals, AHolidayStatusHoldsForTheFollowingIntervals) {
  TTimeInterval plain{}, first{};
  first.i_StatusHoliday = 1;
  const std::string xml = TimeZoneIntervalsXml("N", {plain, first, plain}, Dec(14, 10, 0), kDayHoliday2, false);
  EXPECT_THAT(Elements(xml, "DayNow"), ::testing::ElementsAre("Пр2", "Пр1", "Пр1"));
}

TEST(TimeZoneIntervals, TimeInIntervalCountsBothEndMinutes) {
  struct TCase {
    int Hour, Minute, StartHour, StartMinute, EndHour, EndMinute;
    bool Inside;
  };
  const TCase cases[] = {
      {8, 0, 8, 0, 8, 30, true},    {8, 30, 8, 0, 8, 30, true},   {8, 31, 8, 0, 8, 30, false},
      {7, 59, 8, 0, 8, 30, false},  {9, 30, 8, 15, 10, 10, true}, {8, 14, 8, 15, 10, 10, false},
      {10, 10, 8, 15, 10, 10, true}, {10, 11, 8, 15, 10, 10, false},
      // Across midnight only the start hour and the end hour count.
      {22, 59, 22, 0, 6, 0, true},  {23, 0, 22, 0, 6, 0, false},  {3, 0, 22, 0, 6, 0, false},
      {6, 0, 22, 0, 6, 0, true},    {6, 1, 22, 0, 6, 0, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TimeInInterval(Dec(14, c.Hour, c.Minute), c.StartHour, c.EndHour, c.StartMinute, c.EndMinute), c.Inside)
        << c.Hour << ":" << c.Minute << " in " << c.StartHour << ":" << c.StartMinute << "-" << c.EndHour << ":"
        << c.EndMinute;
  }
}

TTimeInterval Span(int StartHour, int EndHour, std::int16_t Days) {
  TTimeInterval t{};
  t.i_StartHour = StartHour;
  t.i_EndHour = EndHour;
  t.i_IsMonday = (Days & kMon) != 0;
  t.i_IsTuesday = (Days & kTue) != 0;
  t.i_IsFriday = (Days & kFri) != 0;
  t.i_IsSaturday = (Days & kSat) != 0;
  t.i_IsSunday = (Days & kSun) != 0;
  return t;
}

TEST(TimeZoneIntervals, TheContinuationStartsAtMidnightOfAFollowingDay) {
  const TTimeIntervalList list = {Span(0, 8, kSun), Span(8, 9, kMon), Span(0, 8, kMon), Span(0, 8, kSat),
                                  Span(0, 7, kMon)};
  EXPECT_EQ(xIsEndInterval(Span(21, 24, kSun), list), 2);
  EXPECT_EQ(xIsEndInterval(Span(20, 24, kFri), list), 3);
  EXPECT_EQ(xIsEndInterval(Span(20, 24, kSat), list), 0);
  EXPECT_EQ(xIsEndInterval(Span(21, 23, kSun), list), -1);
  EXPECT_EQ(xIsEndInterval(Span(21, 24, kTue), list), -1);
}

class CardSearch : public CardCachesTest {
 protected:
  void SetUp() override {
    CardCachesTest::SetUp();
    ExecSql("insert into LABELS (ID, LABEL, NCNTYPE, NCN) values (501, 'Тверь', 240, 1)");
    ExecSql("insert into LABELS (ID, LABEL, NCNTYPE, NCN) values (502, 'Лесная', 241, 1)");
    DbCard(1, 45, 3, "A<B>");
    DbCard(2, 46, -1, "Склад");
    DbCard(3, 12, 0, "Касса");
    ExecSql("insert into ADDRESSES (ID_ADDRESS, ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, ID_STREET, HOUSE_NUM, ID_SETTL) "
            "values (1, 1, 1, 5, 502, '7', 501)");
  }
  void DbCard(std::int32_t Id, std::int32_t Num, std::int32_t Zone, const std::string& Name) {
    ExecSql("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM, CUSTNAME) values (" + std::to_string(Id) + ", " +
            std::to_string(Num) + ", " + std::to_string(Zone) + ", '" + Name + "')");
  }
  std::string Address() {
    return dm->xGetStringValueTemplateFunc("select ADDRESS_STR from ADDRESSBYOWNER(1, 1, 5)", "t", "t");
  }
  std::vector<TPushed> Search(const std::string& Filter, std::uint8_t ShowOffShl = 0) {
    xFindCustsByFilter(*dm, 5, Filter, ShowOffShl);
    return fSender.Take();
  }
  static std::string OnlyXml(const std::vector<TPushed>& Pushed) {
    EXPECT_EQ(Pushed.size(), 1u);
    if (Pushed.empty()) return {};
    EXPECT_TRUE(Pushed[0].Xml);
    EXPECT_EQ(Pushed[0].Link, 5u);
    return Pushed[0].EndXML;
  }
};

TEST_F(CardSearch, MatchingCardsGoOutAsOneListUnder354) {
  const std::vector<TPushed> pushed = Search("custnum in (45, 46)", 1);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_FALSE(pushed[0].Xml);
  EXPECT_EQ(pushed[0].Code, kCustsByFilterCode);
  EXPECT_EQ(pushed[0].Link, 5u);
  EXPECT_EQ(pushed[0].EndXML, "<CustsByFilter/>");
  EXPECT_EQ(CodepageToStr(pushed[0].Bytes, false),
            "<?xml version = \"1.0\" encoding=\"Windows-1251\" standalone = \"yes\"?><CustsByFilter>"
            "<CustByFilter><ShowOffShl>1</ShowOffShl><id_cust>1</id_cust><custnum>45.03</custnum>"
            "<custname>A{B}</custname><custadr>" + Address() + "</custadr></CustByFilter>"
            "<CustByFilter><id_cust>2</id_cust><custnum>46</custnum><custname>Склад</custname>"
            "<custadr></custadr></CustByFilter></CustsByFilter>");
  EXPECT_THAT(Address(), HasSubstr("Лесная"));
}

TEST_F(CardSearch, BlankFilterAnswersNothingAndNoMatchAnswersFreeFilter) {
  EXPECT_THAT(Search(""), IsEmpty());
  EXPECT_THAT(Search("  \t "), IsEmpty());
  EXPECT_EQ(OnlyXml(Search("custnum = 999")), "<FreeFilter/>");
  // A quoted ";" or comment marker is text, not a second statement.
  EXPECT_EQ(OnlyXml(Search("custname = ';--/*'")), "<FreeFilter/>");
}

TEST_F(CardSearch, FailingConditionAnswersErrorFilterAndLogsIt) {
  EXPECT_EQ(OnlyXml(Search("NOSUCHCOLUMN = 1")), "<ErrorFilter/>");
  EXPECT_THAT(ErrLogText(), HasSubstr("Трэд(cardthr) Функция(TDM_44.xFindCustsByFilter(NOSUCHCOLUMN = 1))"));
  // The transaction was committed: the next search runs.
  EXPECT_FALSE(dm->xROQuery2.Active());
  EXPECT_EQ(OnlyXml(Search("custnum = 999")), "<FreeFilter/>");
}

TEST_F(CardSearch, ConditionsThatAreNotOneExpressionOrComeWithoutALoginAreRefused) {
  struct TCase {
    std::int32_t Operator;
    const char* Filter;
  };
  const TCase cases[] = {
      {0, "custnum = 45"},
      {-1, "custnum = 45"},
      {7, "1=1; delete from ANOTHERCUST"},
      {7, "1=1 -- all"},
      {7, "1=1 /* all */"},
      {7, "1=1) union select 1, 2, 3, 'x', 'y' from RDB$DATABASE where (1=1"},
      {7, "custname = 'open"},
      {7, "(custnum = 45"},
  };
  for (const TCase& c : cases) {
    dm->US_Op_id = c.Operator;
    EXPECT_EQ(OnlyXml(Search(c.Filter)), "<ErrorFilter/>") << c.Filter;
    EXPECT_THAT(ErrLogText(), HasSubstr("Условие поиска карточек отклонено (оператор " + std::to_string(c.Operator) +
                                        "): " + c.Filter));
  }
  EXPECT_EQ(Count("select count(*) from ANOTHERCUST"), 3);
}

TEST(CardSearchCondition, OneExpressionMayHoldQuotedMarkersAndBalancedBrackets) {
  EXPECT_TRUE(IsSingleCondition("(custnum = 1) or (custname like '%;--%' and zonenum in (1, 2))"));
  EXPECT_TRUE(IsSingleCondition("custname = 'O''Neil; ok'"));
  EXPECT_TRUE(IsSingleCondition("\"CUSTNAME\" = 'a'"));
  EXPECT_FALSE(IsSingleCondition("custname = 'O''Neil"));
  EXPECT_FALSE(IsSingleCondition("a = 1)"));
  EXPECT_FALSE(IsSingleCondition("a = 1 /"  "* x"));
}

TEST_F(CardSearch, WithoutTheSenderNothingIsQueued) {
  fSender.Exists = false;
  EXPECT_THAT(Search("custnum = 45"), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn::testing
