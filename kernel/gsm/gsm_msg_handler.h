// The GSM channel thread, as the rest of the kernel calls it.
// pending: GSM channel
#pragma once

#include <atomic>
#include <string>

namespace qardoa::krn {

class TGSMMsgHandler {
 public:
  virtual ~TGSMMsgHandler() = default;

  // Sends a notification SMS to the phone; true when it was handed to a terminal.
  virtual bool sendNotifySMS(const std::string& Phone, const std::string& Text);
};

// The GSM thread; null while it does not run.
extern std::atomic<TGSMMsgHandler*> ThruGSMMsgHandler;

}  // namespace qardoa::krn
