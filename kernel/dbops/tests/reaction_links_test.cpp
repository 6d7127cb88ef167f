// The reaction change distribution and the crew messages on real client links: the
// workstations and web clients are the test peer in its own process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_duty_bodies.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/alarms/tests/reaction_fixture.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/emergency_handoff.h"
#include "kernel/dbops/reaction_distribution.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/trackers/obj_params_cache.h"
#include "kernel/transport/link_sends.h"
#include "kernel/transport/tests/transport_fixture.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn::testing {
namespace {

constexpr std::int32_t kLCard = 30;
constexpr std::int32_t kLDevice = 40;
constexpr std::int32_t kLCrew = 5;

struct TArrival {
  int Link = 0;
  int Code = 0;
  std::string Hex;
  std::string Crc;
};

std::string CrcOf(const std::vector<std::uint8_t>& Frame) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", crc32(0L, Frame.data(), static_cast<uInt>(Frame.size())));
  return text;
}

// The CRC of the first frame a multi-part send of Body makes.
std::string MSDataCrc(const std::vector<std::uint8_t>& Body, std::int16_t Code, const std::string& End) {
  TLinkFrames frames;
  EXPECT_TRUE(MSDataFrames(Body, Code, End, true, frames));
  return frames.Frames.empty() ? std::string() : CrcOf(frames.Frames.front());
}

std::vector<std::uint8_t> Bytes(std::initializer_list<std::int32_t> Values) {
  std::vector<std::uint8_t> out;
  for (const std::int32_t v : Values) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
  }
  return out;
}

class ReactionLinks : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    fKernelApp = KrnAppObjId.load();
    KrnAppObjId.store(900);
    ASSERT_TRUE(InitLocalAlarmsTable());
    UseLocalEventIds();
    InitKrnCustsCache(16, 1);
    TKrnCustRec card{};
    card.ID_CUST = kLCard;
    card.CustNum = 1234;
    card.fCustName.Set("Склад №1");
    card.AnotherCust_Ext.latitude = 55750000;
    card.AnotherCust_Ext.longitude = 37610000;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    fObjects = std::make_unique<TkrnObjCh>(100, TObjCacheParts{});
    auto device = MakeRec(Node(kLDevice).Type(157).Cust(kLCard).Label("Прибор 40"));
    device->ObjInfo.BsConnectType = kBsPassTo112 | kBsAsk112Accepted;
    ASSERT_NE(fObjects->iAddObject(*device, "test"), nullptr);
    kc.store(fObjects.get());
    FreeReactCaches();
    CreateReactCaches();
    KrnCacheReactexec()->Add(kExecTypeCrew, kLCrew, 1, "Экипаж 5");
    KrnCacheReactexec()->Add(kExecTypeOrganisation, kExecEmergencyService, 1, "112");
    TakePendingCalls();
    ClearPendingAnswers();
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    parEnableReact112.store(false);
    FreeReactCaches();
    kc.store(nullptr);
    fObjects.reset();
    DoneKrnCustsCache();
    DropLocalEventIds();
    FreeLocalAlarmsTable();
    TakeQueuedKrnQueries();
    TakePendingCalls();
    ClearPendingAnswers();
    KrnAppObjId.store(fKernelApp);
    TransportTest::TearDown();
  }

  // Opens one link per application code, each registered (workstations established).
  void OpenApps(std::initializer_list<std::int16_t> Apps) {
    const std::vector<std::uint64_t> links = OpenLinks(static_cast<std::int32_t>(Apps.size()));
    std::size_t i = 0;
    for (const std::int16_t app : Apps) {
      TLinkInfo* li = nullptr;
      ASSERT_GE(GetLinkInfoByHandle2(links.at(i++), li), 0);
      li->appType = app;
      li->StoreConnState(app == 4 || app == 24 || app == 25 ? lcsConEstablished : lcsAppRegistered);
    }
  }

  // What reached the peer until it has been quiet for a while.
  std::vector<TArrival> Arrivals(std::chrono::milliseconds Quiet = std::chrono::milliseconds(600)) {
    std::vector<TArrival> got;
    for (;;) {
      const std::string line = Peer->TakePrefix("recv ", Quiet);
      if (line.empty()) return got;
      std::istringstream in(line.substr(5));
      TArrival a;
      long long length = 0, size = 0;
      in >> a.Link >> a.Code >> length >> size >> a.Hex >> a.Crc;
      got.push_back(a);
    }
  }
  static std::vector<TArrival> OfCode(const std::vector<TArrival>& All, int Code) {
    std::vector<TArrival> out;
    for (const TArrival& a : All)
      if (a.Code == Code) out.push_back(a);
    return out;
  }

  // Calls the crew to alarm Alarm of the card, the way the live callbacks would record it.
  void CallCrew(std::uint32_t Alarm, std::int32_t Card) {
    TArrProgActionReact tree;
    TArrAlarmreactUpd upd;
    ASSERT_TRUE(KrnCacheAlarmreact()->Add(tree, upd, fDb.Add(), fDb.Action(), fDb.Archive(), fDb.Event(), fDb.Inf(),
                                          fDb.SetEvId(), 46000.25, 180, Alarm, 0, Card, kLCrew, 7, kLDevice, 0));
  }

  static TArrProgActionReact Tree(std::int16_t Prog, std::uint16_t ExecType, std::uint8_t Type,
                                  std::vector<TRecAlarmActionReact> Info) {
    TRecActionReact act;
    act.typeAction = Type;
    act.arrInfo = std::move(Info);
    TRecExecReact exec;
    exec.typeExec = ExecType;
    exec.arrAct.push_back(act);
    TRecProgActionReact prog;
    prog.typeProg = Prog;
    prog.arrExec.push_back(exec);
    return {prog};
  }

  TReactDb fDb;
  std::unique_ptr<TkrnObjCh> fObjects;
  TDM_44 fDm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "links"};
  std::int32_t fKernelApp = 0;
};

TAlarmreactUpd Accepted112(std::uint32_t Alarm, bool Success) {
  TAlarmreactUpd u;
  u.actionPacket = aptEdit;
  u.success = Success;
  u.idAlarm = Alarm;
  u.idCust = kLCard;
  u.idDevice = kLDevice;
  u.exec.idExec = kExecEmergencyService;
  u.exec.state = kReactAccepted;
  TAlarmreactExecAct act{};
  act.action = 1003;
  u.exec.actions.push_back(act);
  return u;
}

TAlarmRec CardAlarm(std::uint32_t Id) {
  TAlarmRec a{};
  a.id = Id;
  a.id_Glass = 2;
  a.ObjId = kLDevice;
  a.CustId = kLCard;
  return a;
}

bool Standing(std::uint32_t Id) {
  std::vector<TAlarmRec> all;
  LocalAlarmTable()->GeAllAlarms(all);
  for (const TAlarmRec& a : all)
    if (a.id == Id) return true;
  return false;
}

TEST_F(ReactionLinks, WithNoClientNothingIsSentAndTheEmergencyDropDoesNotRun) {
  parEnableReact112.store(true);
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(CardAlarm(601)));
  const TArrAlarmreactUpd upd{Accepted112(601, true)};
  EXPECT_FALSE(xSendInfoReactAlarm(fDm, &upd, nullptr));
  EXPECT_TRUE(Standing(601));
  // With a client the same list is sent and the accepted alarm goes.
  OpenApps({12});
  EXPECT_TRUE(xSendInfoReactAlarm(fDm, &upd, nullptr));
  EXPECT_FALSE(Standing(601));
  EXPECT_EQ(OfCode(Arrivals(), 16721).size(), 1u);
}

TEST_F(ReactionLinks, ANewCrewCallReachesTheMobileObjectWebClientWithItsCallTime) {
  OpenApps({18});
  CallCrew(500, kLCard);
  const auto exec = KrnCacheAlarmreact()->GetAlarmExec(500, kLCrew);
  ASSERT_TRUE(exec.has_value());
  ASSERT_FALSE(exec->actions.empty());
  ASSERT_EQ(static_cast<int>(exec->actions.front().action), 780);
  const TAlarmreactExecAct call = exec->actions.front();
  const auto seconds = static_cast<std::int32_t>(
      std::llround((call.dt + call.dtOffset / 1440.0 - 25569.0) * 86400.0));
  std::vector<std::uint8_t> body = Bytes({1, -1, kLCrew, 1, kLCard});
  body.push_back(0);
  const std::vector<std::uint8_t> tail = Bytes({1234, 0, 55750000, 37610000, seconds});
  body.insert(body.end(), tail.begin(), tail.end());
  const TArrProgActionReact tree = Tree(kReactProgMpoWeb, kExecTypeCrew, 1, {{500, kLCrew, kLCard}});
  EXPECT_FALSE(xSendInfoReactAlarm(fDm, nullptr, &tree)) << "no update list";
  const auto got = OfCode(Arrivals(), 16516);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Crc, MSDataCrc(body, 16516, "<GETGZCHWEBEND/>"));
}

TEST_F(ReactionLinks, TakingACrewOffTwoCardsSendsTwoEightByteDrops) {
  OpenApps({18});
  const TArrProgActionReact tree =
      Tree(kReactProgMpoWeb, kExecTypeCrew, 3, {{500, kLCrew, kLCard}, {501, kLCrew, 31}});
  xSendInfoReactAlarm(fDm, nullptr, &tree);
  const auto got = OfCode(Arrivals(), 24661);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Crc, MSDataCrc(Bytes({kLCrew, kLCard}), 24661, "<GZDROPCUSTEND/>"));
  EXPECT_EQ(got[1].Crc, MSDataCrc(Bytes({kLCrew, 31}), 24661, "<GZDROPCUSTEND/>"));
}

TEST_F(ReactionLinks, AnUpdateListWhoseOnlyElementFailedSendsNoBatchAndAnswersTrue) {
  OpenApps({12, 18});
  TAlarmreactUpd failed = Accepted112(601, false);
  failed.exec.idExec = kLCrew;
  const TArrAlarmreactUpd upd{failed};
  EXPECT_TRUE(xSendInfoReactAlarm(fDm, &upd, nullptr));
  EXPECT_TRUE(OfCode(Arrivals(), 16721).empty());
}

TEST_F(ReactionLinks, TheEmergencyServiceCountsAsReachedOnlyWhenReported) {
  OpenApps({20});
  const TArrProgActionReact tree =
      Tree(kReactProgSecurityWeb, kExecTypeOrganisation, 2, {{500, kExecEmergencyService, 0}});
  TWardexAlarmreactCtrl ctrl;
  ctrl.Target = {kExecEmergencyService};
  xSendInfoReactAlarm(fDm, nullptr, &tree, ctrl);
  EXPECT_FALSE(ctrl.AllTargetsSended());
  SetPendingAnswer("WardexNotyAlarmreactChanges", 0, "-112");
  xSendInfoReactAlarm(fDm, nullptr, &tree, ctrl);
  EXPECT_TRUE(ctrl.AllTargetsSended());
  EXPECT_EQ(ctrl.Sended, std::vector<std::int32_t>{kExecEmergencyService});
}

TEST_F(ReactionLinks, AReasonNoticeNeedsACommentFor754AndCarriesEmptyTextsFor921) {
  OpenApps({18});
  CallCrew(500, kLCard);
  TArrProgActionReact tree;
  TArrAlarmreactUpd upd;
  for (const std::uint16_t code : {754, 921}) {
    ASSERT_TRUE(KrnCacheAlarmreact()->SetAction(tree, upd, fDb.Action(), fDb.Archive(), fDb.Event(), fDb.SetEvId(),
                                                500, kLCrew, code, fDb.AutoEnd(), 1, 7, ""));
  }
  const TRecAlarmActionReact inspection{500, kLCrew, 754};
  xMpoWebReasonWeb(fDm, &inspection);
  EXPECT_TRUE(OfCode(Arrivals(), 16517).empty()) << "an inspection result without a comment";
  const TRecAlarmActionReact accepted{500, kLCrew, 921};
  xMpoWebReasonWeb(fDm, &accepted);
  const auto exec = KrnCacheAlarmreact()->GetAlarmExec(500, kLCrew);
  const TAlarmreactExecAct& act = exec->actions.back();
  ASSERT_EQ(static_cast<int>(act.action), 921);
  const auto seconds =
      static_cast<std::int32_t>(std::llround((act.dt + act.dtOffset / 1440.0 - 25569.0) * 86400.0));
  const auto got = OfCode(Arrivals(), 16517);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Crc, MSDataCrc(Bytes({kLCard, kLCrew, 921, seconds, 0, 0}), 16517, "<GZCHREASONWEBEND/>"));
}

TEST_F(ReactionLinks, TheCarValuesGoToTheWorkstationsWholeOrNotAtAll) {
  OpenApps({4});
  SendGZData(fDm, kLCrew, -1);
  EXPECT_TRUE(OfCode(Arrivals(), 52).empty()) << "car -1";
  SendGZData(fDm, kLCrew, 70);
  auto got = OfCode(Arrivals(), 52);
  ASSERT_EQ(got.size(), 1u) << "a car without values: the packed empty list";
  EXPECT_EQ(got[0].Hex, "34000000" "0000");
  // More values than one body holds: the whole ones that fit, and a line about the rest.
  std::vector<TKrnObjParamsRec> many(1000);
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i].ID_OBJECT = 70;
    many[i].Par_TYPE = static_cast<std::int32_t>(i);
    many[i].Par_VALUE = static_cast<std::int64_t>(i);
  }
  SetObjectParamsAnswer(70, many);
  SendGZData(fDm, kLCrew, 70);
  got = OfCode(Arrivals(), 52);
  ASSERT_EQ(got.size(), 1u);
  // 955 records of 67 bytes fit the 64,001-byte body.
  EXPECT_EQ(got[0].Hex.substr(0, 12), "3400" "F1F90000");
  EXPECT_TRUE(LogHas("err", "значений машины 70 не поместилось в пакет: 45"));
  SetObjectParamsAnswer(70, {});
}


TEST_F(ReactionLinks, AWorkstationAskingForTheReactionStateGetsSnapshotStatesAndOrganisations) {
  OpenApps({4});
  CallCrew(500, kLCard);
  const std::uint64_t link = std::uint64_t{ListedLinks().at(0).link};
  EXPECT_TRUE(xGetReactCacheMS(fDm, link, 2));
  std::vector<int> codes;
  for (const TArrival& a : Arrivals()) codes.push_back(a.Code);
  // No organisation is connected: the empty online list is not sent.
  EXPECT_THAT(codes, ::testing::ElementsAre(16720, 16723));
  FreeReactCaches();
  EXPECT_FALSE(xGetReactCacheMS(fDm, link, 2));
  EXPECT_TRUE(Arrivals().empty());
}

TEST_F(ReactionLinks, TheMobileObjectWebClientGetsTheOpenCrewLinksOnlyWhenThereAreAny) {
  OpenApps({18});
  auto msg = std::make_unique<TCorraNetMessage>();
  msg->kod = 16516;
  msg->len = 0;
  msg->link = std::uint64_t{ListedLinks().at(0).link};
  xMpoWebGetGzCh(fDm, *msg);
  EXPECT_TRUE(OfCode(Arrivals(), 16516).empty());
  CallCrew(500, kLCard);
  xMpoWebGetGzCh(fDm, *msg);
  EXPECT_EQ(OfCode(Arrivals(), 16516).size(), 1u);
}

TEST_F(ReactionLinks, APostStateGoesToTheDutyOfficersAndTheCrewPrograms) {
  OpenApps({12, 29, 30});
  auto msg = std::make_unique<TCorraNetMessage>();
  msg->kod = 16514;
  // Status "A" (a count of 1 and its byte), then the crew.
  std::vector<std::uint8_t> body = Bytes({1});
  body.push_back('A');
  const std::vector<std::uint8_t> crew = Bytes({kLCrew});
  body.insert(body.end(), crew.begin(), crew.end());
  ASSERT_TRUE(msg->SetData(body));
  xSetGzPoState(fDm, *msg);
  const std::vector<TArrival> got = Arrivals();
  EXPECT_EQ(OfCode(got, 16723).size(), 3u) << "every duty-officer application";
  EXPECT_EQ(OfCode(got, 16518).size(), 2u) << "applications 29 and 30";
  EXPECT_EQ(KrnCacheReactexec()->Get(kLCrew)->GetState(), "A");
}

}  // namespace
}  // namespace qardoa::krn::testing
