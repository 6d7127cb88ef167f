// The alarm-on-timer zone poll: when a panel's direction returns after a failure, the zones
// that still carry link-failure alarms are marked with event 591 and polled (command 61 with
// a zone bitmap); when the poll ends, the zones it names whose alarms are still at 591 turn
// into the direction-failure alarm 610. With the "AOT" switch on, each step explains itself
// in the named log "AOT".
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "kernel/types/alarm_records.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TDM_44;

// Alarm-attribute update kinds of the poll.
inline constexpr std::int32_t kAAUKindMarkPolled = 6;
inline constexpr std::int32_t kAAUKindBranchAlarm = 4;
// Command 61 with the flag of a parameter set.
inline constexpr std::int32_t kZonePollCommand = 0x2000003D;

// Settles or polls the zones of a panel whose link returned; EventCode <= 0 takes the
// message's. The result of the last write or poll.
bool StartAlarmOnTimer(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t Mode, std::int32_t EventCode);
// Marks the zones with link-failure alarms and sends the zone poll; true when it was sent.
bool PollAlarmZones(TKrnMsgHandlerRec& MHR, TDM_44& DM, bool Log);
// The zones named by the finished poll's bitmap turn their 591 alarms into 610; true when
// updates were queued. The bitmap is read only inside its own counts and the buffer.
bool ApplySpaaZones(std::int32_t DevId, std::span<const std::uint8_t> ZoneBitmap, TDM_44& DM, bool Log);

// The zone bitmap of command 61: byte 0 is the largest zone number / 8 + 1, then the packed
// set (its byte count, then bit (n-1) mod 8 of byte (n-1) / 8 for zone n).
std::vector<std::uint8_t> BuildZoneBitmap(const std::vector<std::int32_t>& Zones);
// The zone numbers of a bitmap in ascending order, read within its counts and the buffer;
// Cut is set when the set claimed more bytes than the buffer brings.
std::vector<std::int32_t> ReadZoneBitmap(std::span<const std::uint8_t> ZoneBitmap, bool& Cut);

// Where the queued alarm-attribute updates go: the kernel's alarm thread. A test may put a
// recorder in its place; empty restores the thread.
using TAlarmAttrUpdateSink = std::function<bool(const TAlarmAttrUpdateList&)>;
void SetAlarmAttrUpdateSink(TAlarmAttrUpdateSink Sink);

}  // namespace qardoa::krn
