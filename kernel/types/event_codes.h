// Event codes: the kind of every recorded event, shared with the database, the archives,
// the reports and the workstations. Texts exist for 1..1201 and 2000..2028 (726 codes);
// every other code, zero and negative ones included, has none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// The code's text, or an empty view for a code without one.
std::string_view EventCodeText(std::int32_t Code) noexcept;

// The code's text; for a code without one the empty text when NoUnknownText is set, else
// "Неизвестное событие (Код = <code>)".
std::string KrnEventCodeToStr(std::int32_t Code, bool NoUnknownText = false);

// The event's display name: CodeName, followed by " (" + AddInfo + ")" when AddInfo holds
// more than blanks, cut to 255 characters.
std::string KrnComposeEventName(std::string_view CodeName, std::string_view AddInfo);

// +1 when the event shows the object armed or in order, -1 when it shows it disarmed, not
// armed or in alarm, 0 otherwise.
std::int32_t KrnEventArmEffect(std::int32_t Code) noexcept;

// 568 and 601.
bool KrnIsFireAlarmEvent(std::int32_t Code) noexcept;
// The rapid-response crew events 750..756, 780 and 783.
bool KrnIsCrewEvent(std::int32_t Code) noexcept;
// The crew events that carry a report text: 754..757, 780, 783, 1004..1007 and 1018.
bool KrnIsCrewReportEvent(std::int32_t Code) noexcept;
// Whether the event's additional-info text belongs to its display: the same codes.
inline bool KrnEventHasAddInfo(std::int32_t Code) noexcept { return KrnIsCrewReportEvent(Code); }

// The event that records a choice from a crew report dictionary of the given kind
// (260..263 give 754..757); 0 for other kinds.
std::int32_t KrnCrewLabelToEventCode(std::int32_t Kind) noexcept;

// The event of a special alarm kind (1 fire … 6 technician call, 16 radio panic, 32 alarm);
// 0 for other kinds. Kinds are single values, not bit sets.
std::int32_t KrnAlarmKindToEventCode(std::int32_t Kind) noexcept;

// The event of one step of an alarm and its restore on a zone or loop: step 0 alarm,
// 1 restoring, 2 restored, 3 not restored; the loop subtype chooses the events only for
// loops (object type 162). Any other step gives 520.
std::int32_t KrnLoopRestoreEventCode(std::int32_t Step, std::int32_t ObjType,
                                     std::int32_t LoopSubtype) noexcept;

}  // namespace qardoa::krn
