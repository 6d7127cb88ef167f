#include "kernel/gprs/gprs_sender.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TQZEPHGPRSSender*> KrnQZEPHGPRSSender{nullptr};

// pending: GPRS object units and telematics links
bool TQZEPHGPRSSender::AddGPRSPacket(std::int32_t ObjId, const std::string& Packet) {
  NotePendingCall("TQZEPHGPRSSender.AddGPRSPacket", {ObjId}, Packet);
  return true;
}

// pending: GPRS object units and telematics links
bool TQZEPHGPRSSender::AddGPRSPacket_011(std::int32_t ObjId, const std::string& Packet, std::int32_t Flags) {
  NotePendingCall("TQZEPHGPRSSender.AddGPRSPacket_011", {ObjId, Flags}, Packet);
  return true;
}

}  // namespace qardoa::krn
