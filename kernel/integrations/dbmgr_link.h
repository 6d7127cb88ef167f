// The kernel's side of the database-manager program's link.
#pragma once

#include <cstdint>
#include <vector>

namespace qardoa::krn {

class TCorraNetServerMsgHandler;
struct TLinkInfo;
struct TKrnMemoryStream;

// pending: access-control, workstation, database-manager and replicator links
// The database manager's requests, before the dispatcher: true when handled. Records the
// code and gives the answer a test set (false: the dispatcher serves the request).
bool DbmgrRequestHandler(TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
                         TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms);
std::vector<std::uint16_t> TakeDbmgrRequestCodes();
void SetDbmgrRequestAnswer(bool Answer);

}  // namespace qardoa::krn
