#include "kernel/gprs/gps_msg_handler.h"

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TKrnGPSMessageHandler*> KrnGPSMsgHandler{nullptr};

// pending: GPRS object units and telematics links
bool TKrnGPSMessageHandler::AddMsgByRavix(std::int32_t Kind, const TkrnDEVPacketHandler& Packet) {
  NotePendingCall("TKrnGPSMessageHandler.AddMsgByRavix", {Kind, Packet.MHR.ComDevId, Packet.DataLen},
                  BufToHexStrSep(Packet.Payload(), ' '));
  return true;
}

// pending: GPRS object units and telematics links
bool TKrnGPSMessageHandler::AddMsg(std::int32_t Kind, std::int32_t Flag, const std::string& Msg,
                                   const std::string& HostInfo, std::int32_t Link) {
  NotePendingCall("TKrnGPSMessageHandler.AddMsg", {Kind, Flag, Link}, HostInfo + "|" + Msg);
  return true;
}

// pending: GPRS object units and telematics links
void InitKrnGPSMsgHandler() { NotePendingCall("InitKrnGPSMsgHandler", {}); }

// pending: GPRS object units and telematics links
void SetGpsComPortDevice(std::int32_t ComPort, std::int32_t ObjId, std::int32_t DataType) {
  NotePendingCall("SetGpsComPortDevice", {ComPort, ObjId, DataType});
}

}  // namespace qardoa::krn
