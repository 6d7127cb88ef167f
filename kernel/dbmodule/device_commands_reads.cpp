// The module's base-station connection type and its device-command hand-over.
#include <span>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

// pending: Kernel database module: core and start-up load
std::int32_t TDM_44::xGetBSConnectionType(std::int32_t BsId) {
  NotePendingCall("xGetBSConnectionType", {BsId});
  return static_cast<std::int32_t>(PendingAnswer("xGetBSConnectionType", 0).Value);
}

// pending: Kernel database module: core and start-up load
bool TDM_44::xEnqueueRavixCmd(const TKrnEventHandlerRec& Rec, std::int32_t CmdSize, const std::uint8_t* Cmd,
                              bool SkipGPRSConCheck) {
  const std::size_t count = Cmd != nullptr && CmdSize > 0 ? static_cast<std::size_t>(CmdSize) : 0;
  NotePendingCall("xEnqueueRavixCmd", {Rec.ComDevId, Rec.OP_id, CmdSize, SkipGPRSConCheck ? 1 : 0},
                  BufToHexStrSep(std::span(Cmd, count), ' '));
  return true;
}

}  // namespace qardoa::krn
