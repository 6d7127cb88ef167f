// The telematics client: the kernel's link to the telematics server.
// pending: GPRS object units and telematics links
#pragma once

#include <atomic>

namespace qardoa::krn {

class Ti_IRZ_ClientMessageHandler {
 public:
  virtual ~Ti_IRZ_ClientMessageHandler() = default;
  // Makes the client send its unit list to the server.
  virtual void i_SendTMList();
};

// The telematics client thread; null while it does not run.
extern std::atomic<Ti_IRZ_ClientMessageHandler*> KrnIRZClient;

}  // namespace qardoa::krn
