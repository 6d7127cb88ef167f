// The record of one requested report.
#pragma once

#include <cstdint>

#include "framework/base/date_time.h"

namespace qardoa {

struct TOperReportRec {
  std::int32_t Code = 0;
  std::int32_t Report_Type = 0;
  TDateTime Dt1 = 0;
  TDateTime Dt2 = 0;
  std::int32_t Param1 = 0;
  std::int32_t Param2 = 0;
  std::uint64_t Param3 = 0;
  std::int32_t Param4 = 0;
  std::uint32_t Id = 0;
};

}  // namespace qardoa
