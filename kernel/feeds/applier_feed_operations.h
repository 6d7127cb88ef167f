// The data module's person, key, label, address, card and scenario operations that the
// data-change applier calls after a change in the database.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/feeds/customer_card_document.h"
#include "kernel/feeds/key_holder_document.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

class TDM_44;

// pending: database operations: client feeds, persons and imports
// The access-control panel of a zone; answers what a test set (false by default).
bool GetOPidByZoneId(TDM_44& DM, std::int32_t ZoneId, std::int32_t& OPid);
// pending: database operations: client feeds, persons and imports
// Loads the photo into the stream: the text a test set for it, else nothing.
void xGetXOPhoto(TDM_44& DM, TKrnMemoryStream& ms, std::int32_t idPhoto);
// pending: database operations: client feeds, persons and imports
// Re-reads a dictionary label from the database; records the call, answers true.
bool xUpdateLabelsLabelFromDb(TDM_44& DM, std::int32_t Id, bool DoItInOpenedTr);
// pending: database operations: client feeds, persons and imports
// Reloads every address of the owner; records the call.
bool xAddAddressFromDbByOwner(TDM_44& DM, std::int32_t Id_Owner, bool DoItInOpenedTr);
// pending: database operations: client feeds, persons and imports
// The XML list of scenarios: the text a test set (empty by default).
void ssGetAllScripts(TDM_44& DM, std::string& Text);

}  // namespace qardoa::krn
