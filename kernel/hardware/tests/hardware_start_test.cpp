#include "kernel/hardware/hardware_start.h"

#include "kernel/hardware/hardware_shutdown.h"
#include "kernel/hardware/port_handling.h"
#include "kernel/hardware/tests/hardware_test_kit.h"
#include "kernel/transport/client_sends.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class HardwareStart : public HardwareTest {};

TEST_F(HardwareStart, PortParamsCarryTheAddressWithItsPortAndTheKeyBlockOnlyWhenThereIsOne) {
  TKrnObjInfo2 info{};
  info.IPaddress = 0x0700000A;  // 10.0.0.7
  info.port = 20001;
  TRavixPortParams params;
  BuildRavixPortParams(info, params);
  EXPECT_STREQ(params.Block.address, "10.0.0.7:20001");
  EXPECT_EQ(params.Block.method, nullptr);
  EXPECT_EQ(params.Block.key, nullptr);
  info.port = 0;
  TKrnBSSCryptoParams crypto;
  crypto.EncryptionMethod = 2;
  crypto.SetCryptoKey("QUJDREVGR0hJSktMTU5PUFFS");
  info.SetCrParams(&crypto);
  BuildRavixPortParams(info, params);
  EXPECT_STREQ(params.Block.address, "10.0.0.7");
  EXPECT_STREQ(params.Block.method, "2");
  EXPECT_STREQ(params.Block.key, crypto.GetCryptoKey().c_str());
}

struct TSetIdCase {
  std::int32_t La;
  bool Called;
};
class HardwareStartSetId : public HardwareStart, public ::testing::WithParamInterface<TSetIdCase> {};

TEST_P(HardwareStartSetId, TheIdLineIsAlwaysWrittenAndTheIdSetOnlyBetween0And255) {
  TKrnObjNode& computer = Add(2, 0, 152, 0);
  computer.LA = GetParam().La;
  Add(10, 2, 164, 0);
  EXPECT_TRUE(InitDeviceBranch(10, &DM));
  EXPECT_THAT(QueuedEventTexts(10), Contains("RAVIXSETID(101," + std::to_string(GetParam().La) + ")"));
  const std::string setid = "setid 101 " + std::to_string(GetParam().La);
  if (GetParam().Called)
    EXPECT_THAT(Ravix, Contains(setid));
  else
    EXPECT_THAT(Ravix, Not(Contains(HasSubstr("setid"))));
  EXPECT_EQ(States(10), "106,0,106");
}
INSTANTIATE_TEST_SUITE_P(Las, HardwareStartSetId,
                         ::testing::Values(TSetIdCase{0, false}, TSetIdCase{255, false}, TSetIdCase{300, false},
                                           TSetIdCase{1, true}, TSetIdCase{254, true}));

TEST_F(HardwareStart, AnOpenPortIsForcedClosedAndDeletedBeforeTheNewOne) {
  Add(2, 0, 152, 0);
  Add(10, 2, 164, 0, 0x0700000A, 55);
  InitDeviceBranch(10, &DM);
  EXPECT_THAT(Ravix, ::testing::IsSupersetOf({std::string("disable 55"), std::string("delete 55")}));
  EXPECT_EQ(Ravix.at(0), "disable 55");
  EXPECT_EQ(Ravix.at(1), "delete 55");
  EXPECT_EQ(Ravix.at(2), "create 10.0.0.7|nil|nil");
  const std::vector<std::string> events = QueuedEventTexts(10);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "Инициализируем");
  EXPECT_EQ(events[1], "Принудительное отсоединение(h=55)");
  EXPECT_EQ(events[2], "Переинициализируем");
  EXPECT_EQ(PortOf(10), std::uint64_t{101u});
}

TEST_F(HardwareStart, WithoutComputersNoWholeEventButLinksAndConnectionServersStart) {
  Add(30, 0, 156, 34, 0x0100007F);
  Add(40, 0, 159, 16);
  InitAllDevices2(&DM);
  EXPECT_THAT(QueuedEventTexts(-1), Not(Contains("Инициализация всего оборудования")));
  EXPECT_THAT(Ravix, Contains("create 127.0.0.1|nil|nil"));
  EXPECT_THAT(CallsOf(TakeCallsAndEvents(), "Init_i_Morvik"), ElementsAre("40,0"));
  EXPECT_FALSE(KrnHwReinit);
  EXPECT_EQ(KrnHwReinitObjId.load(), -1);
}

TEST_F(HardwareStart, AForeignBranchWithOwnHardwareOnlyGetsNoStateNoChildrenAndIsNoFailure) {
  HwSwitches().UseOnlyOwnHw = true;
  Add(3, 0, 152, 0).State = 7;
  Add(31, 3, 164, 0);
  KrnHwOwnBranch = false;
  EXPECT_TRUE(InitDeviceBranch(3, &DM));
  EXPECT_EQ(NodeOf(3)->State, 7);
  EXPECT_THAT(Ravix, IsEmpty());
  InitAllDevices2(&DM);
  EXPECT_FALSE(KrnHwOwnBranch) << "the computer is not this kernel's";
  EXPECT_THAT(Ravix, IsEmpty());
}

TEST_F(HardwareStart, AComputerWithoutAddressIsSkippedWithItsLineAndItsChildrenUntouched) {
  Add(2, 0, 152, 0, 0);
  Add(10, 2, 164, 0);
  EXPECT_FALSE(InitDeviceBranch(2, &DM));
  EXPECT_THAT(QueuedEventTexts(2), ElementsAre("Инициализируем", " Пропускаем ветку IP<=0"));
  EXPECT_THAT(Ravix, IsEmpty());
}

TEST_F(HardwareStart, APanelOfAnotherSubtypeMakesItsParentFalseWithoutALine) {
  Add(2, 0, 152, 0);
  Add(20, 2, 157, 100);
  EXPECT_FALSE(InitDeviceBranch(2, &DM));
  EXPECT_EQ(States(2), "101,0,0");
  EXPECT_THAT(QueuedEventTexts(20), ElementsAre("Инициализируем"));
}

TEST_F(HardwareStart, ABaseStationUnderAProxyTakesItsPortAndStatesAndOpensNone) {
  TKrnObjNode& proxy = Add(20, 0, 176, 1, 0x0700000A, 77);
  proxy.State = 106;
  proxy.state_hw = 107;
  Add(21, 20, 164, 0);
  EXPECT_TRUE(InitDeviceBranch(21, &DM));
  EXPECT_EQ(PortOf(21), std::uint64_t{77u});
  EXPECT_EQ(States(21), "106,0,107");
  EXPECT_THAT(QueuedEventTexts(21), Contains("СБС подключен через прокси"));
  EXPECT_THAT(Ravix, IsEmpty());
}

TEST_F(HardwareStart, AConnectionServerWithoutAPortGetsNoConnectionAndNoChildren) {
  NextPort = 0;
  Add(30, 0, 156, 34);
  Add(31, 30, 169, 6);
  EXPECT_FALSE(InitDeviceBranch(30, &DM));
  EXPECT_EQ(States(30), "105,0,102");
  EXPECT_THAT(QueuedEventTexts(30), Contains("Нет соединения"));
  EXPECT_THAT(QueuedEventTexts(31), IsEmpty());
}

TEST_F(HardwareStart, AConnectionServerThatAnswersReaches106AndWalksItsChildren) {
  Add(30, 0, 156, 34);
  Add(31, 30, 164, 0);
  EXPECT_TRUE(InitDeviceBranch(30, &DM));
  const std::vector<TPendingCall> calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "xUpdateDeviceState"), Contains("30,106,-1,106"));
  EXPECT_THAT(Ravix, Contains("ping 10.0.0.7 2"));
  EXPECT_THAT(Ravix, Contains("create 10.0.0.7|nil|nil"));
  EXPECT_EQ(PortOf(31), std::uint64_t{101u}) << "the child opened its own port";
}

TEST_F(HardwareStart, ALostLinkRaisesTheLinkAlarmWithState110) {
  Add(30, 0, 156, 34, 0x0700000A, 101);
  Add(40, 0, 164, 0, 0x0700000A, 102);
  PortStatus = 0;
  EXPECT_FALSE(CheckRavixConnection(30, &DM, true, true));
  EXPECT_FALSE(CheckRavixConnection(40, &DM, true, true));
  const std::vector<TPendingCall> calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "xUpdateDeviceState"), ElementsAre("30,110,0,110", "40,110,0,110"));
  const std::vector<std::string> events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_THAT(events[0], ::testing::StartsWith("30,11,301,195944109,540672,-1,-1"));
  EXPECT_THAT(events[1], ::testing::StartsWith("40,11,730,195944109,540672,-1,-1"));
  // The link alarm of each, in pot 13.
  const std::vector<TAlarmRec> alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 2u);
  for (const TAlarmRec& a : alarms) EXPECT_EQ(a.id_Glass, 13);
  EXPECT_EQ(alarms[0].ObjId + alarms[1].ObjId, 70);
  EXPECT_THAT(Ravix, Not(Contains(HasSubstr("ping"))));
  std::string requests;
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests()) requests += std::to_string(r.Code) + ":" + r.Text + "\n";
  EXPECT_EQ(requests, "5:<DevId>30</DevId><Bool>0</Bool>\n5:<DevId>40</DevId><Bool>0</Bool>\n");
}

TEST_F(HardwareStart, AWorkingLinkLogsItsReceptionStateAndClearsTheLinkAlarms) {
  Add(30, 0, 156, 34, 0x0700000A, 101);
  Add(40, 0, 164, 0, 0x0700000A, 102);
  // Both links were lost before.
  PortStatus = 0;
  CheckRavixConnection(30, &DM, true, true);
  CheckRavixConnection(40, &DM, true, true);
  ASSERT_EQ(StandingAlarms().size(), 2u);
  PortStatus = 1;
  TakeCallsAndEvents();
  TakeQueuedKrnRequests();
  EXPECT_TRUE(CheckRavixConnection(30, &DM, true, false));
  Receiving = 0;
  EXPECT_TRUE(CheckRavixConnection(40, &DM, true, false));
  const std::vector<TPendingCall> calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "xLogEvent"), ElementsAre("30,11,128,195944109,262144,-1,-1|Прием событий включен",
                                                       "40,11,729,195944109,262144,-1,-1|Прием событий ВЫКЛЮЧЕН"));
  EXPECT_THAT(CallsOf(calls, "xUpdateDeviceState"), ElementsAre("30,106,-1,106", "40,101,-1,101"));
  EXPECT_TRUE(StandingAlarms().empty());
  std::string requests;
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests()) requests += std::to_string(r.Code) + ":" + r.Text + "\n";
  EXPECT_EQ(requests, "5:<DevId>30</DevId><Bool>1</Bool>\n5:<DevId>40</DevId><Bool>1</Bool>\n");
}

TEST_F(HardwareStart, AFailedPingCountsAsALostLinkAndLogsItsText) {
  fPingOk = false;
  Add(40, 0, 164, 0, 0x0700000A, 102);
  EXPECT_FALSE(CheckRavixConnection(40, &DM, true, true));
  EXPECT_THAT(Ravix, Contains("ping 10.0.0.7 2"));
  EXPECT_THAT(DatedLogText("app"), HasSubstr("no answer"));
}

TEST_F(HardwareStart, AMissingNodeEndsItsBranchAndAnInactiveOneGets102) {
  EXPECT_FALSE(InitDeviceBranch(999, &DM));
  Add(10, 0, 164, 0).isActive = 0;
  EXPECT_FALSE(InitDeviceBranch(10, &DM));
  EXPECT_EQ(States(10), "102,0,0");
  EXPECT_THAT(QueuedEventTexts(10), ElementsAre("Инициализируем", " Пропускаем ветку по причине ее неактивности"));
}

TEST_F(HardwareStart, AFailedReceptionSwitchKeepsThePortWithState107) {
  EnableResult = -7;
  Add(10, 0, 164, 0);
  InitDeviceBranch(10, &DM);
  EXPECT_EQ(PortOf(10), std::uint64_t{101u});
  EXPECT_THAT(QueuedEventTexts(10), Contains("Ошибка подключения"));
}

TEST_F(HardwareStart, HardwareLogLabelsTheNodeAndTellsTheClientsWhileTheKernelWorks) {
  Add(10, 0, 164, 0);
  KrnIsWorking.store(true);
  KrnRunning.store(true);
  TakeSentClientXml();
  HW_WriteLogs(10, 637, 0x1000, "Проверка");
  HW_WriteLogs(77, 637, 0x4000, "Нет узла");
  KrnRunning.store(false);
  KrnIsWorking.store(false);
  std::vector<std::string> rows;
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests()) rows.push_back(r.Text);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_THAT(rows[0], HasSubstr("<CODE>637</CODE><MSG_ID>-1</MSG_ID><Ev_Class>266240</Ev_Class>"));
  EXPECT_THAT(rows[1], HasSubstr("<Ev_Class>278528</Ev_Class>"));
  // The kernel monitor's event lines.
  const std::vector<TSentClientXml> lines = TakeSentClientXml();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0].Xml, HasSubstr(" Проверка Узел 10</EVENTKERNEL>"));
  EXPECT_THAT(lines[1].Xml, HasSubstr(" Нет узла (devid=77)</EVENTKERNEL>"));
  EXPECT_THAT(DatedLogText("app"), HasSubstr("Проверка\"Узел 10\"."));
}

}  // namespace
}  // namespace qardoa::krn::hwtest
