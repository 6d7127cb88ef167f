// The access questions of the interpreter and the channel threads: a reader's access zone,
// the key holder of a code, whether a code opens a zone (and is an emergency key), whether
// a code is the technician's. They answer from the key, sanction and access-zone caches;
// only the reader-to-zone look-ups fall back to the database.
//
// A key that is not active, or whose validity window (when set) excludes now, grants
// nothing and is no emergency key: the key cache may hold such keys.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;
struct TKrnMsgHandlerRec;

// The reader's access zone from the database; -1 when none or on error.
std::int32_t GetAZIdByReaderID(TDM_44& DM, std::int32_t ReaderId);
// The label of the object from the database; empty on error.
std::string GetAZLabelById(TDM_44& DM, std::int32_t Id);
// The reader's access zone and its label: from the access-zone cache when it exists, else
// from the database (no row: zone 0, empty label, true).
bool GetAzLabelAndId_ByReaderId(TDM_44& DM, std::int32_t ReaderId, std::int32_t& AzId, std::string& AzLabel);
// The holder of the first usable key with the code; true when there is one.
bool xGetFirstXObyPIN(TDM_44& DM, std::int64_t PinCode, std::int32_t& XoId);
// Whether the code opens the zone behind device OpId; with no zone, the zones of the
// device's children are tried and ZoneId ends at the granting one. XoRights is always -1.
bool xIsZoneAccessGranted(TDM_44& DM, std::int32_t OpId, std::int32_t& ZoneId, std::int64_t PinCode,
                          std::int32_t& XoId, std::int32_t& XoRights, bool& IsEmergencyKey);
// The access question of one decoded message: by its code, or by its key-holder number;
// with DoScanAllZones the panel's internal zones are tried as well. Fills the message's
// Cust_CurrentXoId (and zoneId when a zone granted).
bool xIsZoneAccessGranted2(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::int32_t& XoRights, bool& IsEmergencyKey,
                           bool DoScanAllZones);
// Whether one of the card's key holders owns the code (its key of owner type 1); the last
// such holder goes to XoId, -1 when none.
bool xCheckZoneXOKey(TDM_44& DM, std::int32_t CustId, std::int32_t ZoneId, std::int64_t PinCode,
                     std::int32_t& XoId);
// Whether the code belongs to the technician of the device's card, climbing from a module
// or a subtype 4 or 200-251 panel to the panel above; CustId is the card of the last panel.
bool xCheckPinCodeByTechnicsKey(TDM_44& DM, std::int32_t OpId, std::int64_t PinCode, std::int32_t& XoId,
                                std::int32_t& CustId);
// Whether the holder has an emergency key among his sanctions in the zone.
bool xCheckEmergencyKeyByXO(TDM_44& DM, std::int32_t XoId, std::int32_t ZoneId);

}  // namespace qardoa::krn
