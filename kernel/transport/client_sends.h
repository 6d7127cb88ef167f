// Messages to the client links of the kernel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// Sends Xml to every client link of application code AcCode.
void SendXmlDataToClientsByAcCode2(const std::string& Xml, std::int32_t AcCode, std::int32_t Flag);

// The communication log of the clients that follow it: Data went to (Direction 1) or came
// from (0) the device Label.
void SendDebugInfoToClients2(const std::uint8_t* Data, std::int32_t Length, const std::string& Label,
                             std::int32_t Direction, std::int32_t Flag);
// Tells every client that the device DevId failed.
void SendDeviceFailWarningToClients(std::int32_t DevId, const std::string& FailText,
                                    const std::string& RangeList, std::int32_t Param);
// A line of the operator terminals' information panel; Link -1 reaches all clients.
void DoUpdateRARMTermInfo(const std::string& Source, const std::string& Data, std::int32_t ObjId,
                          std::int32_t LineMark, std::int32_t Flag, std::int32_t Link);

// pending: Client transport and change propagation
// One call of SendXmlDataToClientsByAcCode2, kept until the client links exist.
struct TSentClientXml {
  std::string Xml;
  std::int32_t AcCode = 0;
};
std::vector<TSentClientXml> TakeSentClientXml();

}  // namespace qardoa::krn
