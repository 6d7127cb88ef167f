// The M7 auto-message decoder: the private copy, the dispatch on the message code, the
// standard hand-over, the shared exits and the tail with its multi-state step.
#include <algorithm>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/m7_decoder.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/support_routines.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kFrPlace = "TKrnDEVMessageHandler.xM7MsgParser_Auto2";

bool FrInSet(std::int32_t V, std::initializer_list<std::int32_t> Set) {
  return std::find(Set.begin(), Set.end(), V) != Set.end();
}

// Byte 0 of the message: the case of each code.
constexpr TM7CaseRow kFrM7Cases[] = {
    {0x00, 0x00, M7LineNoise, "$00", true},
    {0x01, 0x01, M7EventFamily, "$01", true},
    {0x02, 0x02, M7UtChannelPowerCase, "$02", true},
    {0x06, 0x06, M7LoopState, "$09", true},
    {0x07, 0x07, M7ArmFailFamily, "$07", true},
    {0x08, 0x08, M7UtChannelPowerCase, "$08", true},
    {0x09, 0x09, M7LoopState, "$09", true},
    {0x0A, 0x0A, M7RelayState, "$0A", true},
    {0x0C, 0x0C, M7DebugInfo, "$0C", true},
    {0x0E, 0x0E, M7ServiceFamily, "$0E", true},
    {0x0F, 0x0F, M7ZoneLinkFamily, "$0F", true},
    {0x11, 0x11, M7UtChannelPowerCase, "$11", true},
    {0x12, 0x12, M7UnstableLine, "$12", true},
    {0x15, 0x15, M7UtChannelPowerCase, "$15", true},
    {0x18, 0x18, M7ChecksumError, "$18", true},
    {0x1A, 0x1A, M7ChecksumError24, "$1A", true},
    {0x1B, 0x1B, M7UnconfiguredLine, "$1B", true},
    {0x1C, 0x1C, M7WrongLengthLine, "$1C", true},
    {0x1D, 0x1D, M7WrongLengthRelay, "$1D", true},
    {0x1F, 0x1F, M7UtChannelPowerCase, "$1F", true},
    {0x21, 0x21, M7DisarmByMaskRequest, "$21", true},
    {0x22, 0x22, M7LineArmMask, "$22", true},
    {0x23, 0x23, M7ArmedAlarmedMasks, "$23", true},
    {0x24, 0x24, M7ArmMask, "$24", true},
    {0x25, 0x25, M7DisarmedByMask, "$25", true},
    {0x26, 0x26, M7ArmByMaskRequest, "$26", true},
    {0x27, 0x27, M7ZoneStates, "$27", true},
    {0x28, 0x28, M7NotArmedByMask, "$28", true},
    {0x29, 0x29, M7NotDisarmedByMask, "$29", true},
    {0x2A, 0x2A, M7LineArmMask, "$2A", true},
    {0x2B, 0x2B, M7DeviceType, "$2B", true},
    {0x2C, 0x2C, M7UtChannelPowerCase, "$2C", true},
    {0x2D, 0x2D, M7LineSwitched, "$2D", true},
    {0x30, 0x30, M7UtChannelPowerCase, "$30", false},
    {0x32, 0x32, M7UtChannelPowerCase, "$32", false},
    {0x37, 0x37, M7PhysicalLoopStates, "$37", false},
    {0x3C, 0x3E, M7UtChannelPowerCase, "$3C..$3E", false},
    {0x40, 0x40, M7ControllerReset, "$40", true},
    {0x46, 0x46, M7Message51, "$46", true},
    {0x47, 0x47, M7UtMessage132, "$47", true},
    {0x48, 0x48, M7DeviceType, "$48", true},
    {0x4A, 0x4A, M7Message133, "$4A", true},
    {0x4B, 0x4B, M7RelayState, "$0A", true},
    {0x4C, 0x4C, M7Message136, "$4C", true},
    {0x4D, 0x4D, M7Message135, "$4D", true},
    {0x4E, 0x4E, M7FileTransferCase, "$4E", true},
    {0x51, 0x51, M7FileTransferCase, "$51", false},
    {0x52, 0x52, M7FileTransferCase, "$52", false},
    {0x60, 0x60, M7MaskResult, "$60", false},
    {0x61, 0x61, M7MaskRequest, "$61", false},
    {0x62, 0x62, M7XoMaskRequest, "$62", false},
    {0x64, 0x64, M7Armed, "$64", true},
    {0x65, 0x65, M7Disarmed, "$65", true},
    {0x72, 0x72, M7DeviceTest, "$72", true},
    {0x77, 0x77, M7UtChannelPowerCase, "$77", true},
    {0x78, 0x78, M7UtChannelPowerCase, "$78", true},
    {0xFF, 0xFF, M7EmptyMessage, "$FF", true},
};

constexpr TM7CaseRow kFrM7Default{0, 0, M7UnknownCode, "else begin", true};

void FrM7Tail(TM7Call& C) {
  TKrnMsgHandlerRec& mhr = C.MHR;
  if (C.r == -1) {
    // A case that wrote the message as unknown already is not written twice.
    if (!C.UnknownLogged) {
      C.Fill();
      C.Unknown();
    }
    return;
  }
  // A message its case wrote as unknown is not a normal one.
  if (!C.UnknownLogged) C.CountNormal();
  if (mhr.MsgCode == 0 || mhr.UnknownZone || C.NoMultiState) return;
  bool first = false;
  const std::int32_t n = C.CountPayload(C.S(), first);
  if (!C.IsMultiLoopPayload(n, first) || mhr.MsgCode == 48) return;
  C.ApplyLoopStates();
}

}  // namespace

TM7Call::TM7Call(TKrnDEVMessageHandler& Handler, TKrnMsgHandlerRec& Rec, const std::uint8_t* Data,
                 std::int64_t Length, bool Prepared)
    : H(Handler),
      MHR(Rec),
      DataLen(Data == nullptr ? 0 : std::clamp<std::int64_t>(Length, 0, static_cast<std::int64_t>(kDevPacketDataSize))),
      IsPrepared(Prepared),
      fDM(Handler.Module()),
      fData(kDevPacketDataSize, 0) {
  if (DataLen > 0) std::memcpy(fData.data(), Data, static_cast<std::size_t>(DataLen));
}

TDM_44& TM7Call::DM() {
  if (fDM == nullptr) throw std::runtime_error("нет модуля данных потока");
  return *fDM;
}

std::int32_t TM7Call::Fill() { return H.FillNonPrepareMHR(MHR, fData.data(), DataLen); }

std::int32_t TM7Call::Interpret(std::int32_t PrevPmCode) { return Interpret(MHR, PrevPmCode); }

std::int32_t TM7Call::Interpret(TKrnMsgHandlerRec& Rec, std::int32_t PrevPmCode) {
  return xQardoMessageHandler(Rec, DM(), PrevPmCode, 0, nullptr);
}

void TM7Call::Unknown() { Unknown(MHR); }

void TM7Call::Unknown(TKrnMsgHandlerRec& Rec) {
  H.UnknownMsgToLog(Rec, fData.data(), DataLen, nullptr);
  if (&Rec == &MHR) UnknownLogged = true;
}

void TM7Call::CountNormal() {
  if (Counted) return;
  Counted = true;
  H.CountNormalMessage.fetch_add(1, std::memory_order_relaxed);
}

void TM7Call::Exit(std::int32_t Answer) { ExitWith(MHR, Answer); }

void TM7Call::ExitWith(TKrnMsgHandlerRec& Rec, std::int32_t Answer) {
  if (Answer == -1)
    Unknown(Rec);
  else
    CountNormal();
}

void TM7Call::HandOver(bool FromInterpreter) {
  const std::int32_t answer = Interpret();
  if (FromInterpreter) r = answer;
  Exit(answer);
}

void TM7Call::HandOverUnlessUnknownSender(bool FromInterpreter) {
  if (r < 1) {
    MHR.MsgCode = 0;
    HandOver(false);
    return;
  }
  HandOver(FromInterpreter);
}

std::int32_t TM7Call::CountPayload(std::int64_t From, bool& First) const {
  First = b(From) != 0;
  std::int32_t n = 0;
  for (std::int64_t i = From; i < DataLen; ++i)
    if (fData[static_cast<std::size_t>(i)] != 0) ++n;
  return n;
}

bool TM7Call::IsMultiLoopPayload(std::int32_t N, bool First) const {
  if (!First) return false;
  const std::int32_t sub = MHR.OPSubtype;
  return ((sub == 202 || sub == 203) && N == 8) || (FrInSet(sub, {210, 211, 214, 215, 216}) && N == 3);
}

void TM7Call::ApplyLoopStates() {
  UpdateComDevChainForMHR(MHR, DM());
  r = H.MultiShleifStates(MHR, fData.data(), DataLen, 0);
  // Applied once: the tail does not apply them again.
  NoMultiState = true;
}

std::int32_t TM7Call::EventUser() const { return EvAuthor > 0 ? EvAuthor : KrnAppObjId.load(); }

void LogM7Failure(std::string_view Label, std::string_view Text) noexcept {
  KrnLogError(std::string(kFrPlace) + "(" + std::string(Label) + ")", Text);
}

std::span<const TM7CaseRow> M7CaseTable() noexcept { return kFrM7Cases; }

const TM7CaseRow* FindM7Case(std::span<const TM7CaseRow> Table, std::uint8_t Code) noexcept {
  for (const TM7CaseRow& row : Table)
    if (Code >= row.From && Code <= row.To) return &row;
  return nullptr;
}

void RunM7Row(TM7Call& C, const TM7CaseRow& Row) {
  if (!Row.Guarded) {
    Row.Case(C);
    return;
  }
  M7Guarded(Row.Label, [&] { Row.Case(C); });
}

std::int32_t TKrnDEVMessageHandler::xM7MsgParser_Auto2(TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                                                       std::int64_t length, bool IsPrepared) {
  // The mask buffer lives as long as the call: the record does not keep its address.
  struct TMaskRelease {
    TKrnMsgHandlerRec& Rec;
    const void* Buf = nullptr;
    ~TMaskRelease() {
      if (Buf != nullptr && Rec.AER == Buf) Rec.AER = nullptr;
    }
  } release{MHR};
  std::int32_t r = -1;
  try {
    TM7Call call(*this, MHR, data, length, IsPrepared);
    release.Buf = call.MaskBuf.data();
    WriteExtMHlTimedLog("++++++++++++++++++++++++++xM7MsgParser_Auto2", false);
    MHR.MHResult = 0x1001;
    const TM7CaseRow* row = FindM7Case(M7CaseTable(), call.b(0));
    try {
      RunM7Row(call, row != nullptr ? *row : kFrM7Default);
      if (!call.Leave) FrM7Tail(call);
    } catch (...) {
      r = call.r;
      throw;
    }
    r = call.r;
    if (call.Leave) return r;
  } catch (const std::exception& e) {
    KrnLogError(kFrPlace, e.what());
    return r;
  } catch (...) {
    KrnLogError(kFrPlace, "unknown exception");
    return r;
  }
  WriteExtMHlTimedLog("--------------------------xM7MsgParser_Auto2", false);
  return r;
}

}  // namespace qardoa::krn
