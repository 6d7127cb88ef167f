// The data module's questions about one device: the state a single-loop or single-zone
// panel takes from its loops, the state of a radio end device from its loops' cards, the
// repeat count of a device's message code, and the protocol a panel speaks.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// False when the panel has no loop; then nothing is set.
bool xGetMSlSZNewState(TDM_44& DM, std::int32_t OP_Id, std::int32_t CurCustState, std::int32_t& NewCustState,
                       std::int32_t& NewCustStateEx, std::int32_t& NewHWState, bool UseHWState,
                       bool CanResetAlarm);

// Flags of IsSarnixYOStateNormalized.
inline constexpr std::int32_t kSarnixCardStateChanges = 2;
inline constexpr std::int32_t kSarnixDeviceStateChanges = 1;
std::int32_t IsSarnixYOStateNormalized(TDM_44& DM, std::int32_t DevId, std::int32_t& newState,
                                       std::int32_t& NewXState, std::int32_t& NewHWState, bool CanDropAlarm);

// The device's run of messages with one code: the count grows when Code equals the device's
// last code and starts again at 1 otherwise; code and count stay with the device's node and
// its states row. -1 for a device the object cache does not hold.
std::int32_t xGetPMCodeCount(TDM_44& DM, std::int32_t DevId, std::int32_t Code);

// True when the panel's PROTOCOL property is 1; PPK_Protokol gets the number, -1 when the
// property is missing or not a number.
bool xIsNewPPK(TDM_44& DM, std::int32_t OP_Id, std::int32_t& PPK_Protokol);

}  // namespace qardoa::krn
