// The kernel's side of the report service's link: the service's own requests.
#pragma once

#include <cstdint>
#include <vector>

namespace qardoa::krn {

class TCorraNetServerMsgHandler;
struct TLinkInfo;
struct TKrnMemoryStream;

// pending: timed tasks and reports
// The report service's requests, before the dispatcher: true when handled. Records the code
// and gives the answer a test set (false: the dispatcher serves the request).
bool RekonRequestHandler(TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
                         TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms);
std::vector<std::uint16_t> TakeRekonRequestCodes();
void SetRekonRequestAnswer(bool Answer);

}  // namespace qardoa::krn
