// The action templates of application types, kept in the database for the workstations.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// Stores the action template XML of an application type; the stored text.
// pending: Database operations: client feeds, persons and imports
std::string updateAppActionsXMLTemplate(TDM_44& DM, const std::string& Xml, std::int32_t AppId);

}  // namespace qardoa::krn
