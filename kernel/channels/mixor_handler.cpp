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
bool TMixorMsgHandler::AddMixorCmd(std::int32_t Id_Server, std::int32_t Id_Dev, std::int32_t pcCode,
                                   std::int32_t Param1, std::int32_t Param2, const std::string& Param3, TDateTime,
                                   TDateTime, TDateTime, std::int32_t PassType) {
  NotePendingCall("TMixorMsgHandler.AddMixorCmd", {Id_Server, Id_Dev, pcCode, Param1, Param2, PassType}, Param3);
  return true;
}

// pending: controller, radio and access-control channels
std::int32_t TMixorMsgHandler::BuildAndSendMixorCmd(const TMixorPacketHandler& Packet) {
  NotePendingCall("TMixorMsgHandler.BuildAndSendMixorCmd", {Packet.MHR.OP_id, Packet.ptype, Packet.port, Packet.len},
                  BufToHexStrSep(Packet.DataBytes(), ' '));
  return static_cast<std::int32_t>(PendingAnswer("TMixorMsgHandler.BuildAndSendMixorCmd", 0).Value);
}

// pending: controller, radio and access-control channels
void InitMixorMsgHandler2() { NotePendingCall("InitMixorMsgHandler2", {}); }

}  // namespace qardoa::krn
