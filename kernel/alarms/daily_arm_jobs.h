// Helpers of the arm-state checker's daily jobs (the manual-arm poll and the long-term-guard
// flag) and its log.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TkrnCustsCh;
struct TKrnCustRec;

// The poll command: 28 "Автоматическая проверка" with the automatic-check flag.
inline constexpr std::int32_t kManualArmPollCommand = 0x0200001C;
// The awaited event of the poll's answer.
inline constexpr std::int32_t kManualArmPollAwaited = 304;
// The long-term-guard bit of CustAlwaysGuarded.
inline constexpr std::int32_t kLongTermGuardBit = 0x1000;

// A line of the "CustChecker" log, when that log is on.
void CustCheckerLog(const std::string& Text);
// A copy of the cached card taken under its lock; false when it is not cached.
bool CopyCachedCard(TkrnCustsCh& Cards, std::int32_t CustId, TKrnCustRec& Card);
// "менее 1 сек." for a span that DurationToStr leaves empty.
std::string CheckerDuration(double Span);

}  // namespace qardoa::krn
