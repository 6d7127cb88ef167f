#include "framework/kernelsvc/qardoa_entity.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "framework/base/format.h"

namespace qardoa {

namespace {

struct TCodeText {
  std::int32_t Code;
  const char* Text;
};

constexpr TCodeText ObjTexts[] = {
    {-1, "System"},
    {1, "Object"},
    {2, "Label"},
    {3, "Cust"},
    {4, "Xo"},
    {5, "Key"},
    {6, "ZoneXoKey"},
    {7, "AnotherCustXO"},
    {8, "TZ"},
    {9, "Address"},
    {10, "Link"},
    {11, "Range"},
    {12, "Phone"},
    {13, "Dog"},
    {14, "Param"},
    {15, "Profile"},
    {16, "CarXo"},
    {17, "Block"},
    {18, "AccessZone"},
    {19, "AccessLevel"},
    {20, "SQL"},
    {21, "SCG"},
    {22, "Script"},
    {23, "Holiday"},
    {24, "ObjProg"},
    {26, "Initialize"},
    {27, "FullLoad"},
    {28, "GetStatus"},
    {29, "WorkParam"},
    {30, "WorkParamAll"},
    {31, "ContrGetVer"},
    {32, "LoadTableNapr"},
    {33, "ClearTableNapr"},
    {34, "LoadDBScript"},
    {35, "ReqController"},
    {36, "ReadController"},
    {37, "LoadBS"},
    {38, "ClearBS"},
    {39, "ReqBS"},
    {40, "ReadBS"},
    {41, "SetRetrList"},
    {42, "SetRetrList"},
    {43, "SetTypesSPIConf"},
    {44, "GetTypesSPIConf"},
    {45, "SetOnOffTypesSPIConf"},
    {46, "GetOnOffTypesSPIConf"},
    {47, "AccessZoneDelHistPass"},
    {48, "TimerTask"},
};

constexpr TCodeText ActTexts[] = {
    {1, "ReInitHW"}, {2, "Link"},       {3, "MassLink"}, {4, "Add"},      {5, "MassAdd"},
    {6, "Del"},      {7, "MassDel"},    {8, "Upd"},      {9, "MassUpd"},  {10, "TypeChange"},
    {11, "Cancel"},  {12, "SelectSQL"}, {13, "ExecSQL"}, {15, "RunTask"}, {16, "GetBlockId"},
};

template <std::size_t N>
std::string CodeText(const TCodeText (&Table)[N], std::int32_t Code) {
  const auto found = std::find_if(std::begin(Table), std::end(Table),
                                  [Code](const TCodeText& Row) { return Row.Code == Code; });
  if (found == std::end(Table)) return Format("Unknown#%d", Code);
  return found->Text;
}

struct TCodeRange {
  std::int32_t First;
  std::int32_t Last;
};

constexpr TCodeRange HolidayCodes[] = {{135, 135}};
constexpr TCodeRange ObjectCodes[] = {{136, 139}, {147, 147}, {200, 203}, {209, 209},
                                      {220, 222}, {240, 240}, {243, 243}, {252, 252},
                                      {296, 297}, {350, 351}, {361, 361}};
constexpr TCodeRange LabelCodes[] = {{204, 208}, {245, 245}, {260, 263}, {269, 287},
                                     {289, 289}, {360, 360}, {400, 401}};

template <std::size_t N>
bool InRanges(const TCodeRange (&Ranges)[N], std::int32_t Code) {
  return std::any_of(std::begin(Ranges), std::end(Ranges),
                     [Code](const TCodeRange& R) { return Code >= R.First && Code <= R.Last; });
}

struct TWeekDay {
  std::int32_t DbMask;
  std::int32_t ServerMask;
  const char* ClientValue;
};

constexpr TWeekDay WeekDays[] = {
    {32, 32, "Понедельник"}, {16, 16, "Вторник"},    {8, 8, "Среда"},
    {4, 4, "Четверг"},       {2, 2, "Пятница"},      {1, 1, "Суббота"},
    {64, 64, "Воскресенье"}, {0, 128, "Праздник 1"}, {0, 256, "Праздник 2"},
};

const TWeekDay* WeekDay(std::int32_t Day) {
  if (Day < 1 || Day > static_cast<std::int32_t>(std::size(WeekDays))) return nullptr;
  return &WeekDays[Day - 1];
}

}  // namespace

std::string QardoObjToStr(std::int32_t Kind) { return CodeText(ObjTexts, Kind); }
std::string QardoActToStr(std::int32_t Action) { return CodeText(ActTexts, Action); }

std::string HDictSortField::ToString(TDictSortField Value) {
  switch (Value) {
    case dsfLabelAsc:
      return "LABEL asc";
    case dsfLabelDesc:
      return "LABEL desc";
    case dsfNcnAsc:
      return "NCN asc";
    case dsfNcnDesc:
      return "NCN desc";
    case dsfNone:
      break;
  }
  return {};
}

bool HOtherFieldsCust::GetNext(std::int8_t& Value) {
  if (Value < MinValue) {
    Value = MinValue;
    return true;
  }
  if (Value >= MaxValue) return false;
  ++Value;
  return true;
}

std::vector<std::int8_t> HOtherFieldsCust::AllNumber() {
  std::vector<std::int8_t> numbers;
  for (std::int8_t value = InitValue; GetNext(value);) numbers.push_back(value);
  return numbers;
}

std::string HOtherFieldsCust::ClientName(std::int8_t Value) {
  if (Value < MinValue || Value > MaxValue) return {};
  return Format("other%d", Value - 10);
}

std::int32_t HTzWeekDays::DbMask(std::int32_t Day) {
  const TWeekDay* day = WeekDay(Day);
  return day ? day->DbMask : 0;
}

std::int32_t HTzWeekDays::ServerMask(std::int32_t Day) {
  const TWeekDay* day = WeekDay(Day);
  return day ? day->ServerMask : 0;
}

std::string HTzWeekDays::ClientValue(std::int32_t Day) {
  const TWeekDay* day = WeekDay(Day);
  return day ? day->ClientValue : "";
}

std::string DictTableByCode(std::int32_t RequestCode) {
  if (InRanges(HolidayCodes, RequestCode)) return "HOLIDAYS";
  if (InRanges(ObjectCodes, RequestCode)) return "OBJECTS";
  if (InRanges(LabelCodes, RequestCode)) return "LABELS";
  throw EDictNotFoundException(std::to_string(RequestCode));
}

std::string IntPairToStr(std::int32_t A, std::int32_t B) {
  if (A < 0) return {};
  if (B < 0) return std::to_string(A);
  return std::to_string(A) + "." + std::to_string(B);
}

}  // namespace qardoa
