// Requests the kernel forwards to the report service on behalf of a client link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/corra_messages.h"

namespace qardoa::krn {

// Sends the report record with the card and code lists to the report service as request
// Code for Link; false when it could not be sent.
// pending: timed tasks and reports
bool RekonForwardHistoryRequest(std::int32_t Code, std::uint64_t Link, const TcrrOperReportRec& Rec,
                                const std::string& CustList, const std::string& CodeList);

// pending: timed tasks and reports
// The forwarded requests, kept until the report link exists, and the answer to give.
struct TForwardedHistoryRequest {
  std::int32_t Code = 0;
  std::uint64_t Link = 0;
  TcrrOperReportRec Rec{};
  std::string CustList;
  std::string CodeList;
};
std::vector<TForwardedHistoryRequest> TakeForwardedHistoryRequests();
void SetHistoryForwardAnswer(bool Answer);

}  // namespace qardoa::krn
