// The data module's card facts from the customer cache, and the writes of the card's
// individual password, key holder and info text: cache first, then one statement with
// bound values on the deferred-SQL thread.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/types/command_records.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// Whether the card is known; its state, extended state and state time.
bool xGetCustStatusInfo(TDM_44& DM, std::int32_t custId, std::int32_t& status,
                        std::int32_t& statusext, TDateTime& StateDT);
// The card's device, -1 for an unknown card.
std::int32_t xGetOpidByCustIdFromDB(TDM_44& DM, std::int32_t custId);
void xSavePasswordandXO(TDM_44& DM, std::int32_t CardId, const std::string& Password,
                        std::int32_t XO_Id, bool DoDropPassword, bool DoUpdateXO,
                        std::int32_t SavePrevPassMode);
void xSimpleSavePasswordsAndXO(TDM_44& DM, std::int32_t CardId, std::int32_t XO_Id,
                               const std::string& Pass, const std::string& PrevPass);
std::string xGetPassword(TDM_44& DM, std::int32_t CardId, bool GetLocally);
// The key holder stored with the password, -1 without the cache.
std::int32_t xGetPassXO(TDM_44& DM, std::int32_t CardId, std::string& Pass,
                        std::string& PrevPass);
void xSetCustInfo(TDM_44& DM, std::int32_t Id_Cust, const std::string& CustInfo);
// Fills the event record's card fields from its card; true when the card is cached.
bool xGetCustInfo3(TDM_44& DM, TKrnEventHandlerRec& EvHR);
// After an operator's arm or disarm answer, copies the card's password and key holder to
// the other cards of the radio device that stand in the same state; always false.
bool UpdateSarnixPassXOs(TDM_44& DM, TKrnMsgHandlerRec& MHR);

}  // namespace qardoa::krn
