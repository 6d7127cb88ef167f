// The M7 auto-message decoder's working state and its cases. One call of
// TKrnDEVMessageHandler::xM7MsgParser_Auto2 keeps a private copy of the message (zero past
// DataLen, so no case reads bytes of an earlier message), the result r and the flags the
// tail reads; each message code has its own case function, found through a dispatch table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kernel/intake/dev_message_handler.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TDM_44;

class TM7Call {
 public:
  TM7Call(TKrnDEVMessageHandler& Handler, TKrnMsgHandlerRec& Rec, const std::uint8_t* Data, std::int64_t Length,
          bool Prepared);

  TKrnDEVMessageHandler& H;
  TKrnMsgHandlerRec& MHR;
  const std::int64_t DataLen;
  const bool IsPrepared;
  std::int32_t r = -1;
  // The event author of the rows a case writes itself; not positive: the kernel's object.
  std::int32_t EvAuthor = -1;
  // The tail's multi-state step must not run for this message.
  bool NoMultiState = false;
  // The case left the decoder at once: no tail, no closing timing line.
  bool Leave = false;
  // The case wrote the message as unknown already; the tail does not write it again.
  bool UnknownLogged = false;
  // The message was counted as a normal one already.
  bool Counted = false;
  // The mask a mask message hands over through AER: the count, then the bytes.
  std::array<std::uint8_t, 256> MaskBuf{};

  // The byte at I; 0 past DataLen.
  std::uint8_t b(std::int64_t I) const noexcept {
    return I >= 0 && I < DataLen ? fData[static_cast<std::size_t>(I)] : 0;
  }
  void SetByte(std::int64_t I, std::uint8_t V) noexcept {
    if (I >= 0 && I < DataLen) fData[static_cast<std::size_t>(I)] = V;
  }
  std::uint8_t* Data() noexcept { return fData.data(); }
  // The data start (after a master) and the state start (after a slave).
  std::int64_t D() const noexcept { return MHR.MKR_MasterId > 0 ? 7 : 6; }
  std::int64_t S() const noexcept { return MHR.MKR_SlaveId > 0 ? 7 : 6; }

  TDM_44& DM();
  std::int32_t Fill();
  std::int32_t Interpret(std::int32_t PrevPmCode = 0);
  std::int32_t Interpret(TKrnMsgHandlerRec& Rec, std::int32_t PrevPmCode = 0);
  void Unknown();
  void Unknown(TKrnMsgHandlerRec& Rec);
  void CountNormal();
  // The interpreter's answer: -1 writes the message as unknown, anything else counts it.
  void Exit(std::int32_t Answer);
  void ExitWith(TKrnMsgHandlerRec& Rec, std::int32_t Answer);
  // Steps 3 to 5 of the standard hand-over; with FromInterpreter r takes the answer.
  void HandOver(bool FromInterpreter);
  // pm 0 for a sender the filler did not identify, then the hand-over.
  void HandOverUnlessUnknownSender(bool FromInterpreter);
  // Non-zero bytes from From to the end of the message; First: the byte at From is not 0.
  std::int32_t CountPayload(std::int64_t From, bool& First) const;
  // Several loop states at once: 202/203 with eight non-zero bytes, 210, 211, 214 to 216
  // with three.
  bool IsMultiLoopPayload(std::int32_t N, bool First) const;
  // The chain-state update and the loop states of the message; r takes their result.
  void ApplyLoopStates();
  // The author a row written by a case carries.
  std::int32_t EventUser() const;

 private:
  TDM_44* fDM;
  std::vector<std::uint8_t> fData;
};

using TM7Case = void (*)(TM7Call& C);

// One row of a dispatch table: the codes From to To go to Case, guarded under Label unless
// Guarded is false (their failures end the call at the decoder's own guard).
struct TM7CaseRow {
  std::uint8_t From;
  std::uint8_t To;
  TM7Case Case;
  std::string_view Label;
  bool Guarded;
};

// Byte 0 of the message.
std::span<const TM7CaseRow> M7CaseTable() noexcept;
const TM7CaseRow* FindM7Case(std::span<const TM7CaseRow> Table, std::uint8_t Code) noexcept;
// Runs the row's case under its guard; an unknown code is the default case.
void RunM7Row(TM7Call& C, const TM7CaseRow& Row);
// Runs Body; a failure is logged as "TKrnDEVMessageHandler.xM7MsgParser_Auto2(<Label>)".
template <class TBody>
void M7Guarded(std::string_view Label, TBody&& Body);
void LogM7Failure(std::string_view Label, std::string_view Text) noexcept;

// Sub-code tables of the families.
std::span<const TM7CaseRow> M7EventSubTable() noexcept;    // $01
std::span<const TM7CaseRow> M7ArmFailSubTable() noexcept;  // $07
std::span<const TM7CaseRow> M7ServiceSubTable() noexcept;  // $0E
std::span<const TM7CaseRow> M7ZoneLinkSubTable() noexcept;  // $0F

// The whole families.
void M7EventFamily(TM7Call& C);      // $01
void M7ArmFailFamily(TM7Call& C);    // $07
void M7ServiceFamily(TM7Call& C);    // $0E
void M7ZoneLinkFamily(TM7Call& C);   // $0F

// --- Arming, disarming and alarms ($01).
void M7LineInterference(TM7Call& C);
void M7EvDisarmed(TM7Call& C);
void M7EvArmed(TM7Call& C);
void M7EvDisarmRequest(TM7Call& C);
void M7EvArmRequest(TM7Call& C);
void M7EvLoopAlarm(TM7Call& C);
void M7EvZoneArmed(TM7Call& C);
void M7EvZoneDisarmed(TM7Call& C);
void M7EvAllLoopStates(TM7Call& C);

// --- One-code messages.
void M7LineNoise(TM7Call& C);          // $00
void M7DebugInfo(TM7Call& C);          // $0C
void M7UnstableLine(TM7Call& C);       // $12
void M7ChecksumError(TM7Call& C);      // $18
void M7ChecksumError24(TM7Call& C);    // $1A
void M7UnconfiguredLine(TM7Call& C);   // $1B
void M7WrongLengthLine(TM7Call& C);    // $1C
void M7WrongLengthRelay(TM7Call& C);   // $1D
void M7DisarmByMaskRequest(TM7Call& C);  // $21
void M7LineArmMask(TM7Call& C);        // $22, $2A
void M7ArmedAlarmedMasks(TM7Call& C);  // $23
void M7DisarmedByMask(TM7Call& C);     // $25
void M7ArmByMaskRequest(TM7Call& C);   // $26
void M7ZoneStates(TM7Call& C);         // $27
void M7NotArmedByMask(TM7Call& C);     // $28
void M7NotDisarmedByMask(TM7Call& C);  // $29
void M7DeviceType(TM7Call& C);         // $2B, $48
void M7LineSwitched(TM7Call& C);       // $2D
void M7PhysicalLoopStates(TM7Call& C);  // $37
void M7ControllerReset(TM7Call& C);    // $40
void M7Message51(TM7Call& C);          // $46
void M7UtMessage132(TM7Call& C);       // $47
void M7Message133(TM7Call& C);         // $4A
void M7Message136(TM7Call& C);         // $4C
void M7Message135(TM7Call& C);         // $4D
void M7MaskResult(TM7Call& C);         // $60
void M7MaskRequest(TM7Call& C);        // $61
void M7XoMaskRequest(TM7Call& C);      // $62
void M7Armed(TM7Call& C);              // $64
void M7Disarmed(TM7Call& C);           // $65
void M7DeviceTest(TM7Call& C);         // $72
void M7EmptyMessage(TM7Call& C);       // $FF
void M7UnknownCode(TM7Call& C);        // any other

// --- Service messages $0E: loop alarms, communication, duress.
void M7SvcAlarm(TM7Call& C);           // $00
void M7SvcLoopAlarm(TM7Call& C);       // $01..$08
void M7SvcDirectionTrouble(TM7Call& C);  // $6C
void M7SvcMessage135(TM7Call& C);      // $6D
void M7SvcNoResponder(TM7Call& C);     // $6E
void M7SvcDuress(TM7Call& C);          // $C9

// --- Loop states, relay states, battery restore, arm mask.
void M7LoopState(TM7Call& C);          // $06, $09
void M7RelayState(TM7Call& C);         // $0A, $4B
void M7BatteryRestored(TM7Call& C);    // $0F $04
void M7ArmMask(TM7Call& C);            // $24

// --- Sub-coded messages $07, $0E, $0F.
void M7NotArmed(TM7Call& C);           // $07 $00
void M7BatteryDischarge(TM7Call& C);   // $07 $04
void M7BackupPower(TM7Call& C);        // $07 $05
void M7NoResponder(TM7Call& C);        // $07 $FE
void M7ArmFailOther(TM7Call& C);       // $07 any other
void M7SvcTechLoop(TM7Call& C);        // $0E $FF
void M7SvcZoneFault(TM7Call& C);       // $0E $FE
void M7SvcInfoLoss(TM7Call& C);        // $0E $FD
void M7SvcInfoLossPlain(TM7Call& C);   // $0E $FC
void M7SvcCodeGuess(TM7Call& C);       // $0E $C8
void M7SvcSubstitution(TM7Call& C);    // $0E $6F
void M7ZlLineNoise(TM7Call& C);        // $0F $00
void M7ZlMainsRestored(TM7Call& C);    // $0F $05
void M7ZlDirectionRestored(TM7Call& C);  // $0F $6C
void M7ZlSwitchedOn(TM7Call& C);       // $0F $FD
void M7ZlZoneRestored(TM7Call& C);     // $0F $FE

// --- Codes whose cases are built with their own messages: each leaves r at -1, so the
// tail writes the message as unknown.
void M7UtChannelPowerCase(TM7Call& C);    // UT devices, channels, power, diagnostics
void M7FileTransferCase(TM7Call& C);      // file transfer, firmware, protocol switch
void M7TroubleEventCase(TM7Call& C);      // $01: troubles, power, tests, sensors

template <class TBody>
void M7Guarded(std::string_view Label, TBody&& Body) {
  try {
    Body();
  } catch (const std::exception& e) {
    LogM7Failure(Label, e.what());
  } catch (...) {
    LogM7Failure(Label, "unknown exception");
  }
}

}  // namespace qardoa::krn
