// The hand-off of alarms to the public emergency service "112": the service is the
// reaction organisation -112, called to an alarm with action 1000 and answering through the
// web-client protocol. Everything here does nothing and answers false while the emergency
// service switch is off.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// Bits of an object's BsConnectType.
inline constexpr std::int32_t kBsPassTo112 = 0x1;
inline constexpr std::int32_t kBsAsk112Accepted = 0x2;

// Calls the service to the alarm; true when every target web client received the call.
bool xSendAlarmToSystem112(TDM_44& DM, std::int32_t CustId, std::int32_t DeviceId, std::uint32_t AlarmId);
// The service accepted the alarm: removes it and clears the alarm state; true when the
// object has both bits.
bool xDropAlarmOnMessageFromSystem112(TDM_44& DM, std::int32_t CustId, std::int32_t DeviceId,
                                      std::uint32_t AlarmId);
// Whether the newest executor of the card's latest reaction accepted and is still open.
bool xCheckAlarmIsAccepted(TDM_44& DM, std::int32_t CustId, std::int32_t DeviceId);

}  // namespace qardoa::krn
