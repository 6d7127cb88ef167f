// State codes: the current state of a card, object, zone, loop or device, kept in the
// caches and the database and shown by the workstations. Unsigned values kept in signed
// 32-bit fields. Fixed texts exist for 170 codes of 1..323; 0, 140..142 and the signal
// levels 0x80000..0x800FF (level in the low eight bits) have composed texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// A GSM terminal's signal level is stored as this base plus the level (0..255).
inline constexpr std::uint32_t kSignalLevelStateBase = 0x80000;

// The fixed text of a code, or an empty view.
std::string_view StateCodeText(std::uint32_t Code) noexcept;

// The state's text: the fixed text; "Неизвестное состояние" for 0; "Ошибка SIM 1",
// "Ошибка SIM 2", "Ошибка SIM 1 и SIM 2" for 140..142; "Уровень сигнала <level>" for a
// signal level below 100 and "Уровень сигнала <level>%" above; otherwise
// "Неизвестный код статуса(<code>)". NoUnknownText gives the empty text instead of the
// texts for 0 and for unknown codes; the signal levels do not depend on it.
std::string KrnStateToStr(std::uint32_t Code, bool NoUnknownText = false);

// States that an operator's reset leaves standing: every positive code except 41, 321
// and 323.
bool KrnIsStateNotReset(std::int32_t Code) noexcept;

// Alarm sub-states that mean a lost link: 30, 77 and 80.
bool KrnIsLinkFailureAlarm(std::int32_t AlarmState) noexcept;

// The event that records a card state set by an operator: guarded 501 or 529, not guarded
// 502 or 530 (ArmEvent chooses), alarm by its sub-state (512 for the plain alarm), 0 for
// any other card state.
std::int32_t KrnAlarmStateToEventCode(std::int32_t CardState, std::int32_t AlarmState,
                                      bool ArmEvent) noexcept;

}  // namespace qardoa::krn
