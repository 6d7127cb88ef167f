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
// Tells the clients that a key holder changed; records the call.
void Pers_SendEvent(TDM_44& DM, const TKrnPersonInfo& PersonInfo);
// pending: database operations: client feeds, persons and imports
// Tells the clients that a photo changed (length 0 for a deleted one); records the call.
void Pers_SendPhotoEvent(TDM_44& DM, std::int32_t Id_Photo, std::int32_t Photo_Len, const TKrnMemoryStream& PhotoMS);
// pending: database operations: client feeds, persons and imports
// Loads the photo into the stream: the text a test set for it, else nothing.
void xGetXOPhoto(TDM_44& DM, TKrnMemoryStream& ms, std::int32_t idPhoto);
// pending: database operations: client feeds, persons and imports
// Dictionary labels: add, change, re-read and delete; each records the call, answers true.
bool xAddLabelsLabel(TDM_44& DM, std::int32_t NCNType, const std::string& Label_, std::int32_t Id, std::int32_t Ncn,
                     bool UpdateFromDB, bool AddInCache);
bool xUpdateLabelsLabel(TDM_44& DM, std::int32_t Id, std::int32_t Ncn, const std::string& Label_, bool UpdateFromDB,
                        std::int32_t isActive, const std::string& identBK);
bool xUpdateLabelsLabelFromDb(TDM_44& DM, std::int32_t Id, bool DoItInOpenedTr);
bool xDeleteLabels_AnyDicts(TDM_44& DM, std::int32_t aId, std::int32_t aTypeDict, std::int32_t aTypeObject,
                            bool UpdateFromDB);
// pending: database operations: client feeds, persons and imports
// Reloads every address of the owner; records the call.
bool xAddAddressFromDbByOwner(TDM_44& DM, std::int32_t Id_Owner, bool DoItInOpenedTr);
// pending: database operations: client feeds, persons and imports
// The XML list of scenarios: the text a test set (empty by default).
void ssGetAllScripts(TDM_44& DM, std::string& Text);

}  // namespace qardoa::krn
