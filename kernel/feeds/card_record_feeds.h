// The customer cards as the workstations keep them: 386-byte card forms under 342 closed
// by "<CUSTSEND/>", every card to one link or one changed card to every operator program.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// Every card of the database, to Link, or appended to *tms1 when ToMemory (nothing sent);
// true when the read completed.
bool xSendAllAnotherCust(TDM_44& DM, std::uint64_t Link, std::string* tms1, bool ToMemory);
// One card, from the card cache or the database, to every client of the operator programs;
// true when the record was built and handed to the sends.
bool xSendAnotherCustById(TDM_44& DM, std::int32_t custId, bool ByCache);
// Every cached card appended to *tms1 (the cache's own form); Link and ToMemory play no part.
bool xSendAllAnotherCust2(TDM_44& DM, std::uint64_t Link, std::string* tms1, bool ToMemory);

}  // namespace qardoa::krn
