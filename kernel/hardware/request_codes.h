// What the request thread does for each request code, one routine per code, on the
// thread's own data module.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/types/channel_packets.h"

namespace qardoa::krn {

class TDM_44;

struct TXmlRequestContext {
  TDM_44& DM;
  std::string ThreadName;
  // The request's mode (code 1 reads it).
  std::int32_t Mode = 0;
  // Work record of code 14.
  TkrnNetnodePacketHandlerRec& idPckt;
};

// Runs one request; false when the code has no branch. Codes 0 to 5 log their own
// failures; other failures reach the caller.
bool RunKrnRequest(TXmlRequestContext& Ctx, std::int32_t Code, const std::string& Text);

// The text of a command error event: the command's name, or the transport result in
// quotes, then " Код=0x" and the result's low byte in two hex digits.
std::string CmdErrorText(std::int32_t CmdCode, std::int32_t RavixErrCode);

}  // namespace qardoa::krn
