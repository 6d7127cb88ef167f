// Services of the device message intake that the interpreter uses: the command record made
// from a message record, the controller key command of the main device family, and the
// recount of a device's loop states.
#pragma once

#include <cstdint>

#include "kernel/types/command_records.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TDM_44;

// Clears Rec and copies into it the device chain, card, loop, zone, mask, message and event
// codes and ids, message id and alarm view of MHR.
void KrnMHRToEHR(const TKrnMsgHandlerRec& MHR, TKrnEventHandlerRec& Rec);
// Builds command 78 (controller key operation) of the main device family from Rec and
// queues it; false when refused.
bool Cmd78_Builder(TKrnEventHandlerRec& Rec);
// Recounts the loops of a device of the subtype group 200: panic and fire loops whose alarm
// the message may reset go back to armed, and the device becomes armed when no loop is in
// alarm and its loops allow it. False for any other device.
bool UpdateLoopStatesOfDevice(TKrnMsgHandlerRec& MHR, TDM_44& DM);

// Whether the device keeps its key holder on a failed arming. A unit of subtype 12 behind a
// device of kind 24 counts, and its subtype goes to UTSubtype.
bool KrnDevStoresXo(TKrnMsgHandlerRec& MHR);

}  // namespace qardoa::krn
