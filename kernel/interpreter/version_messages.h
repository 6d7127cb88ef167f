// The answers to the operator's service requests (codes 132 to 136 and 146): versions of
// receivers, modules and panels, registrations, parameter and module-configuration answers
// and the object-unit type. The handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/types/channel_packets.h"

namespace qardoa::krn {

// The network-node notice of a radio module's version: the module's LUID and the version
// text in the default 8-bit code page, cut to what the packet holds.
TkrnNetnodePacketHandlerRec UTVersionPacket(std::int32_t ComDevId, std::int32_t ModuleId, std::int32_t ModuleLuid,
                                            const std::string& Version);

// The version text of a radio module of code 132 for the version byte.
std::string TrelxModuleVersionText(std::uint8_t Version);

}  // namespace qardoa::krn
