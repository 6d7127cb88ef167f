// The card's neighbour documents of the customer operations: its phone list, its key-holder
// list, its extended data and the long texts of the cached card.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/types/customer_records.h"

namespace qardoa::krn {

class TDM_44;

// pending: database operations: alarms, reactions and customers
// "<Телефоны>…</Телефоны>" of the owner without phones of ExclPhoneType; empty when the
// owner has none. Answers the text a test set for "xGetXmlPhones:<owner>:<type>".
std::string xGetXmlPhones(TDM_44& DM, std::int32_t owner_id, std::int32_t Owner_Type, std::int32_t ExclPhoneType);
// pending: database operations: alarms, reactions and customers
// The card's "<Хоз.Орган>" elements, wrapped in "<Хоз.Органы>" with AddAttr; empty when the
// card has none. Answers the elements a test set for "xGetXmlXoForCust:<card>".
std::string xGetXmlXoForCust(TDM_44& DM, std::int32_t custId, bool AddAttr);
// pending: database operations: alarms, reactions and customers
// The card's extended row; false when it has none. Answers the row a test set.
bool xGetAnothercustExtInfo(TDM_44& DM, std::int32_t Id_Cust, TkrnAnotherCustExt& CustExt);
void SetPendingCustExt(const TkrnAnotherCustExt& CustExt);
void ClearPendingCustExts();
// pending: database operations: alarms, reactions and customers
// Loads the long texts of the cached card; records the call.
bool xGetAnothercustBlobFields(TDM_44& DM, std::int32_t Id_Cust);

}  // namespace qardoa::krn
