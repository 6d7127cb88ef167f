// The steps the card state machine's cases are written in: the objects an event or alarm
// goes on, logging the message's event, raising or updating its alarm, writing the card
// state, the cases' own SMS notices and the answer to the operator command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kernel/intake/card_state_cases.h"

namespace qardoa::krn {

class TCockedEventHandler;

// State 7 or an alarm kind 20..38.
bool CardInAlarm(std::int32_t Status) noexcept;
// The loop when the message names one, else the device.
std::int32_t LoopObject(const TKrnMsgHandlerRec& MHR) noexcept;
// The loop, else the subordinate device, else the device.
std::int32_t LoopOrSlaveObject(const TKrnMsgHandlerRec& MHR) noexcept;
// The loop when the message names one on a device of two zones or more, else the device.
std::int32_t ZoneLoopObject(const TKrnMsgHandlerRec& MHR) noexcept;
// The awaited-event list; null while there is none, and the cases then skip it.
TCockedEventHandler* CardAwaitedEvents() noexcept;

// Logs the message's event on Obj whatever EventId was: its id goes to EventId, the count
// goes up and SmartUpdateAlarmIsPresent is cleared.
void LogAlways(TCustStateCall& C, std::int32_t Obj, const std::string& Text = {}, std::int32_t XoId = -1);
// The same only while the interpreter has logged nothing (EventId 0).
void LogOnce(TCustStateCall& C, std::int32_t Obj, const std::string& Text = {}, std::int32_t XoId = -1);
// Raises or updates the message's alarm in Pot on Obj with View; Tag names the case in
// the alarm store's own log ("xExamineCustStatus3->" + Tag), an empty tag none.
void UpdateCardAlarm(TCustStateCall& C, std::int32_t Obj, std::int32_t Pot, std::int32_t View, std::string_view Tag,
                     std::int32_t MsgId);
void UpdateCardAlarm(TCustStateCall& C, std::int32_t Obj, std::int32_t Pot, std::int32_t View, std::string_view Tag);
// The same with the record's AlarmViewParam.
void AlarmInPot(TCustStateCall& C, std::int32_t Obj, std::int32_t Pot, std::string_view Tag);

// Sets the state time and writes the record's card state; the result becomes the call's.
void WriteCardState(TCustStateCall& C, bool Notice = false, std::int32_t Tag = 0);
// Writes State/StateEx (-1 keeps the stored value) without touching the record or the
// state time.
void WriteCardStateAs(TCustStateCall& C, std::int32_t State, std::int32_t StateEx, bool Notice = false);
// The write that stores the key holder too; CardId may carry the flag bits.
void WriteCardStateWithXo(TCustStateCall& C, std::int32_t CardId, bool Notice, bool DoDropAlarmReact);

// A case's own SMS notice, in place of the tail's.
void GsmNotice(TCustStateCall& C, const std::string& Name, std::int32_t Code);
void GsmNotice(TCustStateCall& C, const std::string& Name, std::int32_t Code, std::int32_t XoId,
               std::int32_t XoNum);
// The answer to the operator command the message answers.
void ActionResult(TCustStateCall& C, std::int32_t Status, std::int32_t StatusEx, bool Good,
                  const std::string& Param1 = {});
// Where those answers go: the clients. A test may put a recorder in its place; empty
// restores the clients.
using TCardActionResult = std::function<void(std::int32_t CustId, std::int32_t Status, std::int32_t StatusEx,
                                             bool Good, const std::string& Param1)>;
void SetCardActionResultSink(TCardActionResult Sink);

}  // namespace qardoa::krn
