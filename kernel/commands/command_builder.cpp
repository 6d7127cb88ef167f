#include "kernel/commands/command_builder.h"

#include "kernel/globals/pending_calls.h"
#include "kernel/globals/sorted_arrays.h"

namespace qardoa::krn {

// pending: Device commands and awaited events
std::int32_t KrnBuildAndRunCommand(std::int32_t CustId, std::int32_t DevId, std::int32_t CmdCode,
                                   TDM_44&, std::int32_t Param1, std::int32_t Param2, double,
                                   double, const std::string& TextParam, bool DoLog,
                                   std::uint64_t Link, const std::string&, const std::string* MaskText) {
  NotePendingCall("KrnBuildAndRunCommand",
                  {CustId, DevId, CmdCode, Param1, Param2, DoLog, static_cast<std::int64_t>(Link)},
                  MaskText != nullptr ? TextParam + "|" + *MaskText : TextParam);
  return 0;
}

// pending: Device commands and awaited events
bool KrnBuildAndRunCommand4(TKrnEventHandlerRec& Rec, TDM_44&, std::int32_t, std::int32_t, std::int32_t) {
  // The loop set goes to the note as its loop numbers.
  std::string loops;
  const auto* set = static_cast<const std::uint8_t*>(Rec.Struct);
  for (std::int32_t n = 0; NextBitInPackedSet(set, n);) loops += (loops.empty() ? "" : ",") + std::to_string(n);
  NotePendingCall("KrnBuildAndRunCommand4", {Rec.cust_id, Rec.OP_id, Rec.cmdCode, Rec.Mask, Rec.LUID,
                                             Rec.Cust_SecsForExit}, loops);
  return PendingAnswer("KrnBuildAndRunCommand4", 1).Value != 0;
}

// pending: Device commands and awaited events
std::int32_t KrnRunCmd78OnDevice(std::int32_t Kind, std::int32_t DevId, TDM_44&) {
  NotePendingCall("KrnRunCmd78OnDevice", {Kind, DevId});
  return static_cast<std::int32_t>(PendingAnswer("KrnRunCmd78OnDevice", 1).Value);
}

}  // namespace qardoa::krn
