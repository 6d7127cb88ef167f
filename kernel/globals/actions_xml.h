// The application action template as stored for an application type.
#pragma once

#include <string>

namespace qardoa::krn {

// The stored actions XML merged with the new one: the text to store.
// pending: Kernel global parameters and helper routines
std::string composeActionsXML(const std::string& StoredXml, const std::string& NewXml);

}  // namespace qardoa::krn
