// The SMS notification thread's intake: producers on any thread register an event of a
// card, which the thread later turns into texts for the card's subscribed phones.
// pending: SMS notification thread — the intake notes each call; no thread runs yet.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TKrnGsmNotify {
 public:
  virtual ~TKrnGsmNotify() = default;
  // Registers an event of a card; true when it was buffered. pmCode -2: the card's
  // contract is suspended.
  bool AddGsmNotify(const std::string& NameFuncCall, std::int32_t id_cust, std::int32_t pmCode,
                    const std::string& AddInfo, std::int32_t Id_XO, std::int32_t XO_Num,
                    const std::string& phone, const std::string& operatorName);
  // Asks the thread to end and waits at most WaitMs for it; true when it has ended.
  virtual bool StopAndWait(std::int32_t WaitMs);

  // When the thread last renewed its list of senders.
  std::atomic<TDateTime> lastUpdArrSender{0};
  // The owner it was made with.
  void* componentForInit = nullptr;
};

// The single instance; null while no SMS thread exists.
extern std::atomic<TKrnGsmNotify*> KrnGsmNotify;

// Makes the SMS notification thread with its owner and publishes it.
void InitGsmNotifySender(void* AOwner);
// Takes Thread as the published instance, owned here; false (Thread dropped) while
// another one is published.
bool InstallGsmNotifySender(std::unique_ptr<TKrnGsmNotify> Thread);
// Stops the published thread, waiting at most WaitMs, then frees it and clears the
// instance; false, with the thread left as it is, when it did not end in time.
bool DoneGsmNotifySender(std::int32_t WaitMs);

}  // namespace qardoa::krn
