// TRavixPacketSender: the one thread that sends device commands. Producers on any thread
// hand it command records with KrnQueueRavixPacket2; it moves them into its sorted queue
// and scans it (ravix_cmd_queue.h), parking while sending is forbidden or the device
// traffic pauses.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "kernel/core/thread_without_database.h"
#include "kernel/interpreter/ravix_cmd_queue.h"

namespace qardoa::krn {

class TRavixPacketSender : public TGlobalThreadNotBD {
 public:
  explicit TRavixPacketSender(void* AOwner, TRavixSendCalls Calls = RavixSendLibraryCalls());
  ~TRavixPacketSender() override;

  // Commands waiting in the buffer plus those in the internal queue; any thread.
  std::int32_t GetQueueCount() const;
  // The queue dump of the named log "RavixCmdQueueInfo"; any thread. Always false.
  bool GetCmdStatistics();
  // The GSM channel's report of a modem's send result.
  bool UpdateSMSBMCmdResult(std::int32_t ServerId, std::int32_t ModemId, std::int32_t ErrorFlag,
                            std::int32_t Code, std::int32_t Busy);
  // Scans completed since the start.
  std::int64_t ScanCount() const { return fScans.load(); }
  bool InPause() const { return inpause.load(); }
  TRavixCmdQueue& Queue() { return fQueue; }

 protected:
  void Execute() override;

 private:
  // A waiting point: parks while the traffic pauses or the statistics are read; true
  // tells the cycle to leave.
  bool WaitPoint();
  void UpdateQueueCount();
  std::int32_t Intake();

  TRavixCmdQueue fQueue;
  std::atomic<bool> inpause{false};
  std::atomic<std::int64_t> fScans{0};
};

// Starts the sender and makes it the one KrnQueueRavixPacket2 hands commands to.
TThreadPtr<TRavixPacketSender> StartRavixPacketSender(void* Owner);
// Stops handing commands to Sender; the caller then destroys it.
void DetachRavixPacketSender(TRavixPacketSender* Sender);

}  // namespace qardoa::krn
