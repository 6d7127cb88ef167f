// The <OBJROM> fragments by which device messages store a device's SIM balances and battery
// levels in its stored values.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;

// pending: vehicles, maps and miscellaneous database operations
// The SIM's balance, limit and limit control as OBJROM elements: the text a test set, else
// empty (nothing to store).
std::string GetXmlObjRomBalance(TDM_44& DM, std::int32_t aSimNum, std::int32_t aBalance, std::int32_t aLimit,
                                std::int32_t aCtrlLimitBalance, TDateTime aDT, bool aIsTrelx);
// pending: vehicles, maps and miscellaneous database operations
// The battery level and its two thresholds as OBJROM elements: the text a test set, else
// empty.
std::string GetXmlObjRomBattery(TDM_44& DM, std::int32_t aValue, std::int32_t aLoLimit, std::int32_t aHiLimit,
                                TDateTime aDT);

}  // namespace qardoa::krn
