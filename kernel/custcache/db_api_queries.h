// Short statement sequences the data module runs for the caches and the login: a card's
// SMS notification phone, the number of several notification phones, the user-action
// journal, the server and file version check, and the login-ban checks. They work on the
// caller's writing transaction (a data module passes its own), so this cache does not
// depend on the data module. Texts from operators, clients and devices travel as bound
// parameters; only the kernel's own numbers are ever part of a statement text.
#pragma once

#include <cstdint>
#include <string>

#include "framework/database/firebird_client.h"
#include "kernel/globals/phone_key_texts.h"
#include "kernel/types/guid_text.h"

namespace qardoa::krn {

// StatusNotify of a phone record that keeps the stored status.
inline constexpr std::uint8_t kRecPhoneKeepStatus = 0xFF;

// A transaction of a data module as the helper queries use it.
class TDbApiTransaction {
 public:
  virtual ~TDbApiTransaction() = default;
  virtual bool Active() const noexcept = 0;
  virtual void Start() = 0;
  virtual void Commit() = 0;
  // The running transaction; raises when none runs.
  virtual TFbTransaction& Handle() = 0;
};

// True at once without a transaction; otherwise commits a running one and starts it anew.
// Failures are logged and answer false.
bool StartTranz(TDbApiTransaction* Query);
bool StopTranz(TDbApiTransaction* Query);

// Saves a card's notification phone (Code 0 deletes it), stamps the card and journals the
// change; the phone's id, -1 when nothing was saved. The integer after UserId is unused.
std::int32_t InsertPhone(TDbApiTransaction* Query, const TRecPhone& Phone, std::int32_t ProgNum,
                         std::int32_t UserId, std::int32_t Unused, const std::string& CompName);
// "number.zone" of the card (the number alone for a negative zone); empty when not found.
// Failures reach the caller.
std::string GetCustNumText(TDbApiTransaction& Query, std::int32_t CustId);
bool UpdAnotherCust_LastUpdateDT(TDbApiTransaction& Query, std::int32_t CustId);
// One row of the user-action journal USERACTIONSLOG.
void AddToProtokol(TDbApiTransaction& Query, const std::string& Text, std::int32_t ProgNum,
                   std::int32_t UserId, std::int32_t Unused, const std::string& CompName,
                   std::int32_t CustId);
// Gives the phones of the comma-separated id list the new number and journals each change;
// false, with nothing changed, when an item is no integer.
bool DelPhoneBranch(TDbApiTransaction* Query, const std::string& NewNumber,
                    const std::string& IdList, std::int32_t ProgNum, std::int32_t UserId,
                    std::int32_t Unused, const std::string& CompName);
// The stored number of the phone; empty when absent. Failures reach the caller.
std::string GetPhoneText(TDbApiTransaction& Query, std::int32_t PhoneId);

// Whether the engine and the database file belong together; never reports, answers false.
bool CheckServerVersions(TFbAttachment& Connection, std::string& EngineVersion,
                         std::string& FileVersion);
// The engine (major, minor) and file (ODS major, minor) pair is one the kernel accepts.
bool ServerVersionsMatch(std::int32_t EngineMajor, std::int32_t EngineMinor,
                         std::int32_t OdsMajor, std::int32_t OdsMinor) noexcept;

// The text a banned workstation is shown; empty when not banned.
std::string BanMessage(std::int32_t Banned, std::int32_t Minutes);
std::string IsBanConnect(TDbApiTransaction* Query, const TGuidBytes& Guid, std::int32_t ProgType);
// Counts a failed login (resets on success); the count, and the ban message once the limit
// is reached.
std::int32_t ActionAfterAuth(TDbApiTransaction* Query, const TGuidBytes& Guid,
                             std::int32_t ProgType, std::int32_t LoginSucceeded,
                             std::string& Message);
bool CreateAlarmBan(TDbApiTransaction* Query, const std::string& GuidText, std::int32_t ProgType,
                    std::int32_t AlarmType, const std::string& Ip, const std::string& CompName,
                    const std::string& Mac, std::string Login, const std::string& Ver,
                    const std::string& Info, std::int32_t UserId);

}  // namespace qardoa::krn
