// TKrnDEVMessageHandler: the handler thread of the main device family. Producers (the
// device message pump, the request server, the network-node channel) queue copies of their
// packet records with AddRavixMsg and never block; the thread takes them in batches of 50,
// copies each into its working record and routes it by protocol byte to the decoders, which
// fill the message record and hand it to the interpreter on this thread with this thread's
// data module. The thread also raises the kernel-wide throttling flags when its queue grows.
//
// The decoders read outside bytes: they are given at most 16,384 bytes, and a byte a short
// message lacks reads as 0.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/core/database_thread.h"
#include "kernel/types/channel_packets.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// A queued device message: the packet's head and its bytes, no more. A message longer than
// the inline area of the packet keeps all its bytes in its own block (AuxBuf), which the
// thread frees after decoding.
struct TQueuedDevMessage {
  std::uint64_t Link = 0;
  TDateTime ts = 0;
  std::int32_t port = 0;
  std::int32_t ip = 0;
  std::int32_t mockery = 0;
  std::int64_t DataLen = 0;
  std::uint16_t Number = 0;
  addr_t ad{};
  std::uint16_t len = 0;
  std::uint8_t ptype = 0;
  std::uint8_t CODE = 0;
  std::uint8_t sess = 0;
  bool sended = false;
  bool nreply = false;
  std::uint8_t flgnum = 0;
  std::uint8_t flgvalue = 0;
  TKrnMsgHandlerRec MHR{};
  // Up to 16,384 bytes of a message without its own block.
  std::unique_ptr<std::uint8_t[]> Inline;
  std::size_t InlineCount = 0;
  // DataLen bytes of a longer message.
  std::unique_ptr<std::uint8_t[]> AuxBuf;
};

// What one batch did: the messages handled, the queue at its start and at its end.
struct TDevBatchResult {
  std::int32_t Handled = 0;
  std::int32_t StartCount = 0;
  std::int32_t EndCount = 0;
  bool ExitRequested = false;
};

class TKrnDEVMessageHandler : public TGlobalThread {
 public:
  static constexpr std::int32_t kBatchSize = 50;
  static constexpr std::int32_t kLongDelayMs = 50;
  static constexpr std::int32_t kShortDelayMs = 1;
  static constexpr std::int32_t kOverloadCount = 80;
  static constexpr std::int32_t kPrcSamples = 200;
  static constexpr std::int64_t kMaxDecodedLen = static_cast<std::int64_t>(kDevPacketDataSize);

  // The thread "TKrnDEVMessageHandler_<idx>" with its own data module; built through
  // TThread::Create.
  TKrnDEVMessageHandler(const TDM_44& maindb, void* AOwner, std::int32_t idx, TModuleFactory Factory = {});
  // Logs and frees the messages still waiting.
  ~TKrnDEVMessageHandler() override;

  // Queues a copy of the packet; false (logged) when the queue is full. Any thread; the
  // caller keeps its record and its AuxBuf.
  virtual bool AddRavixMsg(const TkrnDEVPacketHandler& fDPH);

  // One batch: takes up to 50 messages and decodes each. The owning thread only.
  TDevBatchResult DoBatch();
  // The throttling flags after a batch that began with StartCount waiting and ended with
  // Count.
  void ControlOverload(std::int32_t StartCount, std::int32_t Count);
  // Copies one queued message into the working record and routes it to its decoder.
  void DecodeMessage(TQueuedDevMessage& Msg);

  // --- Decoders of general and RT messages.
  std::int32_t xGeneralMessageParser(std::int32_t devId, TKrnMsgHandlerRec& MHR, std::int64_t length,
                                     const std::uint8_t* data, const addr_t& chainAddress);
  std::int32_t xRTMsgParser(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length);
  std::int32_t xRTMMsgParser_Level2(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length);
  void UnknownMsgToLog(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length,
                       const std::string* extraText);
  // pending: intake
  std::int32_t xM7MsgParser_Auto2(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length,
                                  bool FromDevThread);
  // pending: intake
  std::int32_t xMivokMsgParser(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length,
                               bool Flag);

  // --- Multi-loop state messages. states[n - 1] is the state of the loop at logical
  // address n; loops whose byte lies past the bytes given are left alone.
  // 3 when the card state was evaluated, -2 for an unknown or invalid zone, otherwise the
  // interpreter's result.
  std::int32_t ParseShlStates(TKrnMsgHandlerRec& MHR, std::int32_t count, std::span<const std::uint8_t> states,
                              std::int32_t defaultState, bool disarmVariant);
  // The M7 form: the loop at address n has data[n + 5] (data[n + 6] through a relay); 2
  // when done, -2 for an unknown or invalid zone.
  std::int32_t MultiShleifStates(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length,
                                 std::int32_t defaultState);
  // --- The message record from the object tree.
  // 2 resolved, 1 resolved without a card, -2 no zone object, -3 a zone object not in the
  // cache, -1 no object program.
  std::int32_t FillNonPrepareMHR(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length);
  bool GetUtInfo(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length);
  bool FillZoneInfo(TKrnMsgHandlerRec& MHR, bool logIfMissing);
  bool CheckOperatorCmdAnswer(TKrnMsgHandlerRec& MHR, bool force, std::int32_t kind);
  bool ResolveZorviModuleZone(TKrnMsgHandlerRec& MHR);
  void FindVekraSubDevice(TKrnMsgHandlerRec& MHR);

  // The working record the decoders work on.
  TkrnDEVPacketHandler& WorkingCopy() noexcept { return DPH2; }
  const std::string& ThreadName() const noexcept { return fThreadName; }

  // The queue length as the thread last read it, read by the pump to balance the load.
  std::atomic<std::int32_t> fRecordsInRavix{0};
  std::atomic<std::int32_t> CountArmArmed{0};
  std::atomic<std::int32_t> CountDisArmDisArmed{0};
  std::atomic<std::int32_t> CountUnknowMessage{0};
  std::atomic<std::int32_t> CountNormalMessage{0};
  std::array<std::int32_t, kPrcSamples> PrcIdxList{};
  std::atomic<std::int32_t> Efficiency{0};

 protected:
  // A handler that never runs and has no data module: the stand-in of tests and tools that
  // only take what the pump queues.
  TKrnDEVMessageHandler();

  void Execute() override;

 private:
  TDM_44& DM();
  // The interpreter with this thread's module; -1 when it did not take the message.
  std::int32_t Interpret(TKrnMsgHandlerRec& MHR);
  // Interprets; a message not taken is logged as unknown, one taken is counted.
  std::int32_t InterpretOrLog(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length);
  void GeneralCommunicator(std::int32_t devId, TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                           std::int64_t length);
  void GeneralController(std::int32_t devId, TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                         std::int64_t length);
  void GeneralBaseStation(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length,
                          const addr_t& chainAddress);
  void BaseStationLink(TKrnMsgHandlerRec& MHR, std::int32_t Station, std::uint8_t State,
                       const std::string& LostText, const char* AlarmText);
  void GeneralDeviceLog(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length,
                        std::int64_t ElapsedMs);
  std::int32_t FillZoneObject(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length);
  bool ResolveZorviZone(TKrnMsgHandlerRec& MHR);
  void FindVekraSlave(TKrnMsgHandlerRec& MHR);
  void TimedStatistics(std::int32_t Remaining);
  void LogQueueReport(std::int32_t Count);

  const std::string fThreadName;
  TQueuedDevMessage* DPH = nullptr;
  TkrnDEVPacketHandler DPH2{};
  // Bytes of the previous message in the working record, cleared before the next one.
  std::size_t fWorkingBytes = 0;
  // Per-minute counters of the "atime_timedev" log.
  TDateTime fMinuteStart = 0;
  std::int32_t fMinuteCount = 0;
  std::int64_t fMinuteQueries = 0;
  TDateTime fLastQueueReport = 0;
};

// Creates the handler thread number Number unless Handler is set already.
void InitKrnDEVMsgHandler(TThreadPtr<TKrnDEVMessageHandler>& Handler, const TDM_44& maindb, void* Owner,
                          std::int32_t Number);
// The kernel's handler threads: Count of them, published as KrnDevMsgHandlerList.
void StartKrnDevMsgHandlers(const TDM_44& maindb, std::int32_t Count);
void FreeKrnDevMsgHandlers();

// The display text of a panel message: the names of events 292 and 287 for their two
// fixed forms, else the bytes in hex.
std::string ConvertpppkMsg2Text(const std::uint8_t* bytes, std::int32_t length);
// Non-zero bytes among buffer[position … position + count - 1], never at 16,384 or above.
std::int32_t CountNonZeroBytes(const std::uint8_t* buffer, std::int32_t position, std::int32_t count,
                               bool& firstNonZero);
// Whether the record's device speaks the RT protocol; may fill UTSubtype.
bool IsRtProtocolDevice(TKrnMsgHandlerRec& MHR);
// The id itself when positive, else the kernel's own user.
std::int32_t UserIdOrKernel(std::int32_t id);
// Writes the record as one event (queued through the request queue with queued).
void xMHR_2_log(TKrnMsgHandlerRec& MHR, const std::string& text, TDM_44& DM, bool queued, bool skipLoop);

}  // namespace qardoa::krn
