#include "kernel/globals/device_kinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

struct TKindCase {
  const char* What;
  bool Actual;
  bool Expected;
};

TEST(DeviceKinds, Predicates) {
  std::int32_t channelKind = 99;
  const TKindCase cases[] = {
      {"isVekraA 604", isVekraA(157, 604, 0, false), false},
      {"isVekraA 602", isVekraA(157, 602, 0, false), false},
      {"isVekraA 602 old", isVekraA(157, 602, 0, true), true},
      {"isVekraA 603", isVekraA(157, 603), true},
      {"isVekraA 625", isVekraA(157, 625), true},
      {"isVekraA type", isVekraA(156, 603), false},
      {"isVekraA {unknown} 602", isVekraA(157, 602, VekrasSetOf({vkUnknown}), true), true},
      {"isVekraA {unknown} 603", isVekraA(157, 603, VekrasSetOf({vkUnknown}), true), false},
      {"isVekraA {Ver2} 606", isVekraA(157, 606, VekrasSetOf({vkVer2}), false), true},
      {"isVekraA {Ver2} 607", isVekraA(157, 607, VekrasSetOf({vkVer2}), false), false},
      {"isVekraAEx 602", isVekraAEx(157, 602, true), true},
      {"isVekraA2 602", isVekraA2(157, 602), false},
      {"WithZones 601", IsDevSubtypeWithZones(157, 601), true},
      {"WithZones 604", IsDevSubtypeWithZones(157, 604), true},
      {"WithZones 602", IsDevSubtypeWithZones(157, 602), true},
      {"WithZones 81", IsDevSubtypeWithZones(157, 81), false},
      {"WithZones 358", IsDevSubtypeWithZones(157, 358), true},
      {"40to45or310 317", IsDevSubtype40to45or310(157, 317), true},
      {"300to317 strict 350", IsDevSubtype300to317(157, 350, true), false},
      {"300to317 352", IsDevSubtype300to317(157, 352, false), true},
      {"Group300 358", IsDevSubtypeGroup300(157, 358, false), false},
      {"Group300 358 with", IsDevSubtypeGroup300(157, 358, true), true},
      {"Group300 425", IsDevSubtypeGroup300(157, 425, false), true},
      {"Group300 357", IsDevSubtypeGroup300(157, 357, true), false},
      {"210to251 721", IsDevSubtype210to251(157, 721), true},
      {"Group200Ex 142", IsDevSubtypeGroup200Ex(157, 142), true},
      {"Group200Ex 143", IsDevSubtypeGroup200Ex(157, 143), false},
      {"Group204 418", IsDevSubtypeGroup204(157, 418), false},
      {"Bit16 8", IsDevSubtypeBit16(157, 8), false},
      {"Group100 115", IsDevSubtypeGroup100(157, 115), false},
      {"Group100Ex 115", IsDevSubtypeGroup100Ex(157, 115), true},
      {"NotGsm 421", IsDevSubtypeNotGsm(157, 421), true},
      {"103or421 (0, 421)", IsDevSubtype103or421(0, 421), true},
      {"103or421 (0, 103)", IsDevSubtype103or421(0, 103), false},
      {"400to420 409", IsDevSubtype400to420(157, 409), false},
      {"Group412 413", IsDevSubtypeGroup412(157, 413, false), false},
      {"Group412 413 extra", IsDevSubtypeGroup412(157, 413, true), true},
      {"Group412Short 418", IsDevSubtypeGroup412Short(157, 418), true},
      {"Group419 610", IsDevSubtypeGroup419(157, 610), true},
      {"WithoutSpecial (0, 5)", IsDevWithoutSpecialProtocol(0, 5), false},
      {"WithoutSpecial (157, -1)", IsDevWithoutSpecialProtocol(157, -1), false},
      {"WithoutSpecial (156, 5)", IsDevWithoutSpecialProtocol(156, 5), true},
      {"WithoutSpecial 602", IsDevWithoutSpecialProtocol(157, 602), false},
      {"WithoutSpecial 604", IsDevWithoutSpecialProtocol(157, 604), true},
      {"WithoutSpecial 424", IsDevWithoutSpecialProtocol(157, 424), false},
      {"WithoutSpecial 433", IsDevWithoutSpecialProtocol(157, 433), false},
      {"InfoRequest (168, 2)", IsDevWithInfoRequest(168, 2), true},
      {"InfoRequest (169, 13)", IsDevWithInfoRequest(169, 13), true},
      {"InfoRequest 205", IsDevWithInfoRequest(157, 205), true},
      {"700to722 717 excl", IsDevSubtype700to722(157, 717, false, true), false},
      {"700to722 610 orVekra", IsDevSubtype700to722(157, 610, true, false), true},
      {"700to722 602 orVekra", IsDevSubtype700to722(157, 602, true, false), false},
      {"700to722Plain 722", IsDevSubtype700to722Plain(157, 722), true},
      {"Outside700 717", IsDevSubtypeOutside700(157, 717), true},
      {"Outside700 716", IsDevSubtypeOutside700(157, 716), false},
      {"Outside700 600", IsDevSubtypeOutside700(157, 600), true},
      {"Outside700 other type", IsDevSubtypeOutside700(159, 600), false},
      {"703to720Ex 714", IsDevSubtype703to720Ex(157, 714), true},
      {"703Group 709", IsDevSubtype703Group(157, 709), false},
      {"115Group (0, 118)", IsDevSubtype115Group(0, 118), true},
      {"115Group (159, 118)", IsDevSubtype115Group(159, 118), false},
      {"115GroupEx 121", IsDevSubtype115GroupEx(157, 121), false},
      {"100Group (-1, 160)", IsDevSubtype100Group(-1, 160), true},
      {"400Group (157, 400, 21)", IsDevSubtype400Group(157, 400, 21), false},
      {"400Group (157, 400, 20)", IsDevSubtype400Group(157, 400, 20), true},
      {"400Group (0, 400, 0)", IsDevSubtype400Group(0, 400, 0), true},
      {"400Group (-1, 408, -5)", IsDevSubtype400Group(-1, 408, -5), true},
      {"410 (157, 410, 22)", IsDevSubtype410(157, 410, 22), true},
      {"Tracker8to14 11", IsTrackerSubtype8to14(159, 11), false},
      {"Controller (159, 16)", IsControllerSubtype(159, 16), true},
      {"WithComDev (164, 0)", IsDevWithComDev(164, 0), true},
      {"WithComDev (156, 34)", IsDevWithComDev(156, 34), true},
      {"TrackerKind (159, 7, 21)", IsTrackerKind(159, 7, 21), false},
      {"TrackerKind (159, 7, 20)", IsTrackerKind(159, 7, 20), true},
      {"TrackerKind (159, 10, 0)", IsTrackerKind(159, 10, 0), false},
      {"TrackerKind (159, 15, 0)", IsTrackerKind(159, 15, 0), true},
      {"TrackerKind (157, 357, 0)", IsTrackerKind(157, 357, 0), true},
      {"TrackerKind159 (157, 357, 0)", IsTrackerKind159(157, 357, 0), false},
      {"159Or150 (173, 99)", IsType159Or150Kind(173, 99), true},
      {"159Or150 (159, 5)", IsType159Or150Kind(159, 5), false},
      {"156StateBit 23", IsType156StateBit(156, 23), false},
      {"156StateBit2 23", IsType156StateBit2(156, 23), true},
      {"406Under (22, 406)", IsDevSubtype406UnderKind20or22(22, 406), true},
      {"CodeInTables (24, 151)", IsCodeInTables(24, 151), true},
      {"CodeInTables (30, 151)", IsCodeInTables(30, 151), false},
      {"CodeInTables (30, 116)", IsCodeInTables(30, 116), true},
      {"169Bit16 12", IsType169Bit16(169, 12), false},
      {"169Bit32 13", IsType169Bit32(169, 13), true},
      {"185Sub2 102", IsType185Sub2(185, 102), true},
      {"185Sub3 3", IsType185Sub3(185, 3), true},
      {"StateBit32 15", IsStateBit32(15), false},
      {"InTable 3 wide", IsStateBitInTable(3, true), true},
      {"InTable 3 narrow", IsStateBitInTable(3, false), false},
      {"NotExcluded (162, 16)", IsNotExcludedLoopSubtype(162, 16), false},
      {"NotExcluded (162, 18)", IsNotExcludedLoopSubtype(162, 18), true},
      {"NotExcluded (182, 5)", IsNotExcludedLoopSubtype(182, 5), true},
      {"LoopOr182 (182, 3)", IsLoopOrType182KindDefault(182, 3), true},
      {"LoopOr182 (162, 7)", IsLoopOrType182KindDefault(162, 7), false},
      {"LoopOr182 extra (162, 7)", IsLoopOrType182Kind(162, 7, true, false, 5), true},
      {"LoopOr182 strict (182, 1, 5)", IsLoopOrType182Kind(182, 1, true, true, 5), false},
      {"LoopOr182 strict (182, 1, -1)", IsLoopOrType182Kind(182, 1, true, true, -1), true},
      {"162Active 15", IsType162Active(162, 15, false), true},
      {"162Active 15 check", IsType162Active(162, 15, true), false},
      {"162Active 7", IsType162Active(162, 7, false), false},
      {"NoChannels 160", IsDevSubtypeNoChannels(157, 160, channelKind) && channelKind == 1, true},
      {"NoChannels 421", IsDevSubtypeNoChannels(157, 421, channelKind) && channelKind == 4, true},
      {"NoChannels 103 of 156",
       !IsDevSubtypeNoChannels(156, 103, channelKind) && channelKind == -1, true},
      {"Outside102to110 104", IsSubtypeOutside102to110(104), true},
      {"Outside102to110 105", IsSubtypeOutside102to110(105), false},
      {"BsConnect 0", IsBsConnectTypeMarked(0), true},
      {"BsConnect 0x38600000", IsBsConnectTypeMarked(0x38600001), true},
      {"BsConnect 0x39120000 low 49", IsBsConnectTypeMarked(0x39120000 | 49), true},
      {"BsConnect 0x39120000 low 50", IsBsConnectTypeMarked(0x39120000 | 50), false},
      {"BsConnect 0x39130000 low 0", IsBsConnectTypeMarked(0x39130000), true},
      {"BsConnect 0x39000000", IsBsConnectTypeMarked(0x39000000), false},
      {"SpecialMsg code 213", IsSpecialDevMsg(1, 1, 213, 0), true},
      {"SpecialMsg code2 140", IsSpecialDevMsg(1, 1, 0, 140), true},
      {"SpecialMsg 424", IsSpecialDevMsg(157, 424, 0, 0), true},
      {"SpecialMsg (176, 4, 339)", IsSpecialDevMsg(176, 4, 339, 0), true},
      {"SpecialMsg (176, 4, 340)", IsSpecialDevMsg(176, 4, 340, 0), false},
      {"SpecialMsg 706", IsSpecialDevMsg(157, 706, 0, 0), true},
  };
  for (const TKindCase& c : cases) EXPECT_EQ(c.Actual, c.Expected) << c.What;
}

TEST(DeviceKinds, Mappings) {
  EXPECT_EQ(MapTrackerKind2(16), 0);
  EXPECT_EQ(MapTrackerKind(16), 5);
  EXPECT_EQ(MapTrackerKind(18), 8);
  EXPECT_EQ(MapTrackerKind2(12), 2);
  std::int32_t code = -1;
  EXPECT_TRUE(MapAerKindToMsgCode(7, code));
  EXPECT_EQ(code, 63);
  EXPECT_TRUE(MapAerKindToMsgCode(2, code));
  EXPECT_EQ(code, 0);
  code = -1;
  EXPECT_FALSE(MapAerKindToMsgCode(3, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Subtype700TestLevel(721), 3);
  EXPECT_EQ(Subtype700TestLevel(710), 32);
  EXPECT_EQ(Subtype700TestLevel(705), 0);
}

TEST(DeviceKinds, VekraSubtypeListHasEveryFamilySubtypeButNone604) {
  std::vector<std::int32_t> list = {1, 2, 3};
  GetVekraSubtypeList(list);
  ASSERT_EQ(list.size(), 23u);
  EXPECT_EQ(list.front(), 602);
  EXPECT_EQ(list[3], 603);
  EXPECT_EQ(list.back(), 625);
  for (std::int32_t subtype : list) {
    EXPECT_NE(subtype, 604);
    EXPECT_TRUE(isVekraA(157, subtype, 0, true)) << subtype;
  }
}

TEST(DeviceKinds, VekraModuleTexts) {
  EXPECT_EQ(VekraModuleKindName(12), "ЛОРТ");
  EXPECT_EQ(VekraModuleKindName(-4), "-4");
  std::string name = "old";
  VekraModuleLoopName(name, 3, 2, true, 0);
  EXPECT_EQ(name, "Шлейф №3 модуля №2");
  VekraModuleLoopName(name, 0, 5, false, 1);
  EXPECT_EQ(name, "Контроллер №5 (нет в конфигурации)");
  VekraModuleLoopName(name, 1, 4, true, 2);
  EXPECT_EQ(name, "Шлейф №1 ответчика №4");
  VekraModuleLoopName(name, 1, 4, false, 3);
  EXPECT_EQ(name, "");
}

}  // namespace
}  // namespace qardoa::krn

namespace qardoa::krn {
namespace {

TEST(DeviceKinds, RepeatFilterExemptions) {
  struct Case {
    std::int32_t type, subtype, code, prev;
    bool exempt;
  };
  const Case cases[] = {
      {157, 1, 14, 0, false},    {157, 1, 212, 0, true},   {157, 1, 213, 0, true},
      {157, 1, 14, 140, true},   {157, 1, 14, 73, true},   {157, 1, 14, 148, true},
      {157, 1, 14, 142, false},  {157, 412, 14, 0, true},  {157, 413, 14, 0, true},
      {157, 433, 14, 0, true},   {157, 706, 14, 0, true},  {176, 4, 338, 0, true},
      {184, 101, 339, 0, true},  {176, 4, 14, 0, false},   {159, 433, 14, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRepeatFilterExempt(c.type, c.subtype, c.code, c.prev), c.exempt)
        << c.type << "/" << c.subtype << " code " << c.code << " prev " << c.prev;
}

}  // namespace
}  // namespace qardoa::krn
