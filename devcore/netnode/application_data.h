#pragma once

#include <cstddef>
#include <cstdint>

// What admitted session packets carry: DATA tags (numbered messages, command
// and DIOC acknowledgements, DIOC messages, time tags), UDATA records and the
// SVAL handshake. Messages go to the host; acknowledgements go back to the
// device in the received buffer.
namespace qardoa::devcore::netnode {

struct netnode_device;
struct pkt_buf;

// Each takes the received buffer, its session head checked; true when the
// buffer went to the transmit queue.
bool receive_data(netnode_device& device, pkt_buf& buf);
bool receive_udata(netnode_device& device, pkt_buf& buf);
void receive_sval(netnode_device& device);

// An application message (type 0xA1) as the host's event: group, code,
// qualifier, zone and the data part.
struct app_message {
  bool valid = false;
  bool short_form = false;  // [x][A1]: event kind 21 with one value byte
  uint8_t group = 0, code = 0, qualifier = 0, zone = 0;
  const uint8_t* data = nullptr;
  std::size_t length = 0;
};
app_message parse_app_msg(const uint8_t* d, std::size_t n);

}  // namespace qardoa::devcore::netnode
