#include "kernel/globals/device_kinds.h"

#include <cstdio>
#include <iterator>

namespace qardoa::krn {
namespace {

constexpr std::int32_t kKindPanel = 157;
constexpr std::int32_t kKindTransmitter = 156;
constexpr std::int32_t kKindTracker = 159;
constexpr std::int32_t kKindRadio = 169;

// An inclusive run of subtypes.
struct TSubtypeRun {
  std::int32_t First;
  std::int32_t Last;
};

template <std::size_t N>
constexpr bool InSubtypeRuns(std::int32_t Subtype, const TSubtypeRun (&Runs)[N]) noexcept {
  for (const TSubtypeRun& run : Runs) {
    if (Subtype >= run.First && Subtype <= run.Last) return true;
  }
  return false;
}

constexpr bool IsPanelKind(std::int32_t ObjType) noexcept { return ObjType == kKindPanel; }
// objType 157 or no object.
constexpr bool IsPanelKindOrNone(std::int32_t ObjType) noexcept {
  return ObjType == kKindPanel || ObjType < 1;
}
constexpr bool IsParentKindForRadio(std::int32_t ParentKind) noexcept {
  return ParentKind <= 0 || ParentKind == 20 || ParentKind == 22;
}

constexpr TVekrasVersionSet kDefaultVekraFamilies =
    VekrasSetOf({vkVer1, vkVer01Mx, vkVer2, vkVer02_4, vkVer3, vkVer3V2, vkVer4, vkVer5,
                 vkDesigner, vkGsmKTS});

constexpr std::int32_t kVekraSubtypes[] = {602, 607, 608, 603, 605, 606, 609, 610,
                                           611, 615, 612, 613, 614, 616, 617, 618,
                                           619, 620, 621, 622, 623, 624, 625};

}  // namespace

bool isVekraA(std::int32_t ObjType, std::int32_t Subtype, TVekrasVersionSet Families,
              bool WithOldVer) noexcept {
  if (!IsPanelKind(ObjType)) return false;
  if (Families == 0) Families = kDefaultVekraFamilies;
  if (WithOldVer) Families |= VekrasSetOf({vkOldVer});
  const TVekrasVersion family = TVekrasVersionHelper::GetFamily(ObjType, Subtype);
  return family != vkUnknown && (Families & VekrasSetOf({family})) != 0;
}

bool isVekraAEx(std::int32_t ObjType, std::int32_t Subtype, bool WithOldVer) noexcept {
  return isVekraA(ObjType, Subtype, 0, WithOldVer);
}
bool isVekraA2(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return isVekraA(ObjType, Subtype);
}
bool isVekraA3(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return isVekraA(ObjType, Subtype);
}

bool IsDevSubtypeWithZones(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{1, 80},    {200, 216}, {300, 313}, {350, 350},
                                          {358, 358}, {601, 601}, {604, 604}};
  return IsPanelKind(ObjType) && (InSubtypeRuns(Subtype, kRuns) || isVekraA(ObjType, Subtype, 0, true));
}

bool IsDevSubtype40to45or310(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{40, 45}, {310, 317}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype300to317(std::int32_t ObjType, std::int32_t Subtype, bool Strict) noexcept {
  if (!IsPanelKind(ObjType)) return false;
  if (Subtype >= 300 && Subtype <= 317) return true;
  return !Strict && (Subtype == 350 || Subtype == 352);
}

bool IsDevSubtypeGroup300(std::int32_t ObjType, std::int32_t Subtype, bool With358) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{351, 351}, {353, 356}, {359, 360}};
  if (IsDevSubtype300to317(ObjType, Subtype, false) || IsDevSubtype417or425(ObjType, Subtype)) {
    return true;
  }
  if (!IsPanelKind(ObjType)) return false;
  return InSubtypeRuns(Subtype, kRuns) || (With358 && Subtype == 358);
}

bool IsDevSubtype200to206(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsPanelKind(ObjType) && Subtype >= 200 && Subtype <= 206;
}

bool IsDevSubtype210to251(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{210, 251}, {717, 717}, {721, 721}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeGroup200(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{200, 220}, {717, 717}, {721, 721}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeGroup200Ex(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{200, 220}, {103, 103}, {114, 116}, {119, 119},
                                          {122, 122}, {130, 131}, {140, 142}, {151, 153},
                                          {160, 160}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeGroup204(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{204, 205}, {412, 412}, {414, 417}, {419, 419},
                                          {423, 423}, {425, 425}, {427, 427}, {430, 432}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeBit16(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{3, 7}, {10, 11}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeGroup100(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{100, 103}, {110, 114}, {117, 117},
                                          {120, 120}, {160, 160}, {410, 410}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeGroup100Ex(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {
      {100, 103}, {110, 117}, {120, 120}, {160, 160}, {410, 410}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeGroup100Short(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{100, 103}, {110, 114}, {117, 117}, {160, 160}};
  return IsPanelKindOrNone(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeGroup115(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{115, 116}, {118, 120}, {122, 122}, {140, 141}};
  return IsPanelKindOrNone(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeNoChannels(std::int32_t ObjType, std::int32_t Subtype,
                            std::int32_t& ChannelKind) noexcept {
  static constexpr TSubtypeRun kKind0[] = {{100, 102}, {110, 113}, {117, 117}};
  static constexpr TSubtypeRun kKind1[] = {{103, 103}, {114, 114}, {160, 160}};
  static constexpr TSubtypeRun kKind4[] = {{405, 405}, {407, 407}, {410, 410}, {420, 421}};
  ChannelKind = -1;
  if (!IsPanelKind(ObjType)) return false;
  if (InSubtypeRuns(Subtype, kKind0)) {
    ChannelKind = 0;
  } else if (InSubtypeRuns(Subtype, kKind1)) {
    ChannelKind = 1;
  } else if (InSubtypeRuns(Subtype, kKind4)) {
    ChannelKind = 4;
  } else {
    return false;
  }
  return true;
}

bool IsDevSubtypeNotGsm(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{101, 101}, {103, 103}, {111, 114}, {117, 117},
                                          {120, 120}, {122, 122}, {140, 141}, {160, 160},
                                          {405, 405}, {407, 407}, {410, 410}, {420, 421}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype103or421(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {
      {103, 103}, {114, 114}, {160, 160}, {405, 405}, {407, 407}};
  return Subtype == 421 || (IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns));
}

bool IsDevSubtype400to420(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{400, 401}, {405, 408}, {420, 420}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeGroup412(std::int32_t ObjType, std::int32_t Subtype, bool WithExtra) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{412, 412}, {414, 417}, {419, 419}, {423, 423},
                                          {425, 425}, {427, 427}, {430, 432}};
  if (!IsPanelKind(ObjType)) return false;
  return InSubtypeRuns(Subtype, kRuns) || (WithExtra && (Subtype == 413 || Subtype == 424));
}

bool IsDevSubtypeGroup412Short(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{412, 412}, {414, 415}, {417, 419}, {425, 425}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtypeGroup419(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{419, 419}, {423, 423}, {425, 425},
                                          {427, 427}, {430, 432}};
  return (IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns)) || isVekraA(ObjType, Subtype);
}

bool IsDevSubtype417or425(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsPanelKind(ObjType) && (Subtype == 417 || Subtype == 425);
}

bool IsDevSubtype433(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsPanelKind(ObjType) && Subtype == 433;
}

bool IsRepeatFilterExempt(std::int32_t ObjType, std::int32_t Subtype, std::int32_t MsgCode,
                          std::int32_t PrevPmCode) noexcept {
  if (MsgCode == 212 || MsgCode == 213) return true;
  switch (PrevPmCode) {
    case 73: case 74: case 138: case 139: case 140: case 141: case 148: case 212:
      return true;
    default:
      break;
  }
  if (IsDevSubtypeGroup412(ObjType, Subtype, true)) return true;
  if (ObjType == 157 && (Subtype == 433 || Subtype == 706)) return true;
  const bool serverLink = (ObjType == 176 && Subtype == 4) || (ObjType == 184 && Subtype == 101);
  return serverLink && (MsgCode == 338 || MsgCode == 339);
}

bool IsDevWithoutSpecialProtocol(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  if (ObjType < 1 || Subtype < 0) return false;
  return !(IsDevSubtype433(ObjType, Subtype) || isVekraA(ObjType, Subtype, 0, true) ||
           IsDevSubtypeGroup412(ObjType, Subtype, true));
}

bool IsDevWithInfoRequest(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return (ObjType == 168 && Subtype == 2) || (ObjType == kKindRadio && Subtype == 13) ||
         isVekraA(ObjType, Subtype) || IsDevSubtypeGroup204(ObjType, Subtype) ||
         IsDevSubtype433(ObjType, Subtype);
}

bool IsDevSubtype700to722(std::int32_t ObjType, std::int32_t Subtype, bool OrVekra,
                          bool Exclude717and721) noexcept {
  if (IsPanelKind(ObjType) && Subtype >= 700 && Subtype <= 722) {
    return !(Exclude717and721 && (Subtype == 717 || Subtype == 721));
  }
  return OrVekra && isVekraA(ObjType, Subtype);
}

bool IsDevSubtype700to722Ex(std::int32_t ObjType, std::int32_t Subtype, bool OrVekra) noexcept {
  return IsDevSubtype700to722(ObjType, Subtype, OrVekra, false);
}

bool IsDevSubtype700to722Plain(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsDevSubtype700to722(ObjType, Subtype, false, false);
}

bool IsDevSubtypeOutside700(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsPanelKind(ObjType) && !(IsDevSubtype700to722Plain(ObjType, Subtype) &&
                               !IsDevSubtype717or721(ObjType, Subtype));
}

bool IsDevSubtype700to702(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{700, 702}, {717, 717}, {721, 721}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype703to720(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{703, 704}, {709, 710}, {712, 712}, {716, 716},
                                          {720, 720}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype703to720Ex(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsDevSubtype703to720(ObjType, Subtype) || IsDevSubtype707or713(ObjType, Subtype);
}

bool IsDevSubtype703Group(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{703, 704}, {712, 712}, {716, 716}, {720, 720}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype707or713(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{707, 707}, {713, 715}};
  return IsPanelKind(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype709or710(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsPanelKind(ObjType) && (Subtype == 709 || Subtype == 710);
}

bool IsDevSubtype717or721(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsPanelKind(ObjType) && (Subtype == 717 || Subtype == 721);
}

bool IsDevSubtype719or722(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsPanelKind(ObjType) && (Subtype == 719 || Subtype == 722);
}

bool IsDevSubtype115Group(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{115, 116}, {118, 118}};
  return IsPanelKindOrNone(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype115GroupEx(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{115, 116}, {118, 120}, {122, 122}, {140, 141}};
  return IsPanelKindOrNone(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype100Group(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{100, 103}, {110, 114}, {117, 117}, {160, 160}};
  return IsPanelKindOrNone(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype400or406(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{400, 401}, {406, 406}};
  return IsPanelKindOrNone(ObjType) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype400Group(std::int32_t ObjType, std::int32_t Subtype,
                          std::int32_t ParentKind) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{400, 401}, {406, 406}, {408, 408}};
  return IsPanelKindOrNone(ObjType) && IsParentKindForRadio(ParentKind) && InSubtypeRuns(Subtype, kRuns);
}

bool IsDevSubtype410(std::int32_t ObjType, std::int32_t Subtype, std::int32_t ParentKind) noexcept {
  return IsPanelKindOrNone(ObjType) && IsParentKindForRadio(ParentKind) && Subtype == 410;
}

bool IsTrackerSubtype8to14(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{8, 10}, {12, 14}};
  return ObjType == kKindTracker && InSubtypeRuns(Subtype, kRuns);
}

bool IsTrackerSubtype14or15(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return ObjType == kKindTracker && (Subtype == 14 || Subtype == 15);
}

bool IsControllerSubtype(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return (IsPanelKind(ObjType) && (Subtype == 356 || Subtype == 357)) ||
         (ObjType == kKindTracker && (Subtype == 7 || Subtype == 16));
}

bool IsDevWithComDev(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return ObjType == 164 || IsControllerSubtype(ObjType, Subtype) ||
         IsTrackerSubtype8to14(ObjType, Subtype) || IsType156Sub34(ObjType, Subtype);
}

bool IsTrackerKind159(std::int32_t ObjType, std::int32_t Subtype, std::int32_t State) noexcept {
  if (ObjType != kKindTracker || (Subtype >= 8 && Subtype <= 14)) return false;
  return !(Subtype == 7 && State == 21);
}

bool IsTrackerKind(std::int32_t ObjType, std::int32_t Subtype, std::int32_t State) noexcept {
  return (IsPanelKind(ObjType) && (Subtype == 356 || Subtype == 357)) ||
         IsTrackerKind159(ObjType, Subtype, State);
}

bool IsType159Or150Kind(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{3, 4}, {6, 6}, {15, 15}};
  if (ObjType == 150 || ObjType == 173 || ObjType == 179) return true;
  return ObjType == kKindTracker && InSubtypeRuns(Subtype, kRuns);
}

bool IsType156StateBit(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{21, 22}, {39, 39}};
  return ObjType == kKindTransmitter && InSubtypeRuns(Subtype, kRuns);
}

bool IsType156StateBit2(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{21, 23}, {39, 39}};
  return ObjType == kKindTransmitter && InSubtypeRuns(Subtype, kRuns);
}

bool IsType156Sub34(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return ObjType == kKindTransmitter && Subtype == 34;
}

bool IsDevSubtype406UnderKind20or22(std::int32_t Kind, std::int32_t Subtype) noexcept {
  return (Kind == 20 || Kind == 22) && Subtype == 406;
}

bool IsCodeInTables(std::int32_t QardoType, std::int32_t OPSubtype) noexcept {
  static constexpr TSubtypeRun kRuns2324[] = {{103, 103}, {114, 114}, {119, 119},
                                              {140, 141}, {151, 153}};
  static constexpr TSubtypeRun kRuns30[] = {{103, 103}, {114, 116}, {160, 160}};
  if (QardoType == 23 || QardoType == 24) return InSubtypeRuns(OPSubtype, kRuns2324);
  return QardoType == 30 && InSubtypeRuns(OPSubtype, kRuns30);
}

bool IsRadioSubtype169_13(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return ObjType == kKindRadio && Subtype == 13;
}

bool IsType169Bit16(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{7, 7}, {9, 11}, {13, 15}};
  return ObjType == kKindRadio && InSubtypeRuns(Subtype, kRuns);
}

bool IsType169Bit32(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{2, 6}, {8, 8}, {12, 13}, {16, 19}};
  return ObjType == kKindRadio && InSubtypeRuns(Subtype, kRuns);
}

bool IsType185Sub2(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return ObjType == 185 && (Subtype == 2 || Subtype == 102);
}

bool IsType185Sub3(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return ObjType == 185 && Subtype == 3;
}

bool IsStateBit16(std::int32_t Subtype) noexcept { return Subtype == 4 || Subtype == 8; }

bool IsKind3(std::int32_t Subtype) noexcept { return Subtype == 3; }

bool IsLoopSubtype11or15(std::int32_t Subtype) noexcept { return Subtype == 11 || Subtype == 15; }

bool IsStateBit32(std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kRuns[] = {{1, 4}, {8, 9}, {14, 14}, {16, 21}};
  return InSubtypeRuns(Subtype, kRuns);
}

bool IsStateBitInTable(std::int32_t Subtype, bool Wide) noexcept {
  static constexpr TSubtypeRun kWide[] = {{1, 4}, {8, 9}, {14, 14}, {18, 18}, {22, 22}, {24, 24}};
  static constexpr TSubtypeRun kNarrow[] = {{1, 2}, {9, 9}, {14, 14}, {18, 18}, {22, 22}, {24, 24}};
  return Wide ? InSubtypeRuns(Subtype, kWide) : InSubtypeRuns(Subtype, kNarrow);
}

bool IsNotExcludedLoopSubtype(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  static constexpr TSubtypeRun kExcluded[] = {{5, 5}, {7, 7}, {11, 11}, {13, 13}, {15, 17},
                                              {20, 21}};
  return ObjType != kLoopObjType || !InSubtypeRuns(Subtype, kExcluded);
}

bool IsLoopOrType182Kind(std::int32_t ObjType, std::int32_t Subtype, bool WithExtra, bool Strict,
                         std::int32_t Tag) noexcept {
  if ((ObjType == kLoopObjType && (Subtype == 11 || Subtype == 15)) ||
      (ObjType == kZoneObjType && (Subtype == 2 || Subtype == 3))) {
    return true;
  }
  if (!WithExtra) return false;
  const bool extra = (ObjType == kLoopObjType && Subtype == 7) ||
                     (ObjType == kZoneObjType && Subtype == 1);
  return extra && (!Strict || Tag == -1);
}

bool IsLoopOrType182KindDefault(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return IsLoopOrType182Kind(ObjType, Subtype, false, false, 0);
}

bool IsType162Active(std::int32_t ObjType, std::int32_t Subtype, bool CheckKind) noexcept {
  if (ObjType != kLoopObjType || Subtype == 7) return false;
  return !(CheckKind && (Subtype == 11 || Subtype == 15));
}

std::int32_t MapTrackerKind(std::int32_t Kind) noexcept {
  switch (Kind) {
    case 2: return 6;
    case 6:
    case 18: return 8;
    case 12:
    case 16: return 5;
    default: return 0;
  }
}

std::int32_t MapTrackerKind2(std::int32_t Kind) noexcept {
  switch (Kind) {
    case 2: return 5;
    case 6:
    case 18: return 6;
    case 12: return 2;
    default: return 0;
  }
}

bool MapAerKindToMsgCode(std::uint8_t Kind, std::int32_t& Code) noexcept {
  switch (Kind) {
    case 0: Code = 197; return true;
    case 2: Code = 0; return true;
    case 4: Code = 198; return true;
    case 7: Code = 63; return true;
    case 8: Code = 195; return true;
    case 9: Code = 196; return true;
    default: Code = 0; return false;
  }
}

std::uint16_t Subtype700TestLevel(std::int32_t Subtype) noexcept {
  switch (Subtype) {
    case 703:
    case 714: return 8;
    case 704:
    case 707:
    case 715: return 4;
    case 706:
    case 711: return 2;
    case 709:
    case 710: return 32;
    case 712:
    case 713: return 16;
    case 716:
    case 717:
    case 720:
    case 721: return 3;
    default: return 0;
  }
}

bool IsSubtypeOutside102to110(std::int32_t Value) noexcept {
  return !(Value == 102 || Value == 103 || Value == 105 || Value == 110);
}

bool IsBsConnectTypeMarked(std::uint32_t Word) noexcept {
  const auto hasAll = [Word](std::uint32_t Bits) { return (Word & Bits) == Bits; };
  if (Word == 0 || hasAll(0x38600000) || hasAll(0x38900000)) return true;
  return (hasAll(0x39120000) || hasAll(0x39130000)) && (Word & 0xFF) <= 49;
}

bool IsSpecialDevMsg(std::int32_t OPType, std::int32_t OPSubtype, std::int32_t Code,
                     std::int32_t Code2) noexcept {
  static constexpr TSubtypeRun kSecondCodes[] = {{73, 74}, {138, 141}, {148, 148}, {212, 212}};
  const bool code338or339 = Code == 338 || Code == 339;
  return Code == 212 || Code == 213 || InSubtypeRuns(Code2, kSecondCodes) ||
         IsDevSubtypeGroup412(OPType, OPSubtype, true) || IsDevSubtype433(OPType, OPSubtype) ||
         (OPType == 176 && OPSubtype == 4 && code338or339) ||
         (OPType == 184 && OPSubtype == 101 && code338or339) ||
         (OPType == kKindPanel && OPSubtype == 706);
}

void GetVekraSubtypeList(std::vector<std::int32_t>& List) {
  List.assign(std::begin(kVekraSubtypes), std::end(kVekraSubtypes));
}

std::string VekraModuleKindName(std::int32_t Kind) {
  switch (Kind) {
    case 0: return "Векра";
    case 1: return "охранный";
    case 2: return "транзитный";
    case 3: return "ИУ";
    case 12: return "ЛОРТ";
    case 13: return "ЮНКС-03";
    default: return std::to_string(Kind);
  }
}

void VekraModuleLoopName(std::string& Out, std::int32_t LoopNum, std::int32_t UnitNum,
                         bool InConfig, std::int32_t UnitKind) {
  static constexpr const char* kWithLoop[] = {"Шлейф №%d модуля №%d", "Зона №%d контроллера №%d",
                                              "Шлейф №%d ответчика №%d"};
  static constexpr const char* kUnitOnly[] = {"Модуль №%d", "Контроллер №%d", "Ответчик №%d"};
  Out.clear();
  if (UnitKind < 0 || UnitKind > 2) return;
  char text[128];
  if (LoopNum > 0) {
    std::snprintf(text, sizeof text, kWithLoop[UnitKind], static_cast<int>(LoopNum),
                  static_cast<int>(UnitNum));
  } else {
    std::snprintf(text, sizeof text, kUnitOnly[UnitKind], static_cast<int>(UnitNum));
  }
  Out = text;
  if (!InConfig) Out += " (нет в конфигурации)";
}

}  // namespace qardoa::krn
