// Messages to the client links of the kernel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// Sends Xml to every client link of application code AcCode.
void SendXmlDataToClientsByAcCode2(const std::string& Xml, std::int32_t AcCode, std::int32_t Flag);

// pending: Client transport and change propagation
// One call of SendXmlDataToClientsByAcCode2, kept until the client links exist.
struct TSentClientXml {
  std::string Xml;
  std::int32_t AcCode = 0;
};
std::vector<TSentClientXml> TakeSentClientXml();

}  // namespace qardoa::krn
