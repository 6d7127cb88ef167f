// The web servers' side of the client link: their registration answer and their requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TCorraNetServerMsgHandler;
struct TLinkInfo;
struct TKrnMemoryStream;

// pending: web-client protocol
// A web server's requests, before the dispatcher: true when handled. Records the code and
// gives the answer a test set (false: the dispatcher serves the request).
bool WebApiMessageRouter(TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
                         TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms);
std::vector<std::uint16_t> TakeWebApiRouterCodes();
void SetWebApiRouterAnswer(bool Answer);

// pending: web-client protocol
// Writes the web server's registration answer into Buffer; its length (0 until the
// protocol exists, and then nothing is answered). ServiceLink tells whether the link is a
// service link.
std::int32_t WebApiBuildRegistrationAnswer(const TLinkInfo& li, const std::string& KernelVersion, std::int32_t Bias,
                                           std::uint8_t* Buffer, std::int32_t Capacity, bool& ServiceLink);

}  // namespace qardoa::krn
