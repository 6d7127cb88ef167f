// The dictionaries the workstations load when they connect: the technical codes, the
// card-number ranges with the equipment serving each, and the alarm pots, which also
// refresh the kernel's pot list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// "<TecCodes>" from TEC_CODES; without a database connection, every named event code
// from 0 to 2061. Empty after a failure.
std::string xGetXmlTecList(TDM_44& DM);
// "<Ranges>" from PR_RANGES with the labels of each range's equipment; empty after a failure.
std::string xGetXmlRangesList(TDM_44& DM);
// The object cache's "<Ranges_V2>" document.
std::string xGetXmlRangesList2(TDM_44& DM);
// "<AlarmPots>" from TABLE283; the pots read, when there are any, replace the kernel's
// pot list whole. Without a database connection the document comes from that list.
std::string xGetXmlPotsList(TDM_44& DM, bool WriteToKrnLog);

}  // namespace qardoa::krn
