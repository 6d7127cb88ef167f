#include "kernel/interpreter/ravix_packet_sender.h"

#include <exception>

#include "framework/base/format.h"
#include "kernel/globals/device_traffic.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/hardware/ravix_binding.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kPauseStepMs = 500;
constexpr std::int32_t kStatsStepMs = 20;
constexpr std::int32_t kShortQueue = 9;
constexpr std::int32_t kBusyQueue = 16;

}  // namespace

TRavixPacketSender::TRavixPacketSender(void* AOwner, TRavixSendCalls Calls)
    : TGlobalThreadNotBD(AOwner, "TRavixPacketSender"), fQueue(std::move(Calls)) {}

TRavixPacketSender::~TRavixPacketSender() {
  try {
    if (Started() && !Finished()) {
      Terminate();
      WaitFor();
    }
    KrnRavixCmdQueueCount.store(0);
    const std::int32_t waiting = GetGTMsgBufferCount();
    const std::int32_t queued = fQueue.Count();
    if (waiting + queued > 0)
      KrnLogError("TRavixPacketSender.Destroy ", Format("Потеряно команд - %d+%d", waiting + queued, queued));
    void* msg = nullptr;
    while (GetGTMsgFromBuffer(msg)) TKrnCmdDeleter()(static_cast<TKrnCmdQueueHandlerRec*>(msg));
  } catch (const std::exception& E) {
    KrnLogError("TRavixPacketSender.Destroy", E.what());
  }
}

std::int32_t TRavixPacketSender::GetQueueCount() const { return GetGTMsgBufferCount() + fQueue.Count(); }

bool TRavixPacketSender::GetCmdStatistics() { return fQueue.GetCmdStatistics(GetGTMsgBufferCount()); }

bool TRavixPacketSender::UpdateSMSBMCmdResult(std::int32_t ServerId, std::int32_t ModemId, std::int32_t ErrorFlag,
                                              std::int32_t Code, std::int32_t Busy) {
  return krn::UpdateSMSBMCmdResult(ServerId, ModemId, ErrorFlag, Code, Busy);
}

void TRavixPacketSender::UpdateQueueCount() { KrnRavixCmdQueueCount.store(GetQueueCount()); }

bool TRavixPacketSender::WaitPoint() {
  inpause = true;
  if (ExitFromOurThread()) return true;
  inpause = false;
  bool paused = false;
  while (KrnDevTrafficPause.load()) {
    paused = true;
    if (Terminated()) return true;
    KrnWaitForFlags([this] { return !KrnDevTrafficPause.load() || Terminated(); },
                    std::chrono::milliseconds(kPauseStepMs));
  }
  if (paused) KrnSleep(kStatsStepMs);
  while (fQueue.GettingStats() && !Terminated()) KrnSleep(kStatsStepMs);
  return Terminated();
}

std::int32_t TRavixPacketSender::Intake() {
  return fQueue.Intake(
      [this](TKrnCmdQueueHandlerRec*& Cmd) {
        void* msg = nullptr;
        if (!GetGTMsgFromBuffer(msg)) return false;
        Cmd = static_cast<TKrnCmdQueueHandlerRec*>(msg);
        return true;
      },
      [this] {
        while (fQueue.GettingStats()) {
          if (ExitFromOurThread()) return true;
          KrnSleep(10);
        }
        return false;
      });
}

void TRavixPacketSender::Execute() {
  inpause = false;
  fLongDelay = 100;
  fShortDelay = 20;
  while (!Terminated()) {
    try {
      // Sending is forbidden while the kernel starts, stops or waits for its database.
      while (KrnCmdSendingForbidden.load() || KrnDevTrafficPause.load()) {
        inpause = true;
        if (ExitFromOurThread()) return;
        KrnWaitForFlags([this] { return (!KrnCmdSendingForbidden.load() && !KrnDevTrafficPause.load()) || Terminated(); },
                        std::chrono::milliseconds(kPauseStepMs));
        DoSleep(false, -1);
      }
      inpause = false;
      UpdateQueueCount();
      Intake();
      TScanWaits waits;
      waits.BeforeStep = [this](std::int32_t Count) {
        if (WaitPoint()) return true;
        if (Count <= kShortQueue) KrnSleep(50);
        UpdateQueueCount();
        return false;
      };
      const std::int32_t sent = fQueue.Scan(waits);
      ++fScans;
      UpdateQueueCount();
      if (WaitPoint()) return;
      DoSleep(sent > 0 || GetQueueCount() > kBusyQueue, 0);
    } catch (const std::exception& E) {
      KrnLogError("TRavixPacketSender.Execute", E.what());
      DoSleep(false, 0);
    }
  }
}

TThreadPtr<TRavixPacketSender> StartRavixPacketSender(void* Owner) {
  TThreadPtr<TRavixPacketSender> sender = TThread::Create<TRavixPacketSender>(Owner);
  KrnRavixPacketSender.store(sender.get());
  return sender;
}

void DetachRavixPacketSender(TRavixPacketSender* Sender) {
  TGTforGlobal* expected = Sender;
  KrnRavixPacketSender.compare_exchange_strong(expected, nullptr);
}

}  // namespace qardoa::krn
