// The GPRS command sender: the thread that sends outgoing packets to GPRS units over the
// channel library's TCP and UDP links.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qardoa::krn {

// pending: GPRS object units and telematics links
class TQZEPHGPRSSender {
 public:
  virtual ~TQZEPHGPRSSender() = default;
  // Queues a packet for the unit; false when the queue refuses it.
  virtual bool AddGPRSPacket(std::int32_t ObjId, const std::string& Packet);
  // The same for a panel of the 011 family, with the sender's flags.
  virtual bool AddGPRSPacket_011(std::int32_t ObjId, const std::string& Packet, std::int32_t Flags);
};

// The GPRS command sender; null while it does not run.
extern std::atomic<TQZEPHGPRSSender*> KrnQZEPHGPRSSender;

}  // namespace qardoa::krn
