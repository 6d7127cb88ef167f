// The device message interpreter: the one entry through which every decoded device
// message reaches the kernel's reaction logic. It runs on the caller's thread with the
// caller's data module and takes no lock of its own.
#pragma once

#include <cstdint>

#include "kernel/interpreter/interpreter_frame.h"

namespace qardoa::krn {

// A call with a depth of this or more is refused.
inline constexpr std::int32_t kMHRecursionLimit = 31;
// Calls nested on one thread beyond this are refused, whatever depth they pass.
inline constexpr std::int32_t kMHNestingLimit = 64;
// The repeat filter reacts when a device's run of one code reaches this.
inline constexpr std::int32_t kMHRepeatLimit = 101;

// Interprets MHR by its MsgCode and answers the result: 0 unless a handler sets it, -1
// when the message was not interpreted. Outside callers pass PrevPmCode 0 (-1 from the
// request thread), Depth 0 and zone states only with code 77. No exception leaves it.
std::int32_t xQardoMessageHandler(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t PrevPmCode,
                                  std::int32_t Depth, const TZoneStates* ZoneStates);

}  // namespace qardoa::krn
