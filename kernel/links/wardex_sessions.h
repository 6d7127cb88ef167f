// The web service's connection sessions: a web server's link coming up and going.
#pragma once

#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// pending: outside-system links
// A web server's link came up; records the operator name and host.
void i_Wardex_LinkUp(const std::string& OperatorName, const std::string& Version, const std::string& HostName,
                     const std::string& Address, TDM_44* DM);
// pending: outside-system links
// The web server of that host and key went; records the host name and key.
void i_Wardex_LinkDown(const std::string& HostName, const std::string& AuthKey, TDM_44* DM);

// The recorded calls: "up" or "down" with "operator|host" or "host|key".
struct TWardexSessionCall {
  std::string What;
  std::string Text;
};
std::vector<TWardexSessionCall> TakeWardexSessionCalls();

}  // namespace qardoa::krn
