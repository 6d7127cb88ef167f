#include "kernel/vehicles/obj_rom_xml.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
std::string GetXmlObjRomBalance(TDM_44&, std::int32_t aSimNum, std::int32_t aBalance, std::int32_t aLimit,
                                std::int32_t aCtrlLimitBalance, TDateTime, bool aIsTrelx) {
  NotePendingCall("GetXmlObjRomBalance", {aSimNum, aBalance, aLimit, aCtrlLimitBalance, aIsTrelx ? 1 : 0});
  return PendingAnswer("GetXmlObjRomBalance").Text;
}

// pending: vehicles, maps and miscellaneous database operations
std::string GetXmlObjRomBattery(TDM_44&, std::int32_t aValue, std::int32_t aLoLimit, std::int32_t aHiLimit,
                                TDateTime) {
  NotePendingCall("GetXmlObjRomBattery", {aValue, aLoLimit, aHiLimit});
  return PendingAnswer("GetXmlObjRomBattery").Text;
}

}  // namespace qardoa::krn
