// TKrnCorraSender, the client sender thread: producers pack what they want sent into one
// queue item and return at once; the thread drains its ring, 64 items a pass, holds items
// with a delay in its delayed list until they are due, and sends each by its kind (to one
// link, to an operator's or an application code's links, to every client, or a terminal
// text to the reaction terminals). Every 3 seconds it also hands the pending event sounds
// to the duty workstations.
//
// A push copies the caller's data and answers true when the item is in the ring; while the
// kernel is not running, or with the ring full (24,575 items), nothing is queued.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/core/thread_without_database.h"
#include "kernel/globals/compressed_frame.h"

namespace qardoa::krn {

inline constexpr std::int32_t kSenderModeBinary = 1;
inline constexpr std::int32_t kSenderModeStateSet = 2;
inline constexpr std::int32_t kSenderModeData = 4;
inline constexpr std::int32_t kSenderModeCompressed = 8;
inline constexpr std::int32_t kSenderModeBalance = 16;
inline constexpr std::int32_t kSenderModeTerminal = 64;

inline constexpr std::int16_t kUpdateStatesPacketCode = 1354;  // crrUpdateStatesPacket
inline constexpr std::int16_t kTerminalMessageCode = 1116;  // crrTerminalMessage
inline constexpr std::int16_t kTerminalBalanceCode = 1118;  // crrTerminalBalance011
inline constexpr std::int16_t kSoundByEventCode = 1634;  // crrSoundByEvent
inline constexpr std::int32_t kSenderItemsPerPass = 64;
inline constexpr std::int32_t kSenderSoundPeriodMs = 3000;
inline constexpr std::int32_t kSenderMaxDelayMs = 60000;
inline constexpr std::int32_t kSenderFrameBuffer = 65536;
inline constexpr std::size_t kSoundPairsLimit = 128;

// One queue item.
struct TkrnCorraMSGStruct {
  std::int32_t acCode = -1;
  std::uint64_t Link = 0;
  std::int32_t OP_id = -1;
  std::int32_t cust_id = -1;
  std::int64_t param1 = 0;
  std::int32_t CrrCode = 0;
  std::int32_t Mode = 0;
  std::vector<std::uint8_t> pbuf;  // DataSize is its size
  std::string uXML;
  std::int32_t Delay = 0;
  TDateTime MsgSendDT = 0;
  std::uint8_t InDebug = 0;
};

// The number of items in the sender's ring, published after every item and pass.
extern std::atomic<std::int32_t> CorraSenderQueueCount;

class TKrnCorraSender : public TGlobalThreadNotBD {
 public:
  // The clock of the delays and of the 3-second step; the kernel clock unless a test sets one.
  using TClock = std::function<TDateTime()>;

  explicit TKrnCorraSender(void* AOwner);
  ~TKrnCorraSender() override;

  bool PushMSG(std::int32_t acCode, std::uint64_t Link, std::int32_t OP_id, const std::string& XML,
               std::uint8_t InDebug, std::int32_t Delay);
  bool PushMSG2(std::int32_t acCode, std::uint64_t Link, std::int32_t OP_id, std::int32_t cust_id,
                std::int32_t param1, std::int16_t CrrCode);
  bool PushTermData(const std::string& XML, std::uint64_t Link, bool Balance);
  bool PushBinData(std::int32_t acCode, std::uint64_t Link, std::int32_t Mode, std::int32_t DataSize,
                   std::int16_t CrrCode, const void* Data);
  bool PushMSData(const TKrnMemoryStream* Stream, std::int32_t CrrCode, std::uint64_t Link,
                  const std::string& EndXML, std::int64_t SizeLimit);
  bool PushMSDataByAcCode2(const TKrnMemoryStream* Stream, std::int32_t CrrCode, const std::string& EndXML,
                           std::int32_t acCode, std::int64_t SizeLimit);
  bool PushMSData3(const std::string& Text, std::int32_t CrrCode, std::uint64_t Link, const std::string& EndXML);

  // The sender's own sends.
  static bool SendBinDataToClientByLink(std::uint64_t Link, std::int32_t Code, std::int32_t Size,
                                        const std::uint8_t* Data);
  static bool SendBinDataToClientsByApCode(std::int32_t acCode, std::int32_t Code, std::int32_t Size,
                                           const std::uint8_t* Data);
  static void SendXmlDataToClientsByOperator2(const std::string& Text, std::int32_t OP_id);
  static void SendXmlDataToClientsByAcCode2(const std::string& Text, std::int32_t acCode);

  void SetClock(TClock Clock);
  // Passes of the send loop so far.
  std::uint64_t Passes() const noexcept { return fPasses.load(); }

 protected:
  void Execute() override;

 private:
  bool Put(std::unique_ptr<TkrnCorraMSGStruct> Item, const char* Where);
  TDateTime ClockNow() const;
  std::unique_ptr<TkrnCorraMSGStruct> NextItem(TDateTime PassStart);
  void SendItem(TkrnCorraMSGStruct& Item);
  void SendBinaryItem(const TkrnCorraMSGStruct& Item);
  void SendDataItem(const TkrnCorraMSGStruct& Item);
  void SendXmlItem(const TkrnCorraMSGStruct& Item);
  void SendTerminalItem(const TkrnCorraMSGStruct& Item);
  void SoundStep();

  // Items not yet due, oldest first; the sender thread's own.
  std::vector<std::unique_ptr<TkrnCorraMSGStruct>> DeferredList;
  TDateTime timeSendSoundEvent = 0;
  mutable std::mutex fClockLock;
  TClock fClock;
  std::atomic<std::uint64_t> fPasses{0};
};

// Sends to every live link (with Mode bit 1 only to the state-packet codes 4, 6, 12, 15,
// 24, 25, 26, 29, 30, 99 and 155); true when no send failed.
bool SendBinDataToAllClients(std::int32_t Mode, std::int32_t Code, std::int32_t Size, const std::uint8_t* Data);

// Creates the kernel's sender when there is none.
void IniTKrnCorraSender(void* AOwner = nullptr);
// Drops the kernel's reference at stop; the sender ends once no push holds it.
void DoneKrnCorraSender();
// The kernel's sender; none while it does not exist.
std::shared_ptr<TKrnCorraSender> KrnCorraSender();

}  // namespace qardoa::krn
