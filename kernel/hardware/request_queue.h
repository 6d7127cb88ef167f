// The kernel's XML request queue: producers on any thread hand a request body with its
// code and mode to TKrnQueryHandler, which runs the requests in order, in batches with one
// commit, on its own database connection. Work that needs its own transaction or may be
// slow goes this way; the producer learns only whether the request was queued.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/core/database_thread.h"
#include "kernel/types/channel_packets.h"

namespace qardoa::krn {

// The request codes; 18 has no branch.
enum : std::int32_t {
  xmlCodeNormal = 0,
  xmlCodeEventWithAlarm = 1,
  xmlPmCodeRepeatCount = 2,
  xmlUpdateDevice = 3,
  xmlUpdateXMLRights = 4,
  xmlUpdateCoockAlarm = 5,
  xmlLogEvent = 6,
  xmlDropAlarm = 7,
  xmlDropCockedByCode = 8,
  xmlAddCockedEvent = 9,
  xmlPmCodeMessage = 10,
  xmlArmReqTimer = 11,
  xmlAutoDropReqsTimer = 12,
  xmlReadedKey = 13,
  xmlCmdFailure = 14,
  xmlObjConfigChanged = 15,
  xmlUpdateObjConfig = 16,
  xmlConnServVersion = 17,
  xmlCmdErrorEvent = 19,
  xmlObjRomUpdate = 20,
  xmlSecurityThreat = 21,
  xmlDBStat = 22,
  xmlTermInfo = 23,
  xmlUpdateVekraKeysReq = 24,
};

// One queued request; the ring owns it from a successful put until the thread takes it.
struct TQueryMessage3 {
  std::int32_t xmlCode = 0;
  std::int32_t mode = 0;
  std::int32_t QueryLen = 0;
  std::string uQueryTxt;
};

class TKrnQueryHandler : public TGlobalThread {
 public:
  // Built through TThread::Create; MainDatabase gives the connection settings.
  explicit TKrnQueryHandler(const TDM_44& MainDatabase, void* AOwner = nullptr, TModuleFactory Factory = {});
  ~TKrnQueryHandler() override;

  // Puts a copy of the request on the ring; false when the ring refused it (full or closed).
  bool AddQuery(const std::string& QueryStr, std::int32_t xmlCode, std::int32_t mode);
  // Closes the connection and ends the thread.
  void Suspend();
  // Connects, retrying every 2000 ms until connected or asked to end.
  void Resume();

  std::int32_t QueryLoopCount() const noexcept { return fQueryLoopCount.load(); }
  // Requests lost to a full ring since the last loss line.
  std::int32_t LostRequests() const noexcept { return fLost.load(); }

  // Batch size: requests run between two commits (150 to 600).
  std::atomic<std::int32_t> fLoopsToCommit{150};
  // Requests after which the connection is renewed, and the count since the last renewal.
  std::atomic<std::int32_t> fLoopsToReconnect{50000};
  std::atomic<std::int32_t> fLoopsToReconnect2{0};
  std::atomic<std::int32_t> fRetryCount{0};
  std::atomic<std::int32_t> fQueryLoopCount{0};
  // Work record of code 14: the failed command rebuilt as an incoming packet.
  TkrnNetnodePacketHandlerRec idPckt{};

 protected:
  void Execute() override;
  // Requests waiting; read again for each step of the batch-size rule.
  virtual std::int32_t WaitingCount() const;
  // Pause of the periodic reconnect and of Resume's retries.
  virtual void Pause(std::int32_t Ms);

 private:
  void RunBatch();
  void RunOne(std::int32_t Code, std::int32_t Mode, const std::string& Text);
  void AdaptBatchSize();
  void RenewConnection();
  void CountLoss();

  std::atomic<std::int32_t> fLost{0};
  std::atomic<std::int64_t> fLastLossLog{0};
};

// The published number of waiting requests, written at the start of each pass.
extern std::atomic<std::int32_t> KrnQueryQueueLength;

// Code 0 goes to the deferred SQL queue. Any other code is put on the request thread's
// queue (the thread is started on first use); false while the kernel stops, when there is
// no main database module, or when the put failed.
bool KrnQueueQuery(const std::string& QueryStr, std::int32_t xmlCode, std::int32_t mode);
// As KrnQueueQuery, but false until the kernel has started.
bool KrnQueueQueryByCode(const std::string& QueryStr, std::int32_t xmlCode, std::int32_t mode);
// Requests waiting in the thread's queue; 0 without a thread.
std::int32_t KrnQueryQueueCount();
// The request thread, null while it does not run.
TKrnQueryHandler* KrnQueryHandler();
// Ends and frees the request thread (kernel stop).
void DoneKrnQueryHandler();

// The database event of that name as a security-threat request (code 21).
bool KrnQueueDbEvent(const std::string& EventName);

// Test double for the tests of producers: while on, requests reach a list here in place of
// the thread, past no check. Taking the list turns it on.
struct TQueuedKrnRequest {
  std::string Text;
  std::int32_t Code = 0;
  std::int32_t Mode = 0;
};
void SetKrnRequestRecording(bool On);
std::vector<TQueuedKrnRequest> TakeQueuedKrnRequests();

}  // namespace qardoa::krn
