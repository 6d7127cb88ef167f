// The device message pump: the one reader of the device library's message queue. It
// reads messages in batches, finds the server node that received each one and hands it
// to the channel thread of that server's kind; it decodes nothing itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/core/thread_without_database.h"
#include "kernel/objcache/object_node.h"
#include "kernel/types/channel_packets.h"
#include "platform/ravix/ravix.h"

namespace qardoa::krn {

class TkrnObjCh;
class TKrnDEVMessageHandler;

inline constexpr std::int32_t kPumpBatchReads = 100;
inline constexpr std::int32_t kPumpBufferSize = 2048;

// The message's stamp as days, or 0 when a field is out of range (years before 2013).
TDateTime RavixStampToDateTime(const ravix_stamp_t& Stamp);

// The pump's work, apart from its thread so that each cycle can be driven on its own.
class TRavixPump {
 public:
  // Sleep(ms, short): the thread's idle wait; ms 0 asks for the short or long interval.
  // ExitNow: the thread's gate while suspended.
  TRavixPump(std::function<void(std::int32_t, bool)> Sleep, std::function<bool()> ExitNow);

  // One cycle: the suspension and walk holds, one batch, the sleep and the queue report.
  // False when the thread is to leave.
  bool Cycle();
  // Hands one message already in the work record to its channel (steps 9 to 13). The
  // record's DataLen is the length the library reported; Data holds at most the buffer.
  void RouteMessage(TkrnObjCh& Cache, TKrnDEVMessageHandler* MainThread, std::int64_t ReportedLen);

  TkrnDEVPacketHandler& Record() noexcept { return *fRec; }
  std::int32_t BadRecvdMessageCount() const noexcept { return fBadRecvdMessageCount; }
  std::int32_t RecordsInRavix() const noexcept { return fRecordsInRavix; }
  std::int32_t ExecPosition() const noexcept { return fExecPosition; }

 private:
  void ReadBatch();
  void Drop(TkrnObjCh& Cache, std::int32_t Bss, std::int64_t ReportedLen);
  void NotFound(TkrnObjCh& Cache, std::int32_t Bss);
  void RouteTracker(TkrnObjCh& Cache, const TKrnObjNode& Server);
  void RouteMain(TkrnObjCh& Cache, const TKrnObjNode& Server, TKrnDEVMessageHandler* MainThread);
  void RouteNetnode(const TKrnObjNode& Server, std::int64_t ReportedLen);

  std::function<void(std::int32_t, bool)> fSleep;
  std::function<bool()> fExitNow;
  std::unique_ptr<TkrnDEVPacketHandler> fRec;
  std::array<std::uint8_t, kPumpBufferSize> bbuf{};
  std::int32_t fRecordsInRavix = 0;
  std::int32_t fBadRecvdMessageCount = 0;
  std::int32_t fExecPosition = 0;
  TDateTime fLastQueueReport = 0;
  bool fWasSuspended = false;
};

// The pump's thread, "TKrnRAVIXExtractor".
class TKrnRAVIXExtractor : public TGlobalThreadNotBD {
 public:
  explicit TKrnRAVIXExtractor(void* AOwner);
  ~TKrnRAVIXExtractor() override;

 protected:
  void Execute() override;

 private:
  TRavixPump fPump;
};

// Starts the pump unless it runs; errors are logged under "InitKrnRAVIXExtractor".
void InitKrnRAVIXExtractor(void* Owner);
// Stops the pump and waits for its thread.
void DoneKrnRAVIXExtractor();
bool KrnRAVIXExtractorRuns();

}  // namespace qardoa::krn
