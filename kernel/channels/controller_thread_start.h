// The start of a controller job for one object on its own thread.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// pending: controller, radio and access-control channels
// Starts a controller job of Mode for the object (1334: re-arming of a device), reporting
// to Link; records the call.
void InitControllerThread(TDM_44& DM, std::uint64_t Link, std::int32_t ObjId, std::int32_t Mode, std::int32_t Param,
                          const std::string& Text, std::int32_t Param2);

}  // namespace qardoa::krn
