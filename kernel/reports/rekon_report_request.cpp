#include "kernel/reports/rekon_report_request.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: timed tasks and reports
bool RekonSendReportRequest(std::int32_t RequestId, std::uint64_t Link, std::int32_t AppType, std::int32_t AnswerCode,
                            const TKrnMemoryStream&, const std::string& Kind, TDateTime, TDateTime,
                            const std::string& Ids, const std::string&, std::int32_t StartId, std::int32_t Page,
                            std::int32_t Limit, bool Last) {
  NotePendingCall("RekonSendReportRequest",
                  {RequestId, static_cast<std::int64_t>(Link), AppType, AnswerCode, StartId, Page, Limit, Last},
                  Kind + ":" + Ids);
  return PendingAnswer("RekonSendReportRequest", 1).Value != 0;
}

}  // namespace qardoa::krn
