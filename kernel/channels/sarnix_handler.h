// The Sarnix radio-system channel thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/types/channel_packets.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

// pending: controller, radio and access-control channels
class TSarnixMsgHandler {
 public:
  virtual ~TSarnixMsgHandler() = default;
  // Copies a device message of a Sarnix server into the thread's queue.
  virtual bool AddMsgByRavixPack(const TkrnDEVPacketHandler& Packet);
  // Loads the retransmitter list and the relay table of the server node.
  virtual void LoadRetrList(std::int32_t Id);
  virtual void LoadRelaysTable(std::int32_t Id);
  // Builds and sends the radio-system command of the record; false when refused.
  virtual bool SarnixCmdBuilder(TKrnEventHandlerRec& Rec);
};

// The kernel's Sarnix channel thread; null while it does not run.
extern std::atomic<TSarnixMsgHandler*> SarnixMsgHandler;

// Starts the Sarnix thread when it does not run.
void InitSarnixMsgHandler2();

}  // namespace qardoa::krn
