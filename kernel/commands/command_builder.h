// Building and running a device command by its code.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/types/command_records.h"

namespace qardoa::krn {

class TDM_44;

// Builds and runs command CmdCode for the card and device through the builder of the
// device's family; the builder's result. With flag 0x200000 in CmdCode, MaskText takes the
// place of the mask (Param2) and becomes the command's information text.
std::int32_t KrnBuildAndRunCommand(std::int32_t CustId, std::int32_t DevId, std::int32_t CmdCode,
                                   TDM_44& DM, std::int32_t Param1 = 0, std::int32_t Param2 = 0,
                                   double DT1 = 0, double DT2 = 0,
                                   const std::string& TextParam = {}, bool DoLog = true,
                                   std::uint64_t Link = 0, const std::string& Password = {},
                                   const std::string* MaskText = nullptr);

// Builds and runs one command for the device of Rec from its cmdCode and the loop set its
// Struct refers to; true on success.
bool KrnBuildAndRunCommand4(TKrnEventHandlerRec& Rec, TDM_44& DM, std::int32_t Param1 = 0,
                            std::int32_t Param2 = 0, std::int32_t Param3 = 0);

// Sends the device notice command of Kind (14 paused contract, 15 invalid contract, 16
// arming outside time, 17 disarm outside time) to a device whose firmware supports it:
// 1 sent, -1 no such object, -2 no Vekra panel, -3 firmware too old, -4 refused.
std::int32_t KrnRunCmd78OnDevice(std::int32_t Kind, std::int32_t DevId, TDM_44& DM);

}  // namespace qardoa::krn
