// The action templates of application types, kept in the database for the workstations.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// Merges Xml into the template stored for application AppId (OBJECTS_PROPERTIES of its
// application object) and stores the result; the stored text.
std::string updateAppActionsXMLTemplate(TDM_44& DM, const std::string& Xml, std::int32_t AppId);

}  // namespace qardoa::krn
