#include "kernel/types/state_codes.h"

#include "kernel/types/code_predicates.h"
#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

constexpr std::uint32_t kSimErrorFirst = 140;
constexpr std::uint32_t kSimErrorLast = 142;

std::string SimErrorText(std::uint32_t Code) {
  if (Code == kSimErrorFirst) return "Ошибка " + KrnSimNumToStr(1);
  if (Code == kSimErrorFirst + 1) return "Ошибка " + KrnSimNumToStr(2);
  return "Ошибка " + KrnSimNumToStr(1) + " и " + KrnSimNumToStr(2);
}

// Levels 100..255 are no percentage of anything, but a device may report them: they are
// shown as the whole number they are, never as a fraction.
std::string SignalLevelText(std::uint32_t Level) {
  if (Level < 100) return TextWithNumber("Уровень сигнала ", Level);
  return TextWithNumber("Уровень сигнала ", Level, "%");
}

struct TAlarmEvent {
  std::int32_t AlarmState;
  std::int32_t EventCode;
};

constexpr TAlarmEvent kAlarmEvents[] = {
    {21, 601}, {22, 309}, {23, 603}, {24, 604}, {25, 605}, {26, 606}, {28, 608}, {29, 609},
    {30, 610}, {31, 611}, {32, 612}, {33, 613}, {34, 614}, {36, 616}, {43, 652}, {45, 737},
    {48, 311}, {49, 312}, {72, 290}, {74, 476}, {75, 477}, {89, 316}, {90, 315}, {93, 291},
    {94, 318}, {95, 317}, {96, 319}, {97, 690}, {150, 302},
};

constexpr std::int32_t kPlainAlarmEvent = 512;

std::int32_t AlarmEvent(std::int32_t AlarmState) {
  for (const TAlarmEvent& entry : kAlarmEvents) {
    if (entry.AlarmState == AlarmState) return entry.EventCode;
  }
  return kPlainAlarmEvent;
}

}  // namespace

std::string KrnStateToStr(std::uint32_t Code, bool NoUnknownText) {
  const std::string_view text = StateCodeText(Code);
  if (!text.empty()) return std::string(text);
  if (Code == 0) return NoUnknownText ? std::string() : std::string("Неизвестное состояние");
  if (Code >= kSimErrorFirst && Code <= kSimErrorLast) return SimErrorText(Code);
  if ((Code & ~0xFFu) == kSignalLevelStateBase) return SignalLevelText(Code & 0xFFu);
  if (NoUnknownText) return {};
  return TextWithNumber("Неизвестный код статуса(", Code, ")");
}

bool KrnIsStateNotReset(std::int32_t Code) noexcept {
  return Code > 0 && Code != 41 && Code != 321 && Code != 323;
}

bool KrnIsLinkFailureAlarm(std::int32_t AlarmState) noexcept {
  return AlarmState == 30 || AlarmState == 77 || AlarmState == 80;
}

std::int32_t KrnAlarmStateToEventCode(std::int32_t CardState, std::int32_t AlarmState,
                                      bool ArmEvent) noexcept {
  switch (CardState) {
    case 2: return ArmEvent ? 501 : 529;
    case 3: return ArmEvent ? 502 : 530;
    case 7: return AlarmEvent(AlarmState);
    default: return 0;
  }
}

}  // namespace qardoa::krn
