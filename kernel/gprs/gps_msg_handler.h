// The GSM/GPRS unit channel thread and the serial-port table of the GPS base devices.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "kernel/types/channel_packets.h"

namespace qardoa::krn {

// pending: GPRS object units and telematics links
class TKrnGPSMessageHandler {
 public:
  virtual ~TKrnGPSMessageHandler() = default;
  // Copies the message with its kind (100 or 101) into the thread's queue; false when it
  // was not queued.
  virtual bool AddMsgByRavix(std::int32_t Kind, const TkrnDEVPacketHandler& Packet);
  // Queues one message text for the thread; HostInfo may hold "HostName=" and "IP=" parts.
  virtual bool AddMsg(std::int32_t Kind, std::int32_t Flag, const std::string& Msg, const std::string& HostInfo,
                      std::int32_t Link);
};

// The GSM/GPRS unit channel thread; null while it does not run.
extern std::atomic<TKrnGPSMessageHandler*> KrnGPSMsgHandler;

// Starts the thread when it does not run.
void InitKrnGPSMsgHandler();

// pending: GPRS object units and telematics links
// The serial-port device table entry of a GPS base device: its node, port and data type.
void SetGpsComPortDevice(std::int32_t ComPort, std::int32_t ObjId, std::int32_t DataType);

}  // namespace qardoa::krn
