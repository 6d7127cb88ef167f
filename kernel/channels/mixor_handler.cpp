#include "kernel/channels/mixor_handler.h"

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TMixorMsgHandler*> MixorMsgHandler{nullptr};

// pending: controller, radio and access-control channels
std::int32_t TMixorMsgHandler::DoRegister(std::uint64_t) { return -1; }

// pending: controller, radio and access-control channels
std::int32_t TMixorMsgHandler::ChangeFlag(std::uint64_t, std::int32_t, std::int32_t) { return -1; }

// pending: controller, radio and access-control channels
bool TMixorMsgHandler::AddMsgFromRavix(const TkrnDEVPacketHandler& Packet) {
  NotePendingCall("TMixorMsgHandler.AddMsgFromRavix", {Packet.MHR.ComDevId, Packet.DataLen},
                  BufToHexStrSep(Packet.Payload(), ' '));
  return true;
}

// pending: controller, radio and access-control channels
void TMixorMsgHandler::AddPortId(std::int32_t Id) { NotePendingCall("TMixorMsgHandler.AddPortId", {Id}); }

// pending: controller, radio and access-control channels
void InitMixorMsgHandler2() { NotePendingCall("InitMixorMsgHandler2", {}); }

}  // namespace qardoa::krn
