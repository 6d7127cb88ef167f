// The Mixor controller channel thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

#include "kernel/types/channel_packets.h"

namespace qardoa::krn {

// pending: controller, radio and access-control channels
class TMixorMsgHandler {
 public:
  virtual ~TMixorMsgHandler() = default;
  // Sends the registration command on the device library port; 0 when sent, else -1.
  virtual std::int32_t DoRegister(std::uint64_t Port);
  // Sends the flag command on the port; 0 when sent, else -1.
  virtual std::int32_t ChangeFlag(std::uint64_t Port, std::int32_t Flag, std::int32_t Value);
  // Copies a device message of a Mixor server into the thread's queue.
  virtual bool AddMsgFromRavix(const TkrnDEVPacketHandler& Packet);
  // Registers the node as a port of the thread.
  virtual void AddPortId(std::int32_t Id);
  // Queues controller command pcCode for the device behind the server.
  virtual bool AddMixorCmd(std::int32_t Id_Server, std::int32_t Id_Dev, std::int32_t pcCode, std::int32_t Param1,
                           std::int32_t Param2, const std::string& Param3, TDateTime ExecDT, TDateTime DT1,
                           TDateTime DT2, std::int32_t PassType);
  // Sends a packet built by the caller (a communication table: ptype 5) to its server;
  // 0 or more when sent.
  virtual std::int32_t BuildAndSendMixorCmd(const TMixorPacketHandler& Packet);
};

// The kernel's Mixor channel thread; null while it does not run.
extern std::atomic<TMixorMsgHandler*> MixorMsgHandler;

// Starts the Mixor thread when it does not run.
void InitMixorMsgHandler2();

}  // namespace qardoa::krn
