// The sub-coded M7 families: arming failures and power events ($07), service messages
// ($0E) and zone and link messages ($0F). Each family dispatches on byte 1 through its own
// table; a sub-code no table names does nothing, and the tail writes the message as unknown.
#include <cstdint>
#include <cstring>

#include "kernel/intake/m7_decoder.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kScThr = "TKrnDEVMessageHandler";

std::int64_t ScK6(const TM7Call& C) { return C.MHR.MKR_MasterId > 0 ? 7 : 6; }

void ScPinBytes(TM7Call& C, std::int64_t At, std::int64_t Count) {
  std::uint8_t pin[8] = {};
  for (std::int64_t i = 0; i < Count && i < 8; ++i) pin[i] = C.b(At + i);
  std::int64_t value = 0;
  std::memcpy(&value, pin, sizeof value);
  C.MHR.PINCode = value;
}

void ScSimple(TM7Call& C, std::int32_t Pm) {
  C.r = C.Fill();
  C.MHR.MsgCode = Pm;
  C.HandOver(true);
}

// pm 0 for an unknown sender, whose answer then does not go to r.
void ScSimpleUnlessUnknownSender(TM7Call& C, std::int32_t Pm) {
  C.MHR.MsgCode = Pm;
  C.HandOverUnlessUnknownSender(true);
}

std::int32_t ScZoneFaultPm(const TKrnMsgHandlerRec& M, std::int32_t ZonePm, std::int32_t OtherPm) {
  return (M.OPSubtype == 603 || M.OPSubtype == 606) && M.ShleifId > 0 ? ZonePm : OtherPm;
}

constexpr TM7CaseRow kScArmFailSubs[] = {
    {0x00, 0x00, M7NotArmed, "$07$00", true},
    {0x04, 0x04, M7BatteryDischarge, "$07$04", true},
    {0x05, 0x05, M7BackupPower, "$07$05", true},
    {0xFE, 0xFE, M7NoResponder, "$07$FE", true},
};

constexpr TM7CaseRow kScArmFailOther{0, 0, M7ArmFailOther, "$07else begin", true};

constexpr TM7CaseRow kScServiceSubs[] = {
    {0x00, 0x00, M7SvcAlarm, "$0E$00", true},
    {0x01, 0x08, M7SvcLoopAlarm, "$0E$01..$08", true},
    {0x6C, 0x6C, M7SvcDirectionTrouble, "$6C", true},
    {0x6D, 0x6D, M7SvcMessage135, "$6D", true},
    {0x6E, 0x6E, M7SvcNoResponder, "$6F", true},
    {0x6F, 0x6F, M7SvcSubstitution, "$0E$6F", true},
    {0xC8, 0xC8, M7SvcCodeGuess, "$0E$C8", true},
    {0xC9, 0xC9, M7SvcDuress, "$C9", true},
    {0xFC, 0xFC, M7SvcInfoLossPlain, "$0E$FC", true},
    {0xFD, 0xFD, M7SvcInfoLoss, "$0E$FD", true},
    {0xFE, 0xFE, M7SvcZoneFault, "$0E$FE", true},
    {0xFF, 0xFF, M7SvcTechLoop, "$0E$FF", true},
};

constexpr TM7CaseRow kScZoneLinkSubs[] = {
    {0x00, 0x00, M7ZlLineNoise, "$0F$00", true},
    {0x04, 0x04, M7BatteryRestored, "$0F$04", true},
    {0x05, 0x05, M7ZlMainsRestored, "$0F$05", true},
    {0x6C, 0x6C, M7ZlDirectionRestored, "$0F$6C", true},
    {0xFD, 0xFD, M7ZlSwitchedOn, "$0F$FD", true},
    {0xFE, 0xFE, M7ZlZoneRestored, "$0F$FE", true},
};

void ScRunSub(TM7Call& C, std::span<const TM7CaseRow> Table) {
  if (const TM7CaseRow* row = FindM7Case(Table, C.b(1))) RunM7Row(C, *row);
}

}  // namespace

std::span<const TM7CaseRow> M7ArmFailSubTable() noexcept { return kScArmFailSubs; }
std::span<const TM7CaseRow> M7ServiceSubTable() noexcept { return kScServiceSubs; }
std::span<const TM7CaseRow> M7ZoneLinkSubTable() noexcept { return kScZoneLinkSubs; }

void M7ArmFailFamily(TM7Call& C) {
  const TM7CaseRow* row = FindM7Case(kScArmFailSubs, C.b(1));
  RunM7Row(C, row != nullptr ? *row : kScArmFailOther);
}

void M7ServiceFamily(TM7Call& C) { ScRunSub(C, kScServiceSubs); }
void M7ZoneLinkFamily(TM7Call& C) { ScRunSub(C, kScZoneLinkSubs); }

void M7NotArmed(TM7Call& C) {
  C.r = C.Fill();
  switch (C.MHR.Cust_StatusEx) {
    case 5: C.MHR.MsgCode = 14; break;
    case 4: C.MHR.MsgCode = 67; break;
    case 17: C.MHR.MsgCode = 130; break;
    case 18: C.MHR.MsgCode = 129; break;
    case 60: C.MHR.MsgCode = 8; break;
    default: C.MHR.MsgCode = 9; break;
  }
  C.HandOver(true);
}

void M7BatteryDischarge(TM7Call& C) { ScSimple(C, 31); }
void M7BackupPower(TM7Call& C) { ScSimple(C, 29); }
void M7NoResponder(TM7Call& C) { ScSimple(C, 48); }

void M7ArmFailOther(TM7Call& C) {
  C.MHR.EventCode = 527;
  C.r = C.Fill();
  C.MHR.MsgCode = 0;
  C.HandOver(false);
}

void M7SvcTechLoop(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  if (m.ShleifId <= 0) {
    TkrnObjCh* cache = kc.load();
    m.ShleifId = cache != nullptr ? cache->Get_TCShleifId(m.OP_id, false) : -1;
  }
  if (m.ShleifId <= 0 && m.zoneNum <= 0) m.zoneNum = m.SlaveNum;
  m.UnknownZone = m.ShleifId <= 0;
  ScSimpleUnlessUnknownSender(C, 15);
}

void M7SvcZoneFault(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.MsgCode = ScZoneFaultPm(C.MHR, 37, 48);
  C.HandOver(true);
}

void M7SvcInfoLoss(TM7Call& C) {
  C.r = C.Fill();
  ScPinBytes(C, ScK6(C) + 1, 5);
  C.MHR.AER = reinterpret_cast<void*>(std::uintptr_t{C.b(ScK6(C))});
  C.MHR.MsgCode = 47;
  C.HandOver(true);
}

void M7SvcInfoLossPlain(TM7Call& C) { ScSimple(C, 47); }

void M7SvcCodeGuess(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.EventClass = 0x44000;
  C.MHR.EventCode = 602;
  ScSimpleUnlessUnknownSender(C, 76);
}

void M7SvcSubstitution(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.EventClass = 0x44000;
  C.MHR.AER = nullptr;
  ScPinBytes(C, ScK6(C), 8);
  C.MHR.MsgCode = 35;
  C.HandOver(true);
}

void M7ZlLineNoise(TM7Call& C) { ScSimple(C, 72); }
void M7ZlMainsRestored(TM7Call& C) { ScSimple(C, 30); }

void M7ZlDirectionRestored(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.AER = reinterpret_cast<void*>(std::uintptr_t{C.b(1)});
  C.MHR.MsgCode = C.r < 1 ? 0 : 42;
  C.HandOver(true);
}

void M7ZlSwitchedOn(TM7Call& C) { ScSimple(C, 95); }

void M7ZlZoneRestored(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.MsgCode = ScZoneFaultPm(C.MHR, 39, 38);
  C.HandOver(true);
}

}  // namespace qardoa::krn
