// Result codes of the device transport (ravix.so), the file transfer (ravixup.so) and
// the communication server (kv.so): their texts for logs and operators, and how the
// device packet sender classifies the result of a sending attempt.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// Bit 0 of the flags of KrnCheckRavixSendResult: the failure is worth a retry.
inline constexpr std::uint32_t kRavixSendRetry = 1;

// The result's text; 65535 reads as -1; "Неизвестная ошибка #<code>" for other codes.
std::string KrnRavixResultToStr(std::int32_t Result);

// Success of a sending attempt. Strict: only 0. Otherwise without command mode 0, 148
// and 149; in command mode only 0, with the retry bit for -7, 128, 133 and 143.
bool KrnCheckRavixSendResult(std::int32_t Result, std::uint32_t& Flags, bool CommandMode,
                             bool Strict);

// Empty for 0 and positive results; "ErrCode = <code>" for unnamed negative ones.
std::string KrnRavixupResultToStr(std::int32_t Result);

// Empty for 0, positive results and results below -5.
std::string KrnCsConfigResultToStr(std::int32_t Result);

}  // namespace qardoa::krn
