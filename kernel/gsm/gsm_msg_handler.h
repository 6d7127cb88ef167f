// The GSM channel thread, as the rest of the kernel calls it.
// pending: GSM channel
#pragma once

#include <atomic>
#include <string>

#include "kernel/types/channel_packets.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

class TGSMMsgHandler {
 public:
  virtual ~TGSMMsgHandler() = default;

  // Sends a notification SMS to the phone; true when it was handed to a terminal.
  virtual bool sendNotifySMS(const std::string& Phone, const std::string& Text);
  // Copies a message of a GSM modem into the thread's queue; false when not queued.
  virtual bool AddMsgFromRavix(const TGSMPacketHandler& Packet);
  // Builds and sends the SMS or call the record describes; for a GSM terminal the event
  // name is the phone number, "--" and the text. True when queued.
  virtual bool GSMCmdBuilder(TKrnEventHandlerRec& EvHR, std::int32_t Mode);
};

// The GSM thread; null while it does not run.
extern std::atomic<TGSMMsgHandler*> ThruGSMMsgHandler;

// Starts the GSM thread when it does not run.
void InitGSMMsgHandler2();

}  // namespace qardoa::krn
