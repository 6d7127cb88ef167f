#include "kernel/channels/sarnix_handler.h"

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TSarnixMsgHandler*> SarnixMsgHandler{nullptr};

// pending: controller, radio and access-control channels
bool TSarnixMsgHandler::AddMsgByRavixPack(const TkrnDEVPacketHandler& Packet) {
  NotePendingCall("TSarnixMsgHandler.AddMsgByRavixPack", {Packet.MHR.ComDevId, Packet.DataLen},
                  BufToHexStrSep(Packet.Payload(), ' '));
  return true;
}

// pending: controller, radio and access-control channels
void TSarnixMsgHandler::LoadRetrList(std::int32_t Id) { NotePendingCall("TSarnixMsgHandler.LoadRetrList", {Id}); }

// pending: controller, radio and access-control channels
void TSarnixMsgHandler::LoadRelaysTable(std::int32_t Id) {
  NotePendingCall("TSarnixMsgHandler.LoadRelaysTable", {Id});
}

// pending: controller, radio and access-control channels
bool TSarnixMsgHandler::SarnixCmdBuilder(TKrnEventHandlerRec& Rec) {
  NotePendingCall("TSarnixMsgHandler.SarnixCmdBuilder", {Rec.ComDevId, Rec.cmdCode});
  return PendingAnswer("TSarnixMsgHandler.SarnixCmdBuilder", 1).Value != 0;
}

// pending: controller, radio and access-control channels
void InitSarnixMsgHandler2() { NotePendingCall("InitSarnixMsgHandler2", {}); }

}  // namespace qardoa::krn
