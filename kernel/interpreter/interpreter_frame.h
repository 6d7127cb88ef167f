// The frame of one interpreter call: the working values that the frame and the per-code
// handlers share, and the rule by which a handler re-enters the interpreter with a new
// code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kernel/objcache/object_node.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TDM_44;

// The zone-state table that codes 77 and 212 carry: one state byte per zone.
using TZoneStates = std::array<std::uint8_t, 256>;

// How a handler ends: Finish runs the common tail; Stop returns at once with the frame's
// Result (a handler that re-entered stops, because the inner call ran its own tail).
enum class TMHEnd { Finish, Stop };

struct TMHFrame {
  TMHFrame(TDM_44& ADM, TKrnMsgHandlerRec& AMHR, std::int32_t APrevPmCode, std::int32_t ADepth,
           const TZoneStates* AZoneStates) noexcept
      : DM(ADM), MHR(AMHR), PrevPmCode(APrevPmCode), Depth(ADepth), ZoneStates(AZoneStates) {}
  TMHFrame(const TMHFrame&) = delete;
  TMHFrame& operator=(const TMHFrame&) = delete;

  std::int32_t EvUserId = -1;  // user of the event; the communication device once its table is updated
  TDM_44& DM;
  // Spare records a handler fills with a changed copy of MHR to re-enter with.
  TKrnMsgHandlerRec Spare{};
  TKrnMsgHandlerRec Spare2{};
  std::string SpareInfo;  // the additional text a spare record points to
  TKrnMsgHandlerRec& MHR;
  std::string EvText;  // additional text of the handler's event
  PKrnConfigTreeNodeRec2 DevNode = nullptr;  // node of MHR.OP_id
  std::int32_t Result = 0;
  std::int32_t Code = 0;  // the message code the frame dispatched on
  std::int32_t PrevPmCode;
  std::int32_t Depth;
  const TZoneStates* ZoneStates;
};

// The PrevPmCode, Depth and zone states a re-entry from the frame's current code passes:
// the current code and Depth + 1, except for the handlers that restart the depth.
struct TReEntryArgs {
  std::int32_t PrevPmCode = 0;
  std::int32_t Depth = 0;
  const TZoneStates* ZoneStates = nullptr;
};
TReEntryArgs ReEntryArgsFor(const TMHFrame& F) noexcept;

// Re-enters the interpreter with Rec (MHR or a spare record) under NewCode, passing what
// ReEntryArgsFor gives; the inner call's result.
std::int32_t ReEnter(TMHFrame& F, TKrnMsgHandlerRec& Rec, std::int32_t NewCode);

}  // namespace qardoa::krn
