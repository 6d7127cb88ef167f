// The channel threads of the main device family and of the network nodes, as the device
// message pump and the equipment walk call them.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kernel/intake/dev_message_handler.h"
#include "kernel/types/channel_packets.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

// pending: intake
class TKrnNetnodeMessageHandler {
 public:
  virtual ~TKrnNetnodeMessageHandler() = default;
  // Copies the record into the thread's queue; false when it was not queued.
  virtual bool AddNetnodeMsg(const TkrnNetnodePacketHandlerRec& Packet);
  // Fills the auxiliary command of a device behind a connection server; false when the
  // command is not to be sent.
  virtual bool PrepareNetnodeAuxCmd(TKrnEventHandlerRec& Rec, std::vector<std::uint8_t>& Packet);
  // Builds the command packet of a network-node device in place and sets the record's
  // channel fields; false when there is nothing to send.
  virtual bool PrepareNetnodeCmd(TKrnEventHandlerRec& Rec, std::vector<std::uint8_t>& Packet);
  // Builds the record, prepares the packet and queues it.
  virtual bool DoSendNetnodeCmd(std::int32_t DevId, std::int32_t ComDevId, std::span<const std::uint8_t> Data,
                                std::int32_t Tag, std::int32_t Mask);
  // Queues an outgoing GPRS packet of a unit with the sender's flags and the mark that the
  // unit's connection mode changed; false when the queue refuses it.
  virtual bool AddGPRSPacket(std::int32_t ObjId, const std::string& Packet, std::int32_t Flags, bool ConnChanged);
};

// The main device channel threads in list order (an entry may be null).
std::vector<TKrnDEVMessageHandler*> KrnDevMsgHandlerList();
void SetKrnDevMsgHandlerList(std::vector<TKrnDEVMessageHandler*> List);
// The network-node channel thread; null while it does not run.
extern std::atomic<TKrnNetnodeMessageHandler*> KrnNetnodeMsgHandler;

}  // namespace qardoa::krn
