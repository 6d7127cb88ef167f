// The event writer of the interpreter and the user of the events it writes.
#include <cinttypes>
#include <cstdio>

#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/card_info.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/interpreter/support_routines.h"

namespace qardoa::krn {

namespace {

bool IsKeyEventCode(std::int32_t Code) {
  return Code == 489 || Code == 497 || Code == 498 || Code == 501;
}

// The key code in 12 hexadecimal digits.
std::string EventKeyCodeHex(std::int64_t Code) {
  char text[24];
  std::snprintf(text, sizeof text, "%012" PRIX64, static_cast<std::uint64_t>(Code));
  return text;
}

// The event text of a key event: the text with the key (or the card's password) in
// brackets, or the key alone.
std::string KeyEventText(const TKrnMsgHandlerRec& MHR, const std::string& Text, TDM_44& DM) {
  const std::string key = MHR.PINCode != 0 && MHR.Cust_CurrentXoId <= 0
                              ? EventKeyCodeHex(MHR.PINCode)
                              : xGetPassword(DM, MHR.cust_id, true);
  if (TrimBlanks(Text).empty()) return key;
  if (TrimBlanks(key).empty()) return Text;
  return Text + "(" + key + ")";
}

// The object of the event: the loop or slave unless Mode bit 0, else the first id of the
// device chain, else this computer.
std::int32_t EventObjectId(const TKrnMsgHandlerRec& MHR, std::int32_t Mode) {
  if ((Mode & 1) == 0 && (MHR.ShleifId > 0 || MHR.SlaveId > 0))
    return MHR.ShleifId > 0 ? MHR.ShleifId : MHR.SlaveId;
  for (const std::int32_t id : {MHR.OP_id, MHR.UT_id, MHR.OK_id, MHR.ComDevId, MHR.PC_id})
    if (id > 0) return id;
  return KrnCompId.load();
}

}  // namespace

std::int32_t GetEvUserId(const TMHFrame& F) {
  return F.EvUserId > 0 ? F.EvUserId : KrnAppObjId.load();
}

void xLogMHREvent(TMHFrame& F, TKrnMsgHandlerRec& MHR, const std::string& Text, TDM_44& DM,
                  bool Queue, std::int32_t Mode) {
  const bool userIsComDev = (MHR.ComDevType == 168 && MHR.ComDevSubtype == 2) ||
                            (MHR.ComDevType == 159 && MHR.ComDevSubtype == 16);
  std::int32_t user = userIsComDev ? MHR.ComDevId : GetEvUserId(F);
  const std::int32_t object = EventObjectId(MHR, Mode);
  std::string text = Text;
  if (MHR.cust_id > 0) {
    if (IsKeyEventCode(MHR.EventCode))
      text = KeyEventText(MHR, Text, DM);
    else if (MHR.EventCode == 671)
      text = MHR.AddInfo ? *MHR.AddInfo : std::string();
  }
  if (object == user) user = KrnAppObjId.load();
  if (Queue)
    KrnQueueLogEvent(object, user, MHR.EventCode, MHR.MsgId, MHR.EventClass, MHR.cust_id,
                     MHR.Cust_CurrentXoId, text, 0, 0);
  else
    MHR.EventId = DM.xLogEvent(object, user, MHR.EventCode, MHR.MsgId, MHR.EventClass,
                               MHR.cust_id, MHR.Cust_CurrentXoId, text);
  ++MHR.LoggedEventCount;
}

}  // namespace qardoa::krn
