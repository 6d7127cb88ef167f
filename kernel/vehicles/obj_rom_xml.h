// The <OBJROM> fragments by which device messages report stored device values: SIM balances
// and limits, battery levels. Each element carries the moment in UTC and the local offset.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;

// One <OBJROM> element of a value of ROM type Type at the local moment DT; empty for a type
// without a display name (0 and unknown types).
std::string GetXmlTagObjRom(TDM_44& DM, std::int32_t Type, std::int32_t Value, TDateTime DT);

// The balance, limit and limit-control elements of SIM 1 or 2, of the device itself or of
// its Trelx module (IsTrelx). A balance or limit of 0x7FFFFFFF and a control other than 0 or
// 1 are left out; empty for any other SIM number.
std::string GetXmlObjRomBalance(TDM_44& DM, std::int32_t SimNum, std::int32_t Balance, std::int32_t Limit,
                                std::int32_t CtrlLimitBalance, TDateTime DT, bool IsTrelx);

// The battery charge with its low and normal limits.
std::string GetXmlObjRomBattery(TDM_44& DM, std::int32_t Value, std::int32_t LoLimit, std::int32_t HiLimit,
                                TDateTime DT);

}  // namespace qardoa::krn
