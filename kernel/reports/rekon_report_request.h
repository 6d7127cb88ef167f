// History requests that the kernel hands to the report service for a workstation.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/globals/compressed_frame.h"

namespace qardoa::krn {

// pending: timed tasks and reports
// Sends a history request to the report service; false when it was not sent (the answer a
// test set, true by default). Records the call.
bool RekonSendReportRequest(std::int32_t RequestId, std::uint64_t Link, std::int32_t AppType, std::int32_t AnswerCode,
                            const TKrnMemoryStream& Stream, const std::string& Kind, TDateTime From, TDateTime To,
                            const std::string& Ids, const std::string& HiddenCodes, std::int32_t StartId,
                            std::int32_t Page, std::int32_t Limit, bool Last);

}  // namespace qardoa::krn
