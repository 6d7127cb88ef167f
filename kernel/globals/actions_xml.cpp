#include "kernel/globals/actions_xml.h"

namespace qardoa::krn {

// pending: Kernel global parameters and helper routines
std::string composeActionsXML(const std::string&, const std::string& NewXml) { return NewXml; }

}  // namespace qardoa::krn
