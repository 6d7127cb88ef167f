// The card's extended data and the long texts of the cached card (the phone and key-holder
// lists are in brief_documents.h).
#pragma once

#include <cstdint>
#include <string>

#include "kernel/dbops/brief_documents.h"
#include "kernel/types/customer_records.h"

namespace qardoa::krn {

class TDM_44;

// pending: database operations: alarms, reactions and customers
// The card's extended row; false when it has none. Answers the row a test set.
bool xGetAnothercustExtInfo(TDM_44& DM, std::int32_t Id_Cust, TkrnAnotherCustExt& CustExt);
void SetPendingCustExt(const TkrnAnotherCustExt& CustExt);
void ClearPendingCustExts();
// pending: database operations: alarms, reactions and customers
// Loads the long texts of the cached card; records the call.
bool xGetAnothercustBlobFields(TDM_44& DM, std::int32_t Id_Cust);

}  // namespace qardoa::krn
