#include "kernel/gsm/gsm_msg_handler.h"

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TGSMMsgHandler*> ThruGSMMsgHandler{nullptr};

// pending: GSM channel
bool TGSMMsgHandler::sendNotifySMS(const std::string&, const std::string&) { return false; }

// pending: GSM channel
bool TGSMMsgHandler::AddMsgFromRavix(const TGSMPacketHandler& Packet) {
  NotePendingCall("TGSMMsgHandler.AddMsgFromRavix", {Packet.MHR.ComDevId, Packet.MHR.OK_id, Packet.len},
                  BufToHexStrSep(Packet.DataBytes(), ' '));
  return true;
}

// pending: GSM channel
bool TGSMMsgHandler::GSMCmdBuilder(TKrnEventHandlerRec& EvHR, std::int32_t Mode) {
  NotePendingCall("TGSMMsgHandler.GSMCmdBuilder", {EvHR.ComDevId, EvHR.DevId, Mode}, EvHR.GetCmdInfo());
  return true;
}

// pending: GSM channel
void InitGSMMsgHandler2() { NotePendingCall("InitGSMMsgHandler2", {}); }

}  // namespace qardoa::krn
