// The device command sender's queue: the intake of command records, the internal queue
// sorted by server, device and arrival, the scan that sends each device at most one
// command at a time through ravix.so or a communication server (kv.so), what each send
// result means (retry, give up, failure report, GSM modem send state) and the per-result
// statistics. The sender thread (ravix_packet_sender.h) runs it; a test runs its steps on
// its own thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

class TkrnObjCh;

// Frees a command record with its extra buffer. A producer allocates the record with new
// and the extra buffer (CmdSize bytes) with malloc; the sender owns both once queued.
struct TKrnCmdDeleter {
  void operator()(TKrnCmdQueueHandlerRec* Cmd) const noexcept;
};
using TKrnCmdPtr = std::unique_ptr<TKrnCmdQueueHandlerRec, TKrnCmdDeleter>;
TKrnCmdPtr MakeKrnCmd();
// Bytes into CmdBuf, or into a new extra buffer when longer than CmdBuf; CmdSize set.
void SetKrnCmdBytes(TKrnCmdQueueHandlerRec& Cmd, const std::uint8_t* Data, std::int32_t Size);

// The send calls of ravix.so and kv.so the sender makes; a test puts its own in place
// where the real library cannot show a case (a raising call).
struct TRavixSendCalls {
  std::function<std::int32_t(std::uint64_t, const addr_t&, const std::uint8_t*)> cmd;
  std::function<std::int32_t(std::uint64_t, const addr_t&, std::int32_t, const std::uint8_t*)> xcmd;
  std::function<std::int32_t(std::uint64_t, const addr_t&, const std::uint8_t*, std::int32_t)> cmdl;
  std::function<std::int32_t(std::uint64_t, const addr_t&, const std::uint8_t*, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, std::int32_t)>
      cmdlq;
  std::function<std::int32_t(std::uint32_t, std::uint8_t, const void*, std::int32_t, std::int32_t&)> sendExKV;
};
TRavixSendCalls RavixSendLibraryCalls();

// The waiting points of a scan: the sender thread parks there (pauses, statistics reads,
// the spacing of sends on a short queue); true tells the scan to leave.
struct TScanWaits {
  std::function<bool(std::int32_t QueueCount)> BeforeStep;
};

// Message types of the command record.
inline constexpr std::int32_t Krn_MT_GSM_Ravix = -1;

// Commands of these codes carry passwords or keys: logs show their length only.
bool KrnCmdCarriesSecret(std::int32_t CmdCode);
// The command's bytes for a log: hexadecimal (with a blank before each byte when Spaced),
// or their count alone for a command that carries a secret.
std::string CmdBytesForLog(const TKrnCmdQueueHandlerRec& Cmd, bool Spaced);

// The send state of a GSM modem node: byte 0 of its LastSentCmdResult the modem's error
// flag, byte 1 its result code, byte 2 the state (0 none, 1 done, 2 failed or busy, 3 code
// 29); its LastPmCode the busy mark.
bool IsGsmModemReady(std::int32_t ModemId, std::int32_t& SendState, std::int32_t& Busy);
void SetDeviceLastCmd(std::int32_t DevId, std::int32_t Result);
bool UpdateSMSBMCmdResult(std::int32_t ServerId, std::int32_t ModemId, std::int32_t ErrorFlag,
                          std::int32_t Code, std::int32_t Busy);

class TRavixCmdQueue {
 public:
  static constexpr std::int32_t kCapacity = 24576;
  static constexpr std::int32_t kMaxCmdSize = 2048;
  static constexpr std::int32_t kIntakePerCycle = 256;
  static constexpr std::int32_t kFirstCountedResult = -116;
  static constexpr std::int32_t kLastCountedResult = 255;

  explicit TRavixCmdQueue(TRavixSendCalls Calls = RavixSendLibraryCalls());
  ~TRavixCmdQueue();
  TRavixCmdQueue(const TRavixCmdQueue&) = delete;
  TRavixCmdQueue& operator=(const TRavixCmdQueue&) = delete;

  // Prepares one record from the buffer by its message type and queues it; a record that
  // cannot be queued is logged and freed. False then.
  bool TakeIn(TKrnCmdQueueHandlerRec* Cmd);
  // Takes up to 256 records through Take (false when none is left) into the queue, each
  // once WaitForStats allows (true from it leaves); the records taken.
  std::int32_t Intake(const std::function<bool(TKrnCmdQueueHandlerRec*&)>& Take,
                      const std::function<bool()>& WaitForStats);
  // One pass over the queue; answers the number of sends made.
  std::int32_t Scan(const TScanWaits& Waits);

  std::int32_t PutCmdInternal(TKrnCmdQueueHandlerRec* Cmd, std::int32_t Number);
  bool DeleteCmdInternal(std::int32_t Index);
  std::int32_t NextCmdNumber();
  bool IsDeviceReadyForCmd(std::int32_t DevId, std::int32_t Interval);
  bool RefreshCmdPort(TKrnCmdQueueHandlerRec& Cmd);
  bool CheckRavixSentResult(TKrnCmdQueueHandlerRec& Cmd, bool LuidMode);
  // What follows a send through ravix.so (the result in ravix_res).
  void AfterLibrarySend(TKrnCmdQueueHandlerRec& Cmd, std::int32_t Number, const std::string& Label,
                        TDateTime SendStart, bool& SkipDevice);
  void SaveErrorC2File();
  bool GetCmdStatistics(std::int32_t WaitingInBuffer);
  void CountSendResult(std::int32_t Result);

  std::int32_t Count() const { return fCmdsCount.load(); }
  std::int32_t LastCmdNumber() const { return fCmd_Id.load(); }
  void SetLastCmdNumber(std::int32_t Value) { fCmd_Id.store(Value); }
  std::int32_t ErrorsCount(std::int32_t Result) const;
  std::int32_t MaxCmdTries() const { return fRavixMaxCmdTries; }
  bool GettingStats() const { return DoGettingCmdStats.load(); }
  // The record of queue position Index (null outside the queue).
  TKrnCmdQueueHandlerRec* CmdAt(std::int32_t Index) const;
  std::int32_t CmdNumberAt(std::int32_t Index) const;
  TDateTime LastErrUpdDT = 0;

 private:
#pragma pack(push, 1)
  struct TEntry {
    std::int32_t BSS_Id;
    std::int32_t DevKey;
    std::int32_t CmdNum;
    TKrnCmdQueueHandlerRec* Cmd;
  };
#pragma pack(pop)
  static_assert(sizeof(TEntry) == 20);
  static std::int32_t CompareCmdKeys(const void* Element, const void* Key);

  void Prepare(TKrnCmdQueueHandlerRec& Cmd, TkrnObjCh& Cache);
  std::string CmdLabel(const TKrnCmdQueueHandlerRec& Cmd, bool AtSend);
  bool HandleNoPort(TKrnCmdQueueHandlerRec& Cmd);
  void HandleEntry(std::int32_t Index, std::int32_t& SkipKey, bool& SkipDevice, std::int32_t& Sent);
  bool HandleGsmModemState(TKrnCmdQueueHandlerRec& Cmd, std::int32_t Number, bool& SkipDevice);
  void FinishGsmCommand(TKrnCmdQueueHandlerRec& Cmd, std::int32_t SendState);
  void SendThroughService(TKrnCmdQueueHandlerRec& Cmd, const std::string& Label);
  void SendThroughLibrary(TKrnCmdQueueHandlerRec& Cmd, std::int32_t Number, const std::string& Label,
                          std::int32_t& SkipKey, bool& SkipDevice);
  void AfterGsmModemSend(TKrnCmdQueueHandlerRec& Cmd, const std::string& Label);
  void ReportDriverFailure(TKrnCmdQueueHandlerRec& Cmd);

  TRavixSendCalls fCalls;
  std::array<std::int32_t, kLastCountedResult - kFirstCountedResult + 1> ErrorsC{};
  std::atomic<std::int32_t> fCmdsCount{0};
  std::unique_ptr<TEntry[]> fCmds;
  std::int32_t fRavixMaxCmdTries = 50;
  std::array<std::uint8_t, kMaxCmdSize> bbuf{};
  std::atomic<std::int32_t> fCmd_Id{-1};
  // Held whenever the queue changes, and by the statistics read from another thread.
  std::mutex IntBufCS;
  std::atomic<bool> DoGettingCmdStats{false};
};

}  // namespace qardoa::krn
