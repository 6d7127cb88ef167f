// The connection-service gates of client links and the web sessions of network devices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TGate {
 public:
  // Closes the gate opened for the link id, ending its sessions.
  static void Close(std::uint32_t LinkId);
  // Closes the device's web sessions, giving the reason and the text.
  static void CloseBy(std::int32_t DeviceId, std::uint8_t Reason, const std::string& Text);
};

// pending: outside-system links
// The link ids given to TGate::Close, kept until the gates exist.
std::vector<std::uint32_t> TakeClosedGates();

}  // namespace qardoa::krn
