// The packed records of the maintenance diary's streams: a five-integer header, then one
// length-prefixed record per request or mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;
struct TKrnMemoryStream;

// Writes structure version, record count, 8, minimum structure version and date format
// (0: date-time numbers, 1: Unix times) at the stream's position; the position of the
// record-count field, for the caller to overwrite.
// pending: Vehicles, maps and miscellaneous database operations
std::size_t AddHeaderPacketReqMark(TDM_44& DM, std::int32_t StructVer, std::int32_t RecCount,
                                   std::int32_t MinStructVer, std::int32_t DateFormat, TKrnMemoryStream& ms);
// One request record; a support mark below -1 stands for the card's service firm.
// pending: Vehicles, maps and miscellaneous database operations
bool AddRequestToMs(TDM_44& DM, std::int32_t StructVer, std::int32_t IdRequest, TDateTime DateTime,
                    std::int32_t CustId, std::int32_t IdXo, const std::string& CustNum, const std::string& Comment,
                    TDateTime ExecDateTime, const std::string& Problem, const std::string& Works,
                    const std::string& Mask, TDateTime TransDateTime, std::int32_t Support, TKrnMemoryStream& ms,
                    std::int32_t DateFormat, bool CutVer);
// One mark record; the support mark as for a request.
// pending: Vehicles, maps and miscellaneous database operations
bool AddMarkToMs(TDM_44& DM, std::int32_t StructVer, std::int32_t IdMark, TDateTime DateTime, std::int32_t CustId,
                 std::int32_t IdXo, const std::string& CustNum, const std::string& Comment, std::int32_t Support,
                 TKrnMemoryStream& ms, std::int32_t DateFormat);

}  // namespace qardoa::krn
