// The references of the kernel's worker threads that the start fills and the stop clears:
// one slot per thread, named after its class.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/thread_base.h"

namespace qardoa::krn {

class TGTforGlobal;

// The slots in the order the stop clears them.
inline constexpr std::string_view kKrnThreadSlots[] = {
    "TCorraNetClientMsgHandler", "TTimerReportEventHandler", "TOperativeReportHandler",
    "TTaskSkdExportEventHandler", "TTimerTasksEventHandler", "TKrnDEVMessageHandler",
    "TKrnNetnodeMessageHandler", "TKrnCorraSender", "TKrnGPSMessageHandler",
    "TCockedEventHandler", "TKrnAlarmsHandler", "TKrnSarnixHandler", "TKrnMediatorHandler",
    "TKrnSQLQueryHandler", "TKrnAlarmMediatorHandler", "TGSMMsgHandler",
    "TKrnRemoteUpdateQueue", "TKrnMixorHandler", "TQZEPHGPRSSender",
    "TKrnThrCustStateChecker", "TThrHWTester", "TKrnThrStateUpdater",
    "TKrnRAVIXExtractor", "TKrnMpoAlarmsHandler", "TKrnThrObjConfUpdater",
    "TTaskListFailureEventHandler", "TKrnGsmNotify", "TRavixPacketSender"};

class TKrnThreadRegistry {
 public:
  // Takes a started thread into its slot; a thread in the slot already is asked to end.
  void Put(std::string_view Slot, TThreadPtr<TThread> Thread, TGTforGlobal* Queue = nullptr);
  bool Has(std::string_view Slot) const;
  std::size_t Count() const;
  // Calls Visit with the slot's thread when it is a kernel worker thread, under the
  // registry's lock; false for an empty slot or another kind of thread.
  bool VisitWorker(std::string_view Slot, const std::function<void(TGTforGlobal&)>& Visit) const;
  // Closes the slot's queue (producers are refused from then on); nothing for an empty slot.
  void StopQueue(std::string_view Slot);
  // Asks the slot's thread to end without waiting.
  void AskToEnd(std::string_view Slot);
  // Clears the slot: its thread, asked to end, waits for Join.
  void Clear(std::string_view Slot);
  // Joins every cleared thread, each for at most Limit; a thread still running then is
  // logged and kept until the process ends, so nothing it uses is freed under it.
  void Join(std::chrono::milliseconds Limit);

 private:
  struct TSlot {
    std::string Name;
    TThreadPtr<TThread> Thread;
    TGTforGlobal* Queue = nullptr;
  };
  TSlot* Find(std::string_view Slot);
  const TSlot* Find(std::string_view Slot) const;

  mutable std::mutex fLock;
  std::vector<TSlot> fSlots;
  std::vector<TSlot> fEnding;
  std::vector<TSlot> fStragglers;
};

// The kernel's one registry.
TKrnThreadRegistry& KrnThreads();

}  // namespace qardoa::krn
