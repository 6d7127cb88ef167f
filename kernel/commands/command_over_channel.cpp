#include "kernel/commands/command_over_channel.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Device commands and awaited events
bool KrnRunCommandOverValidChannel(std::int32_t DevId, std::int32_t CmdCode, TDM_44&, std::int32_t Num,
                                   const std::string& Params, std::string& Error) {
  NotePendingCall("KrnRunCommandOverValidChannel", {DevId, CmdCode, Num}, Params);
  const TPendingAnswer a = PendingAnswer("KrnRunCommandOverValidChannel", 1);
  Error = a.Value != 0 ? std::string() : a.Text;
  return a.Value != 0;
}

}  // namespace qardoa::krn
