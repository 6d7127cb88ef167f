#include "kernel/transport/link_queries.h"

#include <algorithm>
#include <exception>
#include <set>

#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

bool LqEstablished(const TLinkInfo& R) { return R.LoadConnState() == lcsConEstablished; }

// The live, established record's handler; none otherwise.
TCorraNetServerMsgHandler* LiveHandler(const TLinkInfo& R) {
  if (R.LoadIsDisconnected() || !LqEstablished(R)) return nullptr;
  return HandlerOf(R.Handler);
}

// Walks under the read lock; an exception stops the walk and is logged as Where.
template <class F>
void GuardedWalk(const char* Where, F&& Visit) {
  WalkLinks([&](TLinkInfo& R) {
    try {
      return Visit(R);
    } catch (const std::exception& E) {
      KrnLogError(Where, E.what());
      return false;
    }
  });
}

void MergeUsers(std::vector<TUserMask>& Into, const std::vector<TUserMask>& Users, std::set<std::int32_t>& Ids) {
  for (const TUserMask& u : Users) {
    auto at = std::lower_bound(Into.begin(), Into.end(), u.id,
                               [](const TUserMask& m, std::int32_t id) { return m.id < id; });
    if (at != Into.end() && at->id == u.id) {
      at->mask |= u.mask;
      continue;
    }
    Into.insert(at, u);
    if (u.id > 0) Ids.insert(u.id);
  }
}

}  // namespace

TCorraConnDList GetLinksByAppType(std::int16_t AppCode) {
  TCorraConnDList links;
  WalkLinks([&](TLinkInfo& R) {
    if (R.appType == AppCode) links.push_back(&R);
    return true;
  });
  return links;
}

std::vector<std::uint64_t> GetLinksByClientName(std::int16_t AppCode, const std::string& Name) {
  std::vector<std::uint64_t> links;
  if (Name.empty()) return links;
  WalkLinks([&](TLinkInfo& R) {
    if (R.appType == AppCode && R.GetoperatorName() == Name) links.push_back(std::uint64_t{R.link});
    return true;
  });
  return links;
}

bool IsAppTypeConnected(std::int16_t AppCode) {
  bool found = false;
  WalkLinks([&](TLinkInfo& R) {
    found = R.appType == AppCode;
    return !found;
  });
  return found;
}

bool GetLinkByLinkId(std::uint32_t LinkId, std::uint64_t& Link) {
  if (!KrnRunning.load()) return false;
  bool found = false;
  WalkLinks([&](TLinkInfo& R) {
    if (R.id != LinkId) return true;
    Link = R.link;
    found = true;
    return false;
  });
  return found;
}

std::uint8_t GetClientPktVersion(std::uint64_t Link, std::int16_t PacketType) {
  if (!KrnRunning.load()) return 0;
  std::uint8_t version = 0;
  GuardedWalk("GetClientPktVersion(\?\?\?\?\?\?\?)", [&](const TLinkInfo& R) {
    if (R.link != Link) return true;
    if (TCorraNetServerMsgHandler* handler = LiveHandler(R)) version = handler->getVersionWrite(PacketType);
    return false;
  });
  return version;
}

TClientPktArr GetClientPktByAcCode(std::int32_t AppCode, std::int16_t PacketType, const TLinkFilter& Filter) {
  TClientPktArr result;
  if (!KrnRunning.load()) return result;
  GuardedWalk("GetClientPktByAcCode(\?\?\?\?\?\?\?)", [&](const TLinkInfo& R) {
    TCorraNetServerMsgHandler* handler = R.appType == AppCode ? LiveHandler(R) : nullptr;
    if (handler == nullptr) return true;
    const std::uint8_t v = !Filter || Filter(*handler) ? handler->getVersionWrite(PacketType) : 0;
    if (v == 0) return true;
    auto entry = std::find_if(result.begin(), result.end(), [&](const TClientPkt& P) { return P.version == v; });
    if (entry == result.end()) entry = result.insert(result.end(), TClientPkt{{}, v});
    entry->Link.push_back(std::uint64_t{R.link});
    return true;
  });
  return result;
}

void ForEachLinkHasActiveReact(std::int32_t AppCode, const TLinkVisitor& Visitor) {
  if (!KrnRunning.load()) return;
  GuardedWalk("ForEachLinkHasActiveReact(\?\?\?\?\?\?\?)", [&](TLinkInfo& R) {
    return R.appType != AppCode || LiveHandler(R) == nullptr || Visitor(&R);
  });
}

void ForEachLinkHasActiveReactByExec(std::int32_t ExecId, const TLinkVisitor& Visitor) {
  if (!KrnRunning.load()) return;
  GuardedWalk("ForEachLinkHasActiveReact(\?\?\?\?\?\?\?)", [&](TLinkInfo& R) {
    TCorraNetServerMsgHandler* handler = LiveHandler(R);
    return handler == nullptr || !handler->hasConnReact(ExecId) || Visitor(&R);
  });
}

Tabc ReduceLinkHasActiveReact(std::uint64_t Link, const Tabc& ExecIds) {
  Tabc shown;
  if (!KrnRunning.load()) return shown;
  GuardedWalk("ReduceLinkHasActiveReact(\?\?\?\?\?\?\?)", [&](const TLinkInfo& R) {
    if (R.link != Link) return true;
    if (TCorraNetServerMsgHandler* handler = LiveHandler(R))
      for (const std::int32_t id : ExecIds)
        if (handler->hasConnReact(id)) shown.push_back(id);
    return false;
  });
  return shown;
}

std::int32_t MergeExecOnline(TExecOnlineArr& Into, const TExecOnlineArr& Shown, std::int32_t N,
                             std::set<std::int32_t>& UserIds) {
  std::int32_t leftOut = 0;
  for (const TExecOnline& e : Shown) {
    auto at = std::lower_bound(Into.begin(), Into.end(), e.idExec,
                               [](const TExecOnline& x, std::int32_t id) { return x.idExec < id; });
    if (at == Into.end() || at->idExec != e.idExec) {
      if (static_cast<std::int32_t>(Into.size()) >= N) {
        ++leftOut;
        continue;
      }
      at = Into.insert(at, TExecOnline{e.idExec, {}});
    }
    MergeUsers(at->users, e.users, UserIds);
  }
  return leftOut;
}

TExecOnlineArr GetArrActiveReactByClientsKernel(std::int32_t N, Tabc& UserIds) {
  UserIds.clear();
  TExecOnlineArr result;
  if (!KrnRunning.load() || N <= 0) return result;
  std::set<std::int32_t> ids;
  bool failed = false;
  std::int32_t leftOut = 0;
  GuardedWalk("GetArrActiveReactByClientsKernel(\?\?\?\?\?\?\?)", [&](const TLinkInfo& R) {
    failed = true;
    const bool web = R.appType == 27 && LqEstablished(R);
    const bool mobileWeb = R.appType == 18;
    TCorraNetServerMsgHandler* handler = HandlerOf(R.Handler);
    if (!R.LoadIsDisconnected() && handler != nullptr && (web || mobileWeb)) {
      TExecOnlineArr shown;
      handler->getArrConnReact(shown);
      leftOut += MergeExecOnline(result, shown, N, ids);
    }
    failed = false;
    return true;
  });
  if (leftOut > 0)
    KrnLogError("GetArrActiveReactByClientsKernel",
                "Исполнителей больше " + std::to_string(N) + ", не вошли: " + std::to_string(leftOut));
  if (!failed) UserIds.assign(ids.begin(), ids.end());
  return result;
}

bool IsAppInListAlready2(std::int16_t AppCode, std::string& HostName, std::uint64_t IgnoreLink) {
  bool found = false;
  WalkLinks([&](TLinkInfo& R) {
    if (R.LoadIsDisconnected() || R.appType != AppCode || R.link == IgnoreLink) return true;
    try {
      HostName = R.GetHostName();
      found = true;
      return false;
    } catch (const std::exception& E) {
      KrnLogError("IsAppInListAlready2", E.what());
      return true;
    }
  });
  return found;
}

std::int32_t CountConnectClient() {
  if (!KrnRunning.load()) return 0;
  std::int32_t count = 0;
  GuardedWalk("CountConnectClient", [&](const TLinkInfo& R) {
    const bool workstation = R.appType == 4 || R.appType == 24 || R.appType == 25;
    if (!R.LoadIsDisconnected() && (!workstation || LqEstablished(R))) ++count;
    return true;
  });
  return count;
}

}  // namespace qardoa::krn
