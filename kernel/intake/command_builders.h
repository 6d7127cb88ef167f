// The command packet builders of the main device family, the network-node command and the
// zone poll answer, as the command dispatcher, the interpreter and the card state machine
// call them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kernel/types/command_records.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TDM_44;

// pending: intake
bool M7CmdBuilder_Auto2(TKrnEventHandlerRec& EHR, TDM_44& DM);
// pending: intake
bool M7CmdBuilder_Auto(TKrnEventHandlerRec& EHR, std::vector<std::uint8_t>& Packet, TDM_44& DM);
// pending: intake
bool M7CmdBuilder_RT(TKrnEventHandlerRec& EHR, TDM_44& DM);
// Command 0x78 through a Zorvi channel: the packet alone. pending: intake
bool Cmd78_Builder(TKrnEventHandlerRec& EHR, TDM_44& DM, std::vector<std::uint8_t>& Packet, const std::string& Text,
                   std::int32_t DataLength);
// Command 0x78 built and queued. pending: intake
bool Cmd78_Builder(TKrnEventHandlerRec& EHR, TDM_44& DM, const std::string& Text);
// pending: intake
bool M3CmdBuilder_Auto(TKrnEventHandlerRec& EHR, TDM_44& DM, std::vector<std::uint8_t>& Payload,
                       const std::string& Text);
// Appends one element of a list transfer at Position and advances it. pending: intake
bool EncodeListItem(std::int32_t Kind, std::int32_t Item, std::int32_t& Position, std::span<std::uint8_t> Buffer);
// A tag packet of protocol 0xC9. pending: intake
bool MivokCmdBuilder(std::uint8_t Session, TKrnEventHandlerRec& EHR, TDM_44& DM, std::vector<std::uint8_t>& Packet,
                     std::int32_t Flags, const TKrnMsgHandlerRec& MHR);

}  // namespace qardoa::krn
