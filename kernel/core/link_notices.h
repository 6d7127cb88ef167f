// The kernel's work after a client link connects or disconnects, run off the messaging
// library's thread: the notice to the clients, the disconnect events and the refreshed
// connection list for the applications that show it.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

struct TLinkInfo;

void ConnectFact(std::uint64_t Link);
void DisconnectFact(std::uint64_t Link);

// One connect (Connect true) or disconnect waiting for its notices.
struct TLinkFact {
  std::uint64_t Link = 0;
  bool Connect = false;
};

// The text naming a link: its host name, then the display name of its application type
// in parentheses when it has one (for a disconnect only while it has no application
// object id).
std::string LinkNoticeText(const TLinkInfo& Link, bool ForDisconnect);

}  // namespace qardoa::krn
