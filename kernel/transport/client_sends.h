// A copy of every call of SendXmlDataToClientsByAcCode2, kept for the checks of units that
// tell the clients through it; the latest 1,024 calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/transport/client_broadcast.h"

namespace qardoa::krn {

struct TSentClientXml {
  std::string Xml;
  std::int32_t AcCode = 0;
};
void NoteSentClientXml(const std::string& Xml, std::int32_t AcCode);
std::vector<TSentClientXml> TakeSentClientXml();

}  // namespace qardoa::krn
