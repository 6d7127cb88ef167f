// Code 18: the armed-mask branch.
#include <gtest/gtest.h>

#include <algorithm>

#include "kernel/alarms/alarm_table.h"
#include "kernel/globals/global_params.h"
#include "kernel/interpreter/armed_mask_message.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

// One re-entry of the mask branch, with the loop or slave it was made for.
struct TMaskEntry {
  std::int32_t Code;
  std::int32_t Object;  // ShleifId, or SlaveId for a slave
  std::int32_t OpId;
  std::int32_t PrevPmCode;
  bool Shifted;
  bool operator==(const TMaskEntry&) const = default;
};
std::ostream& operator<<(std::ostream& Out, const TMaskEntry& E) {
  return Out << "{" << E.Code << "," << E.Object << "," << E.OpId << "," << E.PrevPmCode << "," << E.Shifted << "}";
}

std::vector<TMaskEntry>& MaskEntries() {
  static std::vector<TMaskEntry> entries;
  return entries;
}

TMHEnd NoteMaskEntry(TMHFrame& F) {
  const TKrnMsgHandlerRec& r = F.MHR;
  MaskEntries().push_back({r.MsgCode, r.SlaveId >= 1 ? r.SlaveId : r.ShleifId, r.OP_id, F.PrevPmCode, r.IsShifted});
  return TMHEnd::Stop;
}

constexpr std::int32_t kMaskPanel = 300;
constexpr std::int32_t kMaskSubDevice = 310;
constexpr std::int32_t kMaskMaster = 320;

class ArmedMaskTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    MaskEntries().clear();
    for (const std::int32_t code : {1, 2, 8, 15, 195}) dispatch.Set(code, NoteMaskEntry, "caught");
    savedPoll = parCheckResetOnArmMask.load();
    parCheckResetOnArmMask.store(false);
  }
  void TearDown() override {
    parCheckResetOnArmMask.store(savedPoll);
    ArmingTest::TearDown();
  }

  // A panel with three armable loops; loop 3 of the given subtype.
  void AddPanel(std::int16_t Loop3Subtype) {
    AddAll({Node(kMaskPanel).Par(kComp).Type(157).Sub(5).Cust(600), Node(301).Par(kMaskPanel).Type(162).Sub(1).La(1).Cust(601),
            Node(302).Par(kMaskPanel).Type(162).Sub(1).La(2).Cust(602),
            Node(303).Par(kMaskPanel).Type(162).Sub(Loop3Subtype).La(3).Cust(603)});
    Activate({kMaskPanel, 301, 302, 303});
  }
  void Activate(std::initializer_list<std::int32_t> Ids) {
    for (const std::int32_t id : Ids) NodeOf(id)->isActive = 1;
  }
  static TKrnMsgHandlerRec Mask(std::int32_t Device, std::uint32_t Bits) {
    return MhrBuilder(18).Op(Device).With([&](auto& r) { r.Mask = Bits; }).Build();
  }

  bool savedPoll = false;
};

TEST(ArmedMaskLoopBit, LoopsAndSubDeviceLoops) {
  const struct {
    std::int32_t la;
    bool shifted;
    std::uint32_t bit;
  } cases[] = {{1, false, 0x1}, {3, false, 0x4}, {8, false, 0x80}, {1, true, 0x10},
               {8, true, 0x800}, {0, false, 0}, {9, false, 0}, {-1, true, 0}};
  for (const auto& c : cases) EXPECT_EQ(ArmedMaskLoopBit(c.la, c.shifted), c.bit) << c.la << " " << c.shifted;
}

TEST_F(ArmedMaskTest, EachLoopIsReenteredByItsBit) {
  const struct {
    std::int16_t loop3;
    std::int32_t code3;
  } cases[] = {{1, 2}, {4, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loop3);
    SetUpCache({});
    KrnCockedEvents.store(&cocked);
    MaskEntries().clear();
    AddPanel(c.loop3);
    TKrnMsgHandlerRec rec = Mask(kMaskPanel, 0b011);
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(MaskEntries(), (std::vector<TMaskEntry>{{1, 301, kMaskPanel, 18, false},
                                                      {1, 302, kMaskPanel, 18, false},
                                                      {c.code3, 303, kMaskPanel, 18, false}}));
    EXPECT_TRUE(EventCodes(calls).empty());
    EXPECT_TRUE(rec.IsJustArmedLoopMask);
  }
}

TEST_F(ArmedMaskTest, LoopsOfASubDeviceUseBits4To11) {
  AddPanel(1);
  // The sub-device's loops come before loop 5 of the panel itself, which keeps bit 4.
  AddAll({Node(kMaskSubDevice).Par(kMaskPanel).Type(157).Sub(3).La(4).Cust(610),
          Node(311).Par(kMaskSubDevice).Type(162).Sub(1).La(1).Cust(611),
          Node(312).Par(kMaskSubDevice).Type(162).Sub(1).La(2).Cust(612),
          Node(319).Par(kMaskPanel).Type(162).Sub(1).La(5).Cust(619)});
  Activate({kMaskSubDevice, 311, 312, 319});
  TKrnMsgHandlerRec rec = Mask(kMaskPanel, 0x10);
  RunAndTake(rec);
  EXPECT_EQ(MaskEntries(), (std::vector<TMaskEntry>{{2, 301, kMaskPanel, 18, false},
                                                    {2, 302, kMaskPanel, 18, false},
                                                    {2, 303, kMaskPanel, 18, false},
                                                    {1, 311, kMaskSubDevice, 18, true},
                                                    {2, 312, kMaskSubDevice, 18, true},
                                                    {1, 319, kMaskPanel, 18, false}}));
}

TEST_F(ArmedMaskTest, SlavesOfAMasterByTheirNumber) {
  // Slave 2 sits at address 1 and slave 3 at address 2; one at address 8 is outside the mask.
  AddAll({Node(kMaskMaster).Par(kComp).Type(157).Sub(310).Cust(620), Node(322).Par(kMaskMaster).Type(157).Sub(5).La(1).Cust(622),
          Node(323).Par(kMaskMaster).Type(157).Sub(5).La(2).Cust(623), Node(329).Par(kMaskMaster).Type(157).Sub(5).La(8).Cust(629)});
  Activate({kMaskMaster, 322, 323, 329});
  const struct {
    std::int32_t status;
    std::int32_t code2;
  } cases[] = {{2, 2}, {3, 2}, {0, 8}, {7, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    DoneKrnCustsCache();
    InitKrnCustsCache(16, 1);
    AddCard(622, [&](TKrnCustRec& card) { card.CustStatus = c.status; });
    AddCard(623, [](TKrnCustRec& card) { card.CustStatus = 3; });
    MaskEntries().clear();
    TKrnMsgHandlerRec rec = Mask(kMaskMaster, 0b0100);
    rec.Master_id = kMaskMaster;
    RunAndTake(rec);
    EXPECT_EQ(MaskEntries(), (std::vector<TMaskEntry>{{c.code2, 322, 322, 18, false}, {1, 323, 323, 18, false}}));
  }
}

TEST_F(ArmedMaskTest, EmptyMaskAnsweringTheAutomaticPoll) {
  const bool savedDamage = parDamage2Alarm.exchange(true);
  // Each device has a loop of another, armed card; only the escalated device alarms it.
  AddPanel(1);
  AddAll({Node(330).Par(kComp).Type(157).Sub(603).Cust(630), Node(331).Par(330).Type(162).Sub(1).La(1).Cust(631)});
  Activate({330, 331});
  NodeOf(331)->State = 2;
  NodeOf(301)->State = 2;
  const struct {
    std::int32_t device;
    std::int32_t loop;
    std::int32_t loopCard;
    bool escalated;
  } cases[] = {{330, 331, 631, true}, {kMaskPanel, 301, 601, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    cocked.DeviceDrops.clear();
    AddCard(c.loopCard, [](TKrnCustRec& card) { card.CustStatus = 2; });
    TKrnMsgHandlerRec rec = Mask(c.device, 0);
    rec.QueryCmdCode = 61;
    const auto calls = RunAndTake(rec);
    EXPECT_TRUE(MaskEntries().empty());
    EXPECT_EQ(+rec.EventCode, 490);
    EXPECT_EQ(cocked.DeviceDrops, (std::vector<std::vector<std::int32_t>>{{c.device, 2, -1}}));
    std::vector<TAlarmRec> alarms;
    LocalAlarmTable()->GeAllAlarms(alarms);
    const bool loopAlarmed = std::any_of(alarms.begin(), alarms.end(), [&](const TAlarmRec& a) {
      return a.id_Glass == 2 && a.ObjId == c.loop && a.CustId == c.loopCard && a.AlarmStatus == 490;
    });
    EXPECT_EQ(loopAlarmed, c.escalated);
    EXPECT_EQ(kcusts.load()->Get_CustById(c.loopCard)->CustStatus, c.escalated ? 7 : 2);
    EXPECT_EQ(EventCodes(calls), c.escalated ? std::vector<std::int64_t>{490} : std::vector<std::int64_t>{});
    // The branch stops: no common tail.
    EXPECT_TRUE(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").empty());
  }
  parDamage2Alarm.store(savedDamage);
}

TEST_F(ArmedMaskTest, ZonePollAfterADisarmedLoopOrSlave) {
  parCheckResetOnArmMask.store(true);
  AddPanel(1);
  AddCard(601, [](TKrnCustRec& card) { card.CustStatus = 2; });
  AddCard(602, [](TKrnCustRec& card) { card.CustStatus = 3; });
  AddCard(603, [](TKrnCustRec& card) { card.CustStatus = 2; card.CustStatusEx = 6; });
  TKrnMsgHandlerRec rec = Mask(kMaskPanel, 0);
  const auto calls = RunAndTake(rec);
  const auto polls = CallsOf(calls, "KrnBuildAndRunCommand");
  ASSERT_EQ(polls.size(), 1u);
  EXPECT_EQ(polls[0].Args, (std::vector<std::int64_t>{601, 301, 5, 0, 0, 1, 0}));
  EXPECT_EQ(DM.CurrentXoId, -1);

  AddAll({Node(kMaskMaster).Par(kComp).Type(157).Sub(310).Cust(620), Node(322).Par(kMaskMaster).Type(157).Sub(5).La(1).Cust(622)});
  Activate({kMaskMaster, 322});
  AddCard(622, [](TKrnCustRec& card) { card.CustStatus = 2; });
  TKrnMsgHandlerRec slaves = Mask(kMaskMaster, 0);
  slaves.Master_id = kMaskMaster;
  const auto slaveCalls = RunAndTake(slaves);
  const auto slavePolls = CallsOf(slaveCalls, "KrnBuildAndRunCommand");
  ASSERT_EQ(slavePolls.size(), 1u);
  EXPECT_EQ(slavePolls[0].Args, (std::vector<std::int64_t>{622, 322, 5, 0, 0, 1, 0}));

  parCheckResetOnArmMask.store(false);
  rec = Mask(kMaskPanel, 0);
  EXPECT_TRUE(CallsOf(RunAndTake(rec), "KrnBuildAndRunCommand").empty());
}

TEST_F(ArmedMaskTest, PanelOfSubtype410AnswersForItsFirstLoop) {
  AddAll({Node(340).Par(kComp).Type(157).Sub(410).Cust(640), Node(341).Par(340).Type(162).Sub(1).La(1).Cust(641)});
  NodeOf(341)->ZONE_ID = 77;
  TKrnMsgHandlerRec rec = Mask(340, 0x1);
  RunAndTake(rec);
  EXPECT_TRUE(MaskEntries().empty());
  EXPECT_EQ(+rec.ShleifId, 341);
  EXPECT_EQ(+rec.zoneId, 77);
  EXPECT_EQ(+rec.cust_id, 641);
}

TEST_F(ArmedMaskTest, MissingDeviceDoesNothing) {
  TKrnMsgHandlerRec rec = Mask(4444, 0xFF);
  rec.OPType = 157;
  rec.OPSubtype = 5;
  const auto calls = RunAndTake(rec);
  EXPECT_TRUE(MaskEntries().empty());
  EXPECT_TRUE(EventCodes(calls).empty());
}

}  // namespace
}  // namespace qardoa::krn::testing
