// The roads of GPRS-connected units (object units and vehicle units), shared by the
// kernel's device channels: which way one outgoing packet takes to its unit, what the loss
// of a unit's GPRS connection sets off, and the end of a vehicle unit's black-box mode.
// All run on the calling thread and change the unit's node in place.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/objcache/object_node.h"
#include "kernel/types/corra_messages.h"

namespace qardoa::krn {

class TDM_44;

// The messaging code of a packet handed to another kernel for one of its units.
inline constexpr std::int16_t kGprsPacketForKernelCode = 16486;
// Flag bit that sends through the 011 form of the GPRS sender.
inline constexpr std::int32_t kGprsFlag011 = 0x10;

// ConMode 0 uses the mode stored on the unit; 1 or 2 is recorded on it; any other mode
// sends nothing.
void KrnSendGprsPacket(std::int32_t ObjId, const std::string& Packet, std::int32_t Flags, std::int32_t ConMode);
// DM is the calling thread's data module; without one the unit's states are not written.
void EventGPRS_Disconnect(PKrnConfigTreeNodeRec2 Node, TDM_44* DM);
void StopBlackBoxLogMode(PKrnConfigTreeNodeRec2 Node);

// The message that hands Packet to the kernel serving a unit behind a proxy:
// "<PUID>" + GpsId + "</PUID>" + Packet in the kernel's code page, compressed into the
// body. False when it does not fit.
bool MakeGprsPacketForKernel(const std::string& GpsId, const std::string& Packet, TCorraNetMessage& Msg);
// The automatic poll a vehicle unit of subtype 2 is sent after its GPRS link broke.
std::string GprsDisconnectPollText(const TKrnObjNode& Node);

}  // namespace qardoa::krn
