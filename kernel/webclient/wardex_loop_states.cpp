#include "kernel/webclient/wardex_loop_states.h"

#include <cstdint>
#include <utility>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: web-client protocol
void SendLoopStatesToWebClient(const TCmdHead& Head, const std::vector<TLoopPhysStateRec>& States) {
  std::vector<std::int64_t> args{Head.linkId, Head.reqid, static_cast<std::int64_t>(States.size())};
  for (const TLoopPhysStateRec& s : States) {
    args.push_back(s.ZoneId);
    args.push_back(s.State);
  }
  NotePendingCall("SendLoopStatesToWebClient", std::move(args));
}

}  // namespace qardoa::krn
