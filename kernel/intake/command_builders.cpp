#include "kernel/intake/command_builders.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: intake
bool M7CmdBuilder_Auto2(TKrnEventHandlerRec& EHR, TDM_44&) {
  NotePendingCall("M7CmdBuilder_Auto2", {EHR.OP_id, EHR.cmdCode, EHR.Mask});
  return false;
}

// pending: intake
bool M7CmdBuilder_Auto(TKrnEventHandlerRec& EHR, std::vector<std::uint8_t>& Packet, TDM_44&) {
  NotePendingCall("M7CmdBuilder_Auto", {EHR.OP_id, EHR.cmdCode});
  Packet.clear();
  return false;
}

// pending: intake
bool M7CmdBuilder_RT(TKrnEventHandlerRec& EHR, TDM_44&) {
  NotePendingCall("M7CmdBuilder_RT", {EHR.OP_id, EHR.cmdCode});
  return false;
}

// pending: intake
bool Cmd78_Builder(TKrnEventHandlerRec& EHR, TDM_44&, std::vector<std::uint8_t>& Packet, const std::string& Text,
                   std::int32_t DataLength) {
  NotePendingCall("Cmd78_Builder(packet)", {EHR.OP_id, EHR.cmdCode, DataLength}, Text);
  Packet.clear();
  return false;
}

// pending: intake
bool Cmd78_Builder(TKrnEventHandlerRec& EHR, TDM_44&, const std::string& Text) {
  NotePendingCall("Cmd78_Builder(send)", {EHR.OP_id, EHR.cmdCode}, Text);
  return false;
}

// pending: intake
bool M3CmdBuilder_Auto(TKrnEventHandlerRec& EHR, TDM_44&, std::vector<std::uint8_t>& Payload, const std::string& Text) {
  NotePendingCall("M3CmdBuilder_Auto", {EHR.OP_id, EHR.cmdCode}, Text);
  Payload.clear();
  return false;
}

// pending: intake
bool EncodeListItem(std::int32_t Kind, std::int32_t Item, std::int32_t& Position, std::span<std::uint8_t>) {
  NotePendingCall("EncodeListItem", {Kind, Item, Position});
  return false;
}

// pending: intake
bool MivokCmdBuilder(std::uint8_t Session, TKrnEventHandlerRec& EHR, TDM_44&, std::vector<std::uint8_t>& Packet,
                     std::int32_t Flags, const TKrnMsgHandlerRec&) {
  NotePendingCall("MivokCmdBuilder", {Session, EHR.OP_id, EHR.cmdCode, Flags});
  Packet.clear();
  return false;
}

}  // namespace qardoa::krn
