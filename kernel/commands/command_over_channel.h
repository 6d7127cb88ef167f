// A device command sent through whichever channel reaches the device now.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// pending: Device commands and awaited events
// Sends command CmdCode with number Num and the parameter bytes Params to the device through
// the channel that currently reaches it; false with the builder's error text in Error.
bool KrnRunCommandOverValidChannel(std::int32_t DevId, std::int32_t CmdCode, TDM_44& DM, std::int32_t Num,
                                   const std::string& Params, std::string& Error);

}  // namespace qardoa::krn
