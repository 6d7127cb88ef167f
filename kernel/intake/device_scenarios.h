// The scenario hand-off: after a card or device change, the scenario of the loop or device
// (or of an ancestor up to four objects up) goes with an XML description of the change to
// every scenario server (application code 15) that is logged in. Also the event of a device
// case opened or closed when a polled device answers, and the case test the card state
// machine uses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kernel/globals/compressed_frame.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TDM_44;

inline constexpr std::int16_t kScenarioServerAppCode = 15;
inline constexpr std::int16_t crrCI_ExecScriptInSS_Code = 1536;

// True when a request was sent.
bool HandOffDeviceScenario(std::int32_t DeviceId, std::int32_t LoopId, std::int32_t CustId,
                           std::int32_t PrevHwState, std::int32_t PrevHwStateEx, std::int32_t PrevHwValue,
                           std::int32_t PrevCustState, std::int32_t PrevCustStateEx, std::int32_t CurCustState,
                           std::int32_t CurCustStateEx);
// The scenario of the loop (when above 0) or the device, or of the first of their
// ancestors, four objects at most, that has one.
bool FindDeviceScenario(std::int32_t LoopId, std::int32_t DeviceId, std::string& Script, std::int32_t& ObjId,
                        std::string& ScriptName);
// Event 71 for a branch card's case answer to a poll (mode bit 0); true when written.
bool LogCaseOpenClosedEvent(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t Mode);
// The branch card's panel reports its case open (bits 0x08 and 0x80 of its sensor byte).
bool IsBranchCaseOpen(const TKrnMsgHandlerRec& MHR, TDM_44& DM);

// The state XML of a change; the hardware values of humidity and temperature loops are
// sent divided by 100.
struct TScenarioChange {
  std::int32_t PrevCust = 0, CurCust = 0, PrevCustEx = 0, CurCustEx = 0;
  std::int32_t PrevHw = 0, CurHw = 0, PrevHwEx = 0, CurHwEx = 0, PrevHwValue = 0, CurHwValue = 0;
  std::int32_t CustNum = -1, ZoneNum = -1;
};
std::string ScenarioStateXml(const TScenarioChange& Change);

// Where scenario requests go: the client links unless a test records them.
struct TScenarioTransport {
  std::function<bool(std::int16_t AppCode)> IsConnected;
  std::function<std::int32_t(const TKrnMemoryStream& Stream, std::int16_t Code, const std::string& Header,
                             std::int32_t AcCode)>
      Send;
};
// Empty members restore the client links.
void SetScenarioTransport(TScenarioTransport Transport);

}  // namespace qardoa::krn
