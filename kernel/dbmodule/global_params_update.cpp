// The update of one global parameter after a client reported its change: the row is read
// again, the value stored, the change written as an event, its side effects applied and
// the client-side parameters sent to the workstations.
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <variant>

#include "kernel/dbmodule/global_params_update.h"

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/webclient/wardex_api2.h"

namespace qardoa::krn {

namespace {

// How a parameter is read again at run time.
enum class TUpdateKind : std::uint8_t { Int, Flag, Text, Date, TimeOfDay };

struct TUpdateRule {
  std::int32_t Id;
  TUpdateKind Kind;
};

// Keys re-read at run time; keys not listed here are not read again.
constexpr TUpdateRule kUpdateRules[] = {
    {1, TUpdateKind::Flag},    {2, TUpdateKind::Flag},    {4, TUpdateKind::Flag},    {5, TUpdateKind::Flag},
    {7, TUpdateKind::Flag},    {23, TUpdateKind::Flag},   {26, TUpdateKind::Flag},   {27, TUpdateKind::Int},
    {28, TUpdateKind::Int},    {29, TUpdateKind::Int},    {30, TUpdateKind::Int},    {31, TUpdateKind::Int},
    {32, TUpdateKind::Int},    {33, TUpdateKind::Int},    {36, TUpdateKind::Flag},   {37, TUpdateKind::Flag},
    {39, TUpdateKind::Int},    {53, TUpdateKind::Flag},   {57, TUpdateKind::Int},    {69, TUpdateKind::Flag},
    {70, TUpdateKind::Flag},   {72, TUpdateKind::Flag},   {84, TUpdateKind::Flag},   {85, TUpdateKind::Flag},
    {86, TUpdateKind::Flag},   {87, TUpdateKind::Flag},   {90, TUpdateKind::Flag},   {91, TUpdateKind::Int},
    {92, TUpdateKind::Flag},   {93, TUpdateKind::Int},    {94, TUpdateKind::Int},    {95, TUpdateKind::Int},
    {96, TUpdateKind::Text},   {97, TUpdateKind::Int},    {98, TUpdateKind::Int},    {100, TUpdateKind::Flag},
    {101, TUpdateKind::Flag},  {102, TUpdateKind::Flag},  {103, TUpdateKind::Text},  {104, TUpdateKind::Int},
    {105, TUpdateKind::Flag},  {106, TUpdateKind::Int},   {107, TUpdateKind::Int},   {108, TUpdateKind::Int},
    {109, TUpdateKind::Flag},  {110, TUpdateKind::Flag},  {111, TUpdateKind::Flag},  {113, TUpdateKind::Flag},
    {114, TUpdateKind::Flag},  {115, TUpdateKind::Flag},  {116, TUpdateKind::Flag},  {118, TUpdateKind::Flag},
    {120, TUpdateKind::Flag},  {121, TUpdateKind::Flag},  {140, TUpdateKind::Flag},  {141, TUpdateKind::Flag},
    {142, TUpdateKind::Int},   {143, TUpdateKind::Int},   {145, TUpdateKind::Flag},  {200, TUpdateKind::Int},
    {201, TUpdateKind::Int},   {202, TUpdateKind::Int},   {203, TUpdateKind::Int},   {204, TUpdateKind::Int},
    {205, TUpdateKind::Int},   {206, TUpdateKind::Int},   {207, TUpdateKind::Int},   {240, TUpdateKind::Int},
    {241, TUpdateKind::Int},   {242, TUpdateKind::Int},   {243, TUpdateKind::Int},   {244, TUpdateKind::Flag},
    {245, TUpdateKind::Flag},  {246, TUpdateKind::Int},   {247, TUpdateKind::Flag},  {300, TUpdateKind::Flag},
    {301, TUpdateKind::Date},  {302, TUpdateKind::Int},   {303, TUpdateKind::Flag},  {304, TUpdateKind::Date},
    {305, TUpdateKind::Int},   {500, TUpdateKind::Text},  {501, TUpdateKind::Text},  {502, TUpdateKind::Text},
    {503, TUpdateKind::Text},  {504, TUpdateKind::Text},  {505, TUpdateKind::Text},  {506, TUpdateKind::Text},
    {507, TUpdateKind::Text},  {508, TUpdateKind::Text},  {511, TUpdateKind::Int},   {512, TUpdateKind::Int},
    {513, TUpdateKind::Int},   {514, TUpdateKind::Flag},  {515, TUpdateKind::Int},   {516, TUpdateKind::Int},
    {517, TUpdateKind::Int},   {518, TUpdateKind::Int},   {519, TUpdateKind::Int},   {520, TUpdateKind::Flag},
    {521, TUpdateKind::Flag},  {522, TUpdateKind::Flag},  {524, TUpdateKind::Int},   {525, TUpdateKind::Flag},
    {526, TUpdateKind::Flag},  {566, TUpdateKind::Int},   {567, TUpdateKind::Int},   {575, TUpdateKind::Flag},
    {579, TUpdateKind::Flag},  {581, TUpdateKind::TimeOfDay}, {583, TUpdateKind::Flag}, {586, TUpdateKind::Flag},
    {589, TUpdateKind::Int},   {590, TUpdateKind::Int},   {592, TUpdateKind::Text},  {593, TUpdateKind::Text},
    {594, TUpdateKind::Text},  {595, TUpdateKind::Int},   {598, TUpdateKind::Flag},  {599, TUpdateKind::Flag},
    {639, TUpdateKind::Flag},
};
static_assert(std::size(kUpdateRules) == 121);

const TUpdateRule* UpdateRuleOf(std::int32_t Id) {
  for (const TUpdateRule& rule : kUpdateRules)
    if (rule.Id == Id) return &rule;
  return nullptr;
}

// The value of a key: the parameter table's, or one of the values that have no row there.
TParamValueRef ParamValueOf(std::int32_t Id) {
  switch (Id) {
    case 26: return &parDamage2Alarm;
    case 586: return &parEnableReact112;
    case 589: return &maxCntBadAuth;
    case 590: return &timeBanForBadAuth;
    case 103: return &parDogProlongationDate;
    default: break;
  }
  for (const TGlobalParamDef& def : GlobalParamTable())
    if (def.Id == Id && def.Value.index() != 4) return def.Value;
  return nullptr;
}

struct TParamChangeText {
  std::string Old, New;
};

// Stores Value into the variable and answers the old and new value as event text.
template <class T>
TParamChangeText SwapParam(std::atomic<T>& Variable, T Value, std::string (*Shown)(T)) {
  const T old = Variable.exchange(Value);
  return {Shown(old), Shown(Value)};
}

std::string ParamFlagText(bool Value) { return Value ? "True" : "False"; }
std::string ParamIntText(std::int32_t Value) { return std::to_string(Value); }
std::string ParamDateText(TDateTime Value) { return DateTimeToLogStr(Value); }
std::string ParamTimeText(TDateTime Value) { return TimeToLogStr(Value); }

void SetParamLineFailBit(bool On) {
  std::int32_t flags = AlarmGlassFlags.load();
  const std::int32_t bit = On ? kAlarmGlassLineFailBit : 0;
  while (!AlarmGlassFlags.compare_exchange_weak(flags, (flags & ~kAlarmGlassLineFailBit) | bit)) {
  }
}

std::string ParamElement(const char* Name, const std::string& Value) {
  return std::string("<") + Name + ">" + Value + "</" + Name + ">";
}
std::string ParamElement(const char* Name, std::int32_t Value) { return ParamElement(Name, std::to_string(Value)); }
std::string ParamElement(const char* Name, bool Value) { return ParamElement(Name, std::string(Value ? "1" : "0")); }

}  // namespace

std::string ParamsBroadcastText() {
  std::string xml = "<PARAMS>" + ParamElement("parDefElectrJob", parDefaultElectricanJob.load()) +
                    ParamElement("parDefElectrDep", parDefaultElectricanDep.load());
  const std::pair<const char*, const std::atomic<std::int32_t>*> blanks[] = {
      {"parBlankForFndPersByNone", &parBlankForFndPersByNone},
      {"parBlankForFndPersByAz", &parBlankForFndPersByAz},
      {"parBlankForFndPersByDep", &parBlankForFndPersByDep},
      {"parBlankForFndPersByJob", &parBlankForFndPersByJob},
      {"parBlankForFndPersByAzAndDep", &parBlankForFndPersByAzAndDep},
      {"parBlankForFndPersByAzAndJob", &parBlankForFndPersByAzAndJob},
      {"parBlankForFndPersByDepAndAz", &parBlankForFndPersByDepAndAz},
      {"parBlankForFndPersByJobAndAz", &parBlankForFndPersByJobAndAz},
  };
  for (const auto& [name, value] : blanks) xml += ParamElement(name, value->load());
  xml += ParamElement("parTSCheckTime", parTSCheckTime.load()) +
         ParamElement("parHWFailWarningBannerDelay", parHWFailWarningBannerDelay.load()) +
         ParamElement("parEnableHWFailWarningBanner", parEnableHWFailWarningBanner.load()) +
         ParamElement("parPutPatrolMarksIntoGlass", parPutPatrolMarksIntoGlass.load());
  const bool singlePass = parSinglePassDay.load();
  xml += ParamElement("parSinglePassDay", singlePass);
  if (singlePass) xml += ParamElement("OneDayPassChangeTime", TimeToLogStr(OneDayPassChangeTime.load()));
  xml += ParamElement("parPutArmRequestsIntoGlass", parPutArmRequestsIntoGlass.load()) +
         ParamElement("parFixArmOrDisArmWithoutCmd", parFixArmOrDisArmWithoutCmd.load()) +
         ParamElement("parAlarmSoundOffOnAnyKey", parAlarmSoundOffOnAnyKey.load()) +
         ParamElement("parForbidArmingOutsideSecureTimeZone", parForbidArmingOutsideSecureTimeZone.load()) +
         ParamElement("parDirectoryForPlans", parDirectoryForPlans.Get()) +
         ParamElement("parShowOperatorWarningIfDogIsPaused", parShowOperatorWarningIfDogIsPaused.load()) +
         ParamElement("maxCntBadAuth", maxCntBadAuth.load()) + ParamElement("timeBanForBadAuth", timeBanForBadAuth.load());
  return xml + "</PARAMS>";
}

std::string ParamsBroadcastText2() {
  return "<PARAMS>" + ParamElement("parYxol_SMSCmdWaitTimeout", parYxol_SMSCmdWaitTimeout.load()) +
         ParamElement("parYxol_GPRSCmdWaitTimeout", parYxol_GPRSCmdWaitTimeout.load()) +
         ParamElement("parProstoy", parProstoy.load()) + ParamElement("parAuthUseUSBReader", parAuthUseUSBReader.load()) +
         "</PARAMS>";
}

void BroadcastParams() {
  const std::string first = ParamsBroadcastText();
  for (const std::int32_t code : {4, 24, 25, 29, 30}) SendXmlDataToClientsByAcCode2(first, code);
  SendXmlDataToClientsByAcCode2(ParamsBroadcastText2(), 12);
  const std::int32_t reader = parAuthUseUSBReader.load();
  SendBufferDataToClients2(&reader, sizeof reader, 1639);
}

void TDM_44::xUpdateParams(const std::string& ei) {
  const std::string idText = GetValueFromXML(ei, "ID");
  const std::string valueText = GetValueFromXML(ei, "VALUE");
  const std::string apply = GetValueFromXML(ei, "APPLY");
  std::int32_t key = -1;
  if (!TryStrToInt32(TrimBlanks(idText), key)) key = -1;
  if (valueText.empty() && (key < 500 || key > 508)) return;
  if (idText.empty()) return;
  if (!TryStrToInt32(TrimBlanks(idText), key)) {
    KrnLogError(thrname + ".xUpdateParams((Неправильный ид)", "'" + idText + "' is not a valid integer value");
    return;
  }
  try {
    const std::string sqlKey = std::to_string(key);
    const std::string label =
        xGetStringValueTemplateFunc("select label from pr_params where id=" + sqlKey, "xUpdateParams", "xUpdateParams");
    const TUpdateRule* rule = UpdateRuleOf(key);
    const TParamValueRef value = ParamValueOf(key);
    if (rule != nullptr && value.index() != 4) {
      const std::string sql = "select PARVALUE from PR_PARAMS where ID=" + sqlKey;
      const std::string stored = xGetStringValueTemplateFunc(sql, "xUpdateParams", "xUpdateParams");
      std::int32_t number = -1;
      if (!TryStrToInt32(TrimBlanks(stored), number)) number = -1;
      TParamChangeText shown;
      switch (rule->Kind) {
        case TUpdateKind::Int:
          shown = SwapParam(*std::get<std::atomic<std::int32_t>*>(value), number, ParamIntText);
          break;
        case TUpdateKind::Flag:
          shown = SwapParam(*std::get<std::atomic<bool>*>(value), number > 0, ParamFlagText);
          if (key == 53) SetParamLineFailBit(number > 0);
          break;
        case TUpdateKind::Text:
          if (key == 103) {
            shown = SwapParam(*std::get<std::atomic<TDateTime>*>(value), StrToFloatDefKrn(stored), ParamDateText);
          } else {
            TKrnTextParam& text = *std::get<TKrnTextParam*>(value);
            shown = {text.Get(), stored};
            text.Set(stored);
          }
          break;
        case TUpdateKind::Date:
          shown = SwapParam(*std::get<std::atomic<TDateTime>*>(value), StrToFloatDefKrn(stored), ParamDateText);
          break;
        case TUpdateKind::TimeOfDay: {
          TDateTime time = 0;
          try {
            time = StrToTimeKrn(TrimBlanks(stored));
          } catch (const std::exception&) {
            time = 0;
          }
          shown = SwapParam(*std::get<std::atomic<TDateTime>*>(value), time - std::floor(time), ParamTimeText);
          break;
        }
      }
      const bool changed = shown.Old != shown.New;
      // The export password never reaches the event tape in clear.
      if (key == 594) shown = {"***", "***"};
      const std::string text = changed ? label + "(" + shown.Old + " -> " + shown.New + ")" : label + "(" + shown.New + ")";
      KrnQueueLogEvent(-1, KrnAppObjId.load(), 100, -1, changed ? 0x42000 : 0x40000, -1, -1, text, 0, 0);
      if (key == 595 && changed) WardexAPI_2::NotyModinfo(number);
      if (key == 39) KrnQueueAutoDropReqsTimerEnable(number > 0);
      if (key == 113) KrnQueueArmReqTimerEnable(number > 0);
      if (key == 586 && changed && apply == "1") ppSetEnableReact112(number > 0, "xUpdateParams");
    }
    if (parSinglePassDay.load()) OneDayPassNextChange.store(std::trunc(Date()) + OneDayPassChangeTime.load());
  } catch (const std::exception& E) {
    KrnLogError(thrname + ".xUpdateParams", E.what());
  }
  BroadcastParams();
}

}  // namespace qardoa::krn
