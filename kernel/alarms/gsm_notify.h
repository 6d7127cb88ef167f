// The SMS notification thread's intake: producers on any thread register an event of a
// card, which the thread later turns into texts for the card's subscribed phones.
// pending: SMS notification thread — the intake notes each call; no thread runs yet.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qardoa::krn {

class TKrnGsmNotify {
 public:
  // Registers an event of a card; true when it was buffered. pmCode -2: the card's
  // contract is suspended.
  bool AddGsmNotify(const std::string& NameFuncCall, std::int32_t id_cust, std::int32_t pmCode,
                    const std::string& AddInfo, std::int32_t Id_XO, std::int32_t XO_Num,
                    const std::string& phone, const std::string& operatorName);
};

// The single instance; null while no SMS thread exists.
extern std::atomic<TKrnGsmNotify*> KrnGsmNotify;

}  // namespace qardoa::krn
