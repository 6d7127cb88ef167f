// The kernel's work after a client link connects or disconnects, run off the messaging
// library's thread.
#pragma once

#include <cstdint>
#include <vector>

namespace qardoa::krn {

void ConnectFact(std::uint64_t Link);
void DisconnectFact(std::uint64_t Link);

// pending: kernel start-up
// One call of ConnectFact (Connect true) or DisconnectFact, kept until the notices exist.
struct TLinkFact {
  std::uint64_t Link = 0;
  bool Connect = false;
};
std::vector<TLinkFact> TakeLinkFacts();

}  // namespace qardoa::krn
