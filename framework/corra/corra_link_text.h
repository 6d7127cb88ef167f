// Pieces that client and server links share: their log lines, the WHOIS answer and the
// connection texts of the console listings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "framework/corra/corra_msg.h"
#include "framework/system/app_log.h"

namespace qardoa {

// "<Tag>[%x] <Text>" into the application log at Level.
void CorraLinkLog(std::string_view Tag, std::uint64_t Handle, TLogLevel Level,
                  std::string_view Text);
// Trace for keep-alive traffic, debug for everything else.
inline TLogLevel CorraServiceLevel(const TCorraMsg& Msg) {
  return Msg.Service() ? llTrace : llDebug;
}
// Turns Msg into WHOIS_REPLY: the program's code, then its detailed information text
// filling the rest of the body.
void CorraBuildWhoisReply(TCorraMsg& Msg);
// "dd.mm.yyyy hh:mm:ss", or "-" when not connected.
std::string CorraConnectTimeText(TDateTime Connected);
// Now minus the connect time as "%.2d:%.2d:%.2d", hours counted past 24.
std::string CorraConnectedForText(TDateTime Connected);

}  // namespace qardoa
