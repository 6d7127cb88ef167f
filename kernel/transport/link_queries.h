// Read-only questions to the client-link registry: the links of an application code or an
// operator name, whether an application is connected, the link of a link id, the packet
// version a client negotiated, the clients that show a reaction executor, the executors
// the web-service clients show, and how many clients are connected. Each answer is taken
// under the registry's read lock; a filter or visitor runs under it and must not add or
// remove links.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kernel/types/id_lists.h"
#include "kernel/types/link_info.h"
#include "kernel/types/shared_types.h"

namespace qardoa::krn {

class TCorraNetServerMsgHandler;

// Registry records; a record is recycled, never freed, while the kernel runs.
using TCorraConnDList = std::vector<TLinkInfo*>;

struct TClientPkt {
  std::vector<std::uint64_t> Link;
  std::uint8_t version = 0;
};
using TClientPktArr = std::vector<TClientPkt>;
using TExecOnlineArr = std::vector<TExecOnline>;

using TLinkFilter = std::function<bool(TCorraNetServerMsgHandler&)>;
// False stops the walk.
using TLinkVisitor = std::function<bool(TLinkInfo*)>;

TCorraConnDList GetLinksByAppType(std::int16_t AppCode);
std::vector<std::uint64_t> GetLinksByClientName(std::int16_t AppCode, const std::string& Name);
bool IsAppTypeConnected(std::int16_t AppCode);
bool GetLinkByLinkId(std::uint32_t LinkId, std::uint64_t& Link);
std::uint8_t GetClientPktVersion(std::uint64_t Link, std::int16_t PacketType);
TClientPktArr GetClientPktByAcCode(std::int32_t AppCode, std::int16_t PacketType, const TLinkFilter& Filter = {});
void ForEachLinkHasActiveReact(std::int32_t AppCode, const TLinkVisitor& Visitor);
// The links whose handler shows the executor.
void ForEachLinkHasActiveReactByExec(std::int32_t ExecId, const TLinkVisitor& Visitor);
Tabc ReduceLinkHasActiveReact(std::uint64_t Link, const Tabc& ExecIds);
// At most N executors, in ascending id order, their users merged; UserIds the users above 0.
TExecOnlineArr GetArrActiveReactByClientsKernel(std::int32_t N, Tabc& UserIds);
// One client's executors merged into Into (ascending executor ids, each with its users in
// ascending id order, masks ORed), keeping at most N executors; new user ids above 0 go into
// UserIds. The number of executors left out.
std::int32_t MergeExecOnline(TExecOnlineArr& Into, const TExecOnlineArr& Shown, std::int32_t N,
                             std::set<std::int32_t>& UserIds);
bool IsAppInListAlready2(std::int16_t AppCode, std::string& HostName, std::uint64_t IgnoreLink);
std::int32_t CountConnectClient();

// The names other units give these queries.
inline TCorraConnDList GetLinksByAcCode(std::int16_t AppCode) { return GetLinksByAppType(AppCode); }
inline void ForEachLinkReactActive(std::int32_t AppCode, const TLinkVisitor& Visitor) {
  ForEachLinkHasActiveReact(AppCode, Visitor);
}

}  // namespace qardoa::krn
