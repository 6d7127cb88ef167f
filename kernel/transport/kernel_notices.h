// Kernel notices to the clients: kernel event lines, XML notices to all clients and the
// communication log.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// pending: client transport and change propagation
void SendEVENTKERNEL(const std::string& Text);
void SendXmlDataToClients2(const std::string& Xml, std::int32_t Flag);
void SendDebugInfoToClients2(const std::uint8_t* Data, std::int32_t Length, const std::string& Label,
                             std::int32_t Direction, std::int32_t Flag);

}  // namespace qardoa::krn
