// Workstation documents of the data module that the request server hands out as they are.
#pragma once

#include <string>

namespace qardoa::krn {

class TDM_44;

// pending: Database operations: alarms, reactions and customers
// The XML list of card number ranges: the text a test set (empty by default).
std::string xGetXmlRangesList(TDM_44& DM);

}  // namespace qardoa::krn
