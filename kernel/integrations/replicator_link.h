// The kernel's side of the replicator's link: its requests and its status keeper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TCorraNetServerMsgHandler;
struct TLinkInfo;
struct TKrnMemoryStream;

// pending: replicator link
// The replicator's requests, before the dispatcher: true when handled. Records the code and
// gives the answer a test set (false: the dispatcher serves the request).
bool ReplicatorRequestHandler(TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
                              TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms);
std::vector<std::uint16_t> TakeReplicatorRequestCodes();
void SetReplicatorRequestAnswer(bool Answer);

// pending: replicator link
// The replicator's link went (TReplStates); records the link.
void ReplStatesLinkDown(std::uint64_t Link);
std::vector<std::uint64_t> TakeReplStatesLinkDowns();

}  // namespace qardoa::krn
