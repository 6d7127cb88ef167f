// The data module's card state writes: the customer cache first, then one UPDATE of
// AnotherCust on the deferred-SQL thread and the notice to the clients; and the card's
// last alarm action code.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/types/command_records.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// Request flags a card id may carry in its high bits.
inline constexpr std::int32_t kCardIdSetArmRequest = 0x20000000;
inline constexpr std::int32_t kCardIdClearArmRequest = 0x40000000;
inline constexpr std::int32_t kCardIdFlags = 0x60000000;
inline constexpr std::int32_t kCardIdMask = static_cast<std::int32_t>(0x9FFFFFFF);

// A negative state leaves that state as it is; true when the UPDATE was queued.
bool xUpdateCustState2(TDM_44& DM, std::int32_t CardId, std::int32_t newState,
                       std::int32_t NewExtState, bool SendInfo2Clients, std::int32_t Tag,
                       std::int32_t OP_Id, std::int32_t Shl_Id, bool DoDropAlarmReact);
// The same write that also stores the key holder of the change.
bool xUpdateCustState2_1(TDM_44& DM, std::int32_t Cust_Id, std::int32_t newState,
                         std::int32_t NewExtState, std::int32_t Curr_XoId, bool SendInfo2Clients,
                         bool DoDropAlarmReact);
// The awaited-event handler's write; the record's card fields follow.
bool xUpdateCustState3(TDM_44& DM, TKrnEventHandlerRec& EvHR, std::int32_t newState,
                       std::int32_t NewExtState);
bool xUpdateCustAlarmAction(TDM_44& DM, std::int32_t CardId, std::int32_t EventCode,
                            std::int32_t mode);
// True, with the code, when the card's last alarm action is 11 or more.
bool xGetCustAlarmAction(TDM_44& DM, std::int32_t CardId, std::int32_t& EventCode);

// The pauses of a card, its contract and its service firm, as the card cache holds them.
struct TPauseParams {
  bool CustIsPaused = false;
  TDateTime CustPauseStartDate = 0;
  TDateTime CustPauseFinishDate = 0;
  bool ContractIsPaused = false;
  TDateTime ContractPauseStartDate = 0;
  TDateTime ContractPauseFinishDate = 0;
  bool SupportIsPaused = false;
  TDateTime SupportPauseStartDate = 0;
  TDateTime SupportPauseFinishDate = 0;
};

// Event codes of a refused arm request.
inline constexpr std::int32_t kArmRefusedInvalidContract = 559;
inline constexpr std::int32_t kArmRefusedPaused = 560;

// 1 when the card's arm request may proceed, -1 when a pause or an invalid contract
// refuses it; with EditMHR the record carries the refusal's class and code. PauseParams,
// when given, receives the pauses as read.
std::int32_t xChekContractsAndCustsForArmRequest(TDM_44& DM, TKrnMsgHandlerRec& MHR, bool EditMHR,
                                                 TPauseParams* PauseParams = nullptr);
// Stores the card's map position (decimal integer texts) in the cache and, unless the card
// workstation (application 8) sent it, in the database; then tells the clients.
void SetCustCoord(TDM_44& DM, std::int32_t Id_Cust, const std::string& Lat, const std::string& Lon,
                  std::int32_t aAppId);

}  // namespace qardoa::krn
