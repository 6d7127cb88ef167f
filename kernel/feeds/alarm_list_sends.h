// The whole current sets of active alarms, operator requests, mobile-object alarms and
// customer groups for workstations: fixed-size binary records closed by an XML end marker.
// The alarm, request and mobile-object blocks come packed from the duty-officer packets;
// the group lists are built from the card cache.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// Active alarms from the database procedure GET_ALARMS, to all clients (1330,
// "<AlarmDataEnd/>") or, when ToMemory, appended to *tms; false when the read did not run.
bool xSendAllAlarms2(TDM_44& DM, std::uint64_t Link, std::string* tms, bool ToMemory);
// The same from the in-memory alarm table; *tms is cleared first; false without tms.
bool xSendAllAlarms21(TDM_44& DM, std::uint64_t Link, std::string* tms, bool ToMemory);
// The packed alarm block to Link (1362, no marker); true when nothing was to be sent.
bool xSendAllAlarms3(TDM_44& DM, std::uint64_t Link);
// The packed request block to Link (1356, "<RequestData3End/>"); the marker goes alone
// when there is no block.
bool xSendAllReqs(TDM_44& DM, std::uint64_t Link);
// The packed mobile-object alarm block to Link (1340, "<AlarmData4End/>"); nothing at all
// without a block.
bool xSendMPOAlarms(TDM_44& DM, std::uint64_t Link);
// The customer groups (1378, "<SCG_ListEnd/>") and memberships (1379,
// "<SCG_MembersEnd/>") into *tms (cleared first), sent to all clients unless ToMemory;
// false without tms.
bool xSendAllSCG(TDM_44& DM, std::uint64_t Link, std::string* tms, bool ToMemory);
bool xSendAllSCG_Members(TDM_44& DM, std::uint64_t Link, std::string* tms, bool ToMemory);

}  // namespace qardoa::krn
