#include "kernel/intake/rt_message_table.h"

#include <array>

namespace qardoa::krn {

namespace {

constexpr std::uint32_t kRestore = 0x41000;
constexpr std::uint32_t kAlarm = 0x44000;

constexpr std::array<TRtLevel2Row, 17> kLevel2{{
    {1, 0, 0, 2, 0, 0, true, TRtRule::Restore},
    {1, 1, 1, 1, kRestore, 0, false, TRtRule::Arm},
    {1, 2, 2, 67, kAlarm, 0, false, TRtRule::Plain},
    {1, 3, 3, 62, kRestore, 0, false, TRtRule::Plain},
    {1, 4, 4, 126, kRestore, 0, false, TRtRule::StateTable},
    {1, 6, 6, 124, kRestore, 0, false, TRtRule::Plain},
    {1, 8, 8, 127, kRestore, 0, false, TRtRule::StateTable},
    {1, 10, 10, 125, kRestore, 0, false, TRtRule::Plain},
    {1, 12, 12, 68, kRestore, 0, false, TRtRule::Plain},
    {1, 14, 14, 123, kRestore, 0, false, TRtRule::Plain},
    {1, 128, 140, 14, kAlarm, 512, true, TRtRule::Alarm},
    {1, -1, -1, 0, 0, 0, false, TRtRule::NotInterpreted},
    {5, -1, -1, 5, kRestore, 0, false, TRtRule::Key},
    {6, -1, -1, 6, kRestore, 0, false, TRtRule::Key},
    {14, -1, -1, 14, kRestore, 512, true, TRtRule::Code14},
    {32, -1, -1, 0, 0, 0, false, TRtRule::NotInterpreted},
    {33, -1, -1, 92, kRestore, 0, true, TRtRule::Plain},
}};

constexpr std::array<TRtStateRow, 7> kStateS{{{4, 67}, {5, 14}, {16, 9}, {319, 9}, {17, 130}, {18, 129}, {60, 8}}};

std::int32_t ByStateTable(std::int32_t StatusEx, std::int32_t Code) {
  for (const TRtStateRow& row : kStateS)
    if (row.StatusEx == StatusEx) return row.MsgCode;
  return Code;
}

// Whether the restoration of a guarded card is a disarm; not for these panels.
bool RestoreMeansDisarm(std::int32_t Subtype) {
  switch (Subtype) {
    case 103:
    case 112:
    case 115:
    case 116:
    case 117:
    case 120:
    case 160:
    case 401:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::span<const TRtLevel2Row> RtLevel2Table() { return kLevel2; }

std::span<const TRtStateRow> RtStateTable() { return kStateS; }

TRtLevel2Decision DecideRtLevel2(const TKrnMsgHandlerRec& MHR, std::uint8_t First, std::uint8_t Second) {
  TRtLevel2Decision d;
  const TRtLevel2Row* found = nullptr;
  for (const TRtLevel2Row& row : kLevel2) {
    if (row.First != First) continue;
    if (row.SecondFrom >= 0 && (Second < row.SecondFrom || Second > row.SecondTo)) continue;
    found = &row;
    break;
  }
  if (found == nullptr) {
    // Any other first byte: code 0 after the record is filled again.
    d.Refill = true;
    return d;
  }
  d.MsgCode = found->MsgCode;
  d.EventClass = found->EventClass;
  d.EventCode = found->EventCode;
  d.KeepMask = found->KeepMask;
  const std::int32_t status = MHR.Cust_Status;
  const std::int32_t ex = MHR.Cust_StatusEx;
  switch (found->Rule) {
    case TRtRule::Plain:
      break;
    case TRtRule::StateTable:
      d.MsgCode = ByStateTable(ex, d.MsgCode);
      break;
    case TRtRule::Alarm:
      if (Second == 132) d.EventCode = 612;
      if (Second == 136) d.EventCode = 613;
      if (Second == 140) d.EventCode = 614;
      d.MsgCode = (ex == 19) ? 130 : ByStateTable(ex, d.MsgCode);
      break;
    case TRtRule::Key:
      d.KeyCheck = true;
      break;
    case TRtRule::Restore:
      if (status == 2 && !MHR.IsOperatorCmdAnswer && RestoreMeansDisarm(MHR.OPSubtype)) {
        d.MsgCode = 78;
      } else if (status == 3) {
        if (ex == 16) d.MsgCode = 9;
        if (ex == 17 || ex == 19) d.MsgCode = 130;
        if (ex == 18) d.MsgCode = 129;
      }
      break;
    case TRtRule::Arm:
      if (ex == 4 && status == 3) {
        d.MsgCode = 62;
        d.CmdCode = 196;
      } else if (ex == 17 || ex == 19) {
        d.MsgCode = 128;
      }
      break;
    case TRtRule::Code14:
      if (Second == 200) {
        d.MsgCode = 76;
        d.EventCode = 0;
      } else if (Second == 201) {
        d.MsgCode = 116;
        d.EventCode = 0;
      }
      break;
    case TRtRule::NotInterpreted:
      d.Interpreted = false;
      break;
  }
  return d;
}

bool IsRtLevel2Subtype(std::int32_t Subtype) noexcept {
  return (Subtype >= 100 && Subtype <= 103) || (Subtype >= 110 && Subtype <= 117) || Subtype == 120 ||
         Subtype == 160;
}

}  // namespace qardoa::krn
