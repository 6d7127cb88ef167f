#include "kernel/vehicles/obj_rom_xml.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/device_params.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kNoValue = 0x7FFFFFFF;

void LogBuilderError(const TDM_44& DM, const char* Routine, const std::exception& E) {
  KrnLogError(DM.thrname + "." + Routine + ";", E.what());
}

std::string TagObjRom(std::int32_t Type, std::int32_t Value, TDateTime DT) {
  if (THelperTypeObjROM::toString(Type).empty()) return {};
  std::uint16_t seconds = 0;
  const TDateTime utc = LocalToUTCTime(seconds, DT);
  // Signed: a zone west of UTC has a negative offset.
  const auto minutes = static_cast<std::int32_t>(std::lround((DT - utc) * 24 * 60));
  return Format("<OBJROM><TYPE>%d</TYPE><DATA>%d</DATA><DT>%s</DT><DT_OFFSET>%d</DT_OFFSET></OBJROM>", Type, Value,
                FloatToKrnStr(utc), minutes);
}

}  // namespace

std::string GetXmlTagObjRom(TDM_44& DM, std::int32_t Type, std::int32_t Value, TDateTime DT) {
  try {
    return TagObjRom(Type, Value, DT);
  } catch (const std::exception& E) {
    LogBuilderError(DM, "GetXmlTagObjRom", E);
    return {};
  }
}

std::string GetXmlObjRomBalance(TDM_44& DM, std::int32_t SimNum, std::int32_t Balance, std::int32_t Limit,
                                std::int32_t CtrlLimitBalance, TDateTime DT, bool IsTrelx) {
  std::string xml;
  try {
    std::int32_t first = 0;
    if (SimNum == 1) first = IsTrelx ? 350 : 250;
    if (SimNum == 2) first = IsTrelx ? 400 : 300;
    if (first == 0) return xml;
    if (Balance != kNoValue) xml += TagObjRom(first, Balance, DT);
    if (Limit != kNoValue) xml += TagObjRom(first + 1, Limit, DT);
    if (CtrlLimitBalance == 0 || CtrlLimitBalance == 1) xml += TagObjRom(first + 2, CtrlLimitBalance, DT);
  } catch (const std::exception& E) {
    LogBuilderError(DM, "GetXmlObjRomBalance", E);
  }
  return xml;
}

std::string GetXmlObjRomBattery(TDM_44& DM, std::int32_t Value, std::int32_t LoLimit, std::int32_t HiLimit,
                                TDateTime DT) {
  std::string xml;
  try {
    xml += TagObjRom(450, Value, DT);
    xml += TagObjRom(451, LoLimit, DT);
    xml += TagObjRom(452, HiLimit, DT);
  } catch (const std::exception& E) {
    LogBuilderError(DM, "GetXmlObjRomBattery", E);
  }
  return xml;
}

}  // namespace qardoa::krn
