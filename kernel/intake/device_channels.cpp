#include "kernel/intake/device_channels.h"

#include <mutex>
#include <utility>

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

namespace {

std::mutex DevMsgHandlerListLock;
std::vector<TKrnDEVMessageHandler*> DevMsgHandlerListItems;

}  // namespace

std::atomic<TKrnNetnodeMessageHandler*> KrnNetnodeMsgHandler{nullptr};

std::vector<TKrnDEVMessageHandler*> KrnDevMsgHandlerList() {
  std::lock_guard lock(DevMsgHandlerListLock);
  return DevMsgHandlerListItems;
}

void SetKrnDevMsgHandlerList(std::vector<TKrnDEVMessageHandler*> List) {
  std::lock_guard lock(DevMsgHandlerListLock);
  DevMsgHandlerListItems = std::move(List);
}

// pending: device message intake
bool TKrnNetnodeMessageHandler::AddNetnodeMsg(const TkrnNetnodePacketHandlerRec& Packet) {
  NotePendingCall("AddNetnodeMsg", {Packet.ComDevId, Packet.DataLen},
                  BufToHexStrSep(Packet.DataBytes(), ' '));
  return true;
}

// pending: device message intake
bool TKrnNetnodeMessageHandler::PrepareNetnodeAuxCmd(TKrnEventHandlerRec& Rec,
                                                     std::vector<std::uint8_t>& Packet) {
  NotePendingCall("PrepareNetnodeAuxCmd", {Rec.ComDevId, Rec.OP_id, static_cast<std::int64_t>(Packet.size())});
  return false;
}

// pending: intake
bool TKrnNetnodeMessageHandler::PrepareNetnodeCmd(TKrnEventHandlerRec& Rec, std::vector<std::uint8_t>& Packet) {
  NotePendingCall("PrepareNetnodeCmd", {Rec.ComDevId, Rec.OP_id, static_cast<std::int64_t>(Packet.size())});
  return false;
}

// pending: intake
bool TKrnNetnodeMessageHandler::DoSendNetnodeCmd(std::int32_t DevId, std::int32_t ComDevId,
                                                 std::span<const std::uint8_t> Data, std::int32_t Tag,
                                                 std::int32_t Mask) {
  NotePendingCall("DoSendNetnodeCmd", {DevId, ComDevId, static_cast<std::int64_t>(Data.size()), Tag, Mask});
  return false;
}

// pending: device message intake
bool TKrnNetnodeMessageHandler::AddGPRSPacket(std::int32_t ObjId, const std::string& Packet, std::int32_t Flags,
                                              bool ConnChanged) {
  NotePendingCall("TKrnNetnodeMessageHandler.AddGPRSPacket", {ObjId, Flags, ConnChanged ? 1 : 0}, Packet);
  return true;
}

}  // namespace qardoa::krn
