// Miscellaneous data-module operations that workstation requests start: contact-ID
// commands, the card lists and history pages of the report service, car settings.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/globals/compressed_frame.h"

namespace qardoa::krn {

class TDM_44;

// pending: vehicles, maps and miscellaneous database operations
// Carries out a command for a contact-ID device by writing its events; records the call.
void DoContact_IdProcessing(TDM_44& DM, std::int32_t CustId, std::int32_t CmdCode, std::int32_t XoId,
                            std::int32_t OperId);
// pending: vehicles, maps and miscellaneous database operations
// The card ids of a history request of the report service as text: the text a test set,
// else the card id.
std::string getListCustForHistoryByREKON(TDM_44& DM, std::int32_t CustId, std::int32_t ObjId,
                                         std::int32_t HistFormat, std::int32_t AppType, std::int32_t UserId);
// pending: vehicles, maps and miscellaneous database operations
// Writes one page of event history into the stream: the text a test set (none by default).
void GetPartHistory(TDM_44& DM, TDateTime From, TDateTime To, const std::string& Field, const std::string& Ids,
                    const std::string& HiddenCodes, TKrnMemoryStream& Stream, std::int32_t StartId,
                    std::int32_t Page, std::int32_t Limit, bool Merge, bool Log);
// pending: vehicles, maps and miscellaneous database operations
// Stores the display settings of a car; records the call.
void xSetCarParam(TDM_44& DM, std::uint64_t Link, std::int32_t CarId, const std::string& Settings);

}  // namespace qardoa::krn
