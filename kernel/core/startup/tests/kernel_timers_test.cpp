// The kernel timers, the link notices, the liveness texts and the work without the
// database, on a real embedded database and the real client-link registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/core/exit_codes.h"
#include "kernel/core/link_notices.h"
#include "kernel/core/main_data_module.h"
#include "kernel/core/startup/defragmentation.h"
#include "kernel/core/startup/kernel_timers.h"
#include "kernel/core/startup/thread_liveness.h"
#include "kernel/core/startup/thread_registry.h"
#include "kernel/core/stop_request.h"
#include "kernel/core/thread_without_database.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/db_attachments.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/client_sends.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A worker thread that never sleeps through the base: it never shows life.
class TSilentThread : public TGlobalThreadNotBD {
 public:
  explicit TSilentThread(const std::string& Name) : TGlobalThreadNotBD(nullptr, Name) {}
  using TGTforGlobal::SetEnableExecWoDBConnect;

 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

class KernelTimersTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fInfoBefore = MainLogText("app");
    KrnSetManualClock(EncodeDateTime(2026, 3, 2, 10, 0, 0, 0));
    InitLinkRegistry();
    KrnRunning.store(true);
    KrnThreadsDBAllowed.store(true);
    KrnAppObjId = 11;
    TakePendingCalls();
    ClearPendingAnswers();
    KrnClearStopRequest();
  }
  void TearDown() override {
    ClearPendingAnswers();
    KrnClearStopRequest();
    SetDefragHalt({});
    KrnThreads().Clear("TKrnSQLQueryHandler");
    KrnThreads().Clear("TKrnAlarmsHandler");
    KrnThreads().Join(std::chrono::milliseconds(5000));
    DoneLinkRegistry();
    KrnMainDM.reset();
    TimersForKernel.reset();
    KrnRunning.store(false);
    KrnThreadsDBAllowed.store(false);
    KrnDBLost.store(false);
    KrnDBLostTime = 0;
    KrnDBDefragmenting.store(false);
    KrnDefragWaiting.store(false);
    KrnUseSystemClock();
    DataModuleTest::TearDown();
  }

  std::string NewInfo() const {
    const std::string now = MainLogText("app");
    return now.substr(std::min(fInfoBefore.size(), now.size()));
  }

  void AddTestLink(std::uint64_t Handle, std::int16_t AppType, std::int32_t OpId, std::int32_t AppId) {
    TLinkInfo info;
    info.link = Handle;
    info.appType = AppType;
    info.Op_Id = OpId;
    info.AppId = AppId;
    info.SetHostName("arm-7");
    ASSERT_NE(AddLink2(info), nullptr);
  }

  // The codes of the requests queued since the last call, with their bodies.
  static std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests())
      out.push_back(std::to_string(r.Code) + ":" + r.Text);
    return out;
  }

  std::string fInfoBefore;
};

TEST(EvUpdateNoticeTable, ChoosesLinksAndKeepsTheEventBitOnlyForWorkstationsAndMonitor) {
  struct TCase {
    std::int32_t AppType;
    bool Forced, Pending;
    std::int32_t Notice;
  };
  const TCase cases[] = {
      {25, false, true, 1}, {4, false, true, 1},  {30, false, true, 0}, {29, false, true, 0},
      {12, false, true, -1}, {6, false, true, -1}, {12, true, false, 2}, {25, true, false, 2},
      {6, true, true, 2},    {99, true, true, 3},   {155, true, true, 2}, {11, true, true, -1}};
  for (const TCase& c : cases)
    EXPECT_EQ(EvUpdateNotice(c.AppType, c.Forced, c.Pending), c.Notice)
        << c.AppType << " forced=" << c.Forced << " pending=" << c.Pending;
}

TEST_F(KernelTimersTest, LinkScanSkipsLinksWithoutEventsOrHandler) {
  AddTestLink(101, 25, 0, 0);
  AddTestLink(102, 4, 0, 0);
  TLinkInfo* rec = nullptr;
  ASSERT_GE(GetLinkInfoByHandle2(101, rec), 0);
  rec->StoreEvEnabled(true);
  // Neither link has a handler thread yet: nothing is queued, whatever their switches.
  TTimersForKernel timers;
  std::vector<std::uint64_t> seen;
  timers.NotifyLinksOfEvents(true, true, [&](TCorraNetServerMsgHandler&, std::uint64_t Link, std::uint8_t) {
    seen.push_back(Link);
  });
  EXPECT_TRUE(seen.empty());
}

TEST_F(KernelTimersTest, PendingEventsCounterIsResetEvenWithoutChosenLinks) {
  serverhandle = 1;
  TimersForKernel = std::make_unique<TTimersForKernel>();
  ResetKrnTimerStamps(KrnNow());
  NewCardEventsCount = 4;
  TimersForKernel->UpdateClientsTimer(nullptr);
  EXPECT_EQ(NewCardEventsCount.load(), 0);
  serverhandle = 0;
}

TEST_F(KernelTimersTest, WithoutTheDatabaseTheEventPassIsSkipped) {
  serverhandle = 1;
  TimersForKernel = std::make_unique<TTimersForKernel>();
  ResetKrnTimerStamps(KrnNow());
  KrnThreadsDBAllowed.store(false);
  NewCardEventsCount = 2;
  TimersForKernel->UpdateClientsTimer(nullptr);
  EXPECT_EQ(NewCardEventsCount.load(), 2);
  // During a defragmentation run the pass goes on.
  KrnDBDefragmenting.store(true);
  TimersForKernel->UpdateClientsTimer(nullptr);
  EXPECT_EQ(NewCardEventsCount.load(), 0);
  serverhandle = 0;
}

TEST_F(KernelTimersTest, FirstMemoryReportOnTheEleventhInformationTickThenEvery164) {
  TimersForKernel = std::make_unique<TTimersForKernel>();
  for (int tick = 1; tick <= 10; ++tick) TimersForKernel->TimerInfoTimer(nullptr);
  EXPECT_TRUE(Requests().empty());
  TimersForKernel->TimerInfoTimer(nullptr);
  EXPECT_THAT(Requests(), ::testing::ElementsAre("22:<Param1>0</Param1>"));
  EXPECT_THAT(NewInfo(), HasSubstr("Отчёт о состоянии памяти ядра:"));
  EXPECT_THAT(NewInfo(), HasSubstr("Ravix.dll - cooбщений в очереди на обработку: 0, ожидающих: 0, команд: 0."));
  for (int tick = 1; tick <= 15; ++tick) TimersForKernel->TimerInfoTimer(nullptr);
  EXPECT_THAT(Requests(), ::testing::ElementsAre("22:<Param1>2021</Param1>"));
  for (int tick = 16; tick <= 163; ++tick) TimersForKernel->TimerInfoTimer(nullptr);
  EXPECT_EQ(Requests().size(), 9u);
  TimersForKernel->TimerInfoTimer(nullptr);
  EXPECT_THAT(Requests(), ::testing::ElementsAre("22:<Param1>0</Param1>"));
}

TEST_F(KernelTimersTest, ChangeCountersAreReportedOnceEach) {
  TimersForKernel = std::make_unique<TTimersForKernel>();
  TimersForKernel->IncObjChangeCountLast();
  TimersForKernel->IncCardChangeCountLast();
  TimersForKernel->IncKeysChangeCountLast();
  TimersForKernel->IncKeysChangeCountLast();
  std::string xml;
  TimersForKernel->AddInfoInXML(xml);
  EXPECT_EQ(xml, "<HWConfigurationUpdated>1</HWConfigurationUpdated><CardsKeysUpdated>1</CardsKeysUpdated>"
                 "<CardsKeysUpdated>2</CardsKeysUpdated>");
  xml.clear();
  TimersForKernel->AddInfoInXML(xml);
  EXPECT_EQ(xml, "");
}

TEST_F(KernelTimersTest, ReconnectionExactlyThreeMinutesAfterTheLossIsAShortOutage) {
  TimersForKernel = std::make_unique<TTimersForKernel>();
  KrnMainDM = std::make_unique<TDM_44>();
  KrnDBLost.store(true);
  KrnDBLostTime = KrnNow() - 3.0 / (24 * 60);
  TimersForKernel->TimerTestConnectTimer(nullptr);
  EXPECT_THAT(NewInfo(), HasSubstr("Простое восстановление связи с БД - соединение отсутствовало 00:03:00"));
  EXPECT_FALSE(KrnDBLost);
  EXPECT_TRUE(KrnThreadsDBAllowed);
  EXPECT_FALSE(KrnDBRestoring);
  EXPECT_EQ(KrnDBLostTime.load(), 0);
  EXPECT_EQ(KrnRequestedStopCode(), -1);
}

TEST_F(KernelTimersTest, LongOutageAsksTheMainLoopToStopWithCode173) {
  TimersForKernel = std::make_unique<TTimersForKernel>();
  KrnMainDM = std::make_unique<TDM_44>();
  KrnDBLost.store(true);
  KrnDBLostTime = KrnNow() - (3.0 * 60 + 1) / 86400;
  TimersForKernel->TimerTestConnectTimer(nullptr);
  EXPECT_THAT(NewInfo(), HasSubstr("Слишком долгое отсутствие связи с БД - 00:03:01! Завершаем работу ядра!"));
  EXPECT_EQ(KrnRequestedStopCode(), 173);
}

TEST_F(KernelTimersTest, UnreachableDatabaseKeepsTheConnectionTestGoing) {
  SetKrnDBSettings({fFolder.File("missing/none.fdb"), "SYSDBA", "masterkey", "localhost"});
  TimersForKernel = std::make_unique<TTimersForKernel>();
  KrnMainDM = std::make_unique<TDM_44>();
  KrnDBLost.store(true);
  TimersForKernel->TimerTestConnectTimer(nullptr);
  EXPECT_THAT(NewInfo(), HasSubstr("Подключение ядра к БД отсутствует..."));
  EXPECT_TRUE(KrnDBLost);
  EXPECT_EQ(KrnRequestedStopCode(), -1);
}

TEST_F(KernelTimersTest, TimersAreCreatedAndKeptAsAsked) {
  InitKernelTimers(false);
  ASSERT_TRUE(UpdateClients && TimerInfo && TimerTestConnect);
  EXPECT_TRUE(UpdateClients->Enabled());
  EXPECT_FALSE(TimerInfo->Enabled());
  EXPECT_EQ(TimerTestConnect->Interval(), 60000);
  TkrnTimer* kept = UpdateClients.get();
  DoneKernelTimers(true);
  EXPECT_FALSE(UpdateClients->Enabled());
  InitKernelTimers(true);
  EXPECT_EQ(UpdateClients.get(), kept);
  EXPECT_TRUE(UpdateClients->Enabled());
  DoneKernelTimers(false);
  EXPECT_FALSE(UpdateClients);
  EXPECT_TRUE(TimersForKernel);
}

TEST_F(KernelTimersTest, OperatorDisconnectWritesBothEventsOtherLinksOnly1201) {
  KrnMainDM = Module();
  AddTestLink(201, 4, 7, 0);
  AddTestLink(202, 4, 0, 33);
  DisconnectFact(201);
  DisconnectFact(202);
  const std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_THAT(requests[0], HasSubstr("<OBJ_ID>0</OBJ_ID><USER_ID>7</USER_ID><CODE>201</CODE><MSG_ID>0</MSG_ID>"));
  EXPECT_THAT(requests[0], HasSubstr("<XOId>-1</XOId><AddInfo>arm-7("));
  EXPECT_THAT(requests[1], HasSubstr("<USER_ID>11</USER_ID><CODE>1201</CODE><MSG_ID>-1</MSG_ID>"));
  EXPECT_THAT(requests[1], HasSubstr("<XOId>7</XOId>"));
  // A link with an application object is named by its host only.
  EXPECT_THAT(requests[2], HasSubstr("<OBJ_ID>33</OBJ_ID><USER_ID>11</USER_ID><CODE>1201</CODE>"));
  EXPECT_THAT(requests[2], HasSubstr("<AddInfo>arm-7</AddInfo>"));
}

TEST_F(KernelTimersTest, DisconnectWithoutTheDatabaseOnlyRefreshesTheList) {
  AddTestLink(301, 4, 7, 0);
  TakeSentClientXml();
  DisconnectFact(301);
  EXPECT_TRUE(Requests().empty());
  const std::vector<TSentClientXml> sent = TakeSentClientXml();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].AcCode, 20);
  EXPECT_EQ(sent[1].AcCode, 99);
  EXPECT_THAT(sent[0].Xml, HasSubstr("<ListConnect>"));
}

TEST_F(KernelTimersTest, ConnectWhileLoadingTellsNobody) {
  AddTestLink(401, 4, 0, 0);
  KrnThreadsDBAllowed.store(false);
  TakeSentClientXml();
  ConnectFact(401);
  EXPECT_TRUE(TakeSentClientXml().empty());
  KrnThreadsDBAllowed.store(true);
  ConnectFact(401);
  const std::vector<TSentClientXml> sent = TakeSentClientXml();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_THAT(sent[0].Xml, HasSubstr(" Подключился arm-7("));
}

TEST_F(KernelTimersTest, NeverSleptThreadIsListedByNameOnly) {
  EXPECT_EQ(CheckThreadExecs(), "");
  KrnThreads().Put("TKrnAlarmsHandler", TThread::Create<TSilentThread>("alarms"));
  KrnThreads().Put("TKrnSQLQueryHandler", TThread::Create<TSilentThread>("sqlq"));
  KrnThreads().VisitWorker("TKrnAlarmsHandler", [](TGTforGlobal& T) { T.SetExecPosition(12); });
  EXPECT_EQ(CheckThreadExecs(), "       sqlq\r\n       alarms (Pos=12)");
}

TEST_F(KernelTimersTest, NoBaseStationServersGiveAnEmptyList) {
  EXPECT_EQ(GetActiveSBS(), "<SBSs></SBSs>");
}

TEST_F(KernelTimersTest, KernelAttachmentsLeftOnlyLogTheList) {
  KrnMainDM = Module();
  ASSERT_TRUE(RegisterDBAttachment(static_cast<std::int32_t>(KrnMainDM->GetAttachmentId()), "mdm"));
  std::unique_ptr<TDM_44> sqlq = Module("sqlq");
  ASSERT_TRUE(RegisterDBAttachment(static_cast<std::int32_t>(sqlq->GetAttachmentId()), "sqlq"));
  PrepareForDefragmentation();
  EXPECT_THAT(NewInfo(), HasSubstr("Активных подключений - 2"));
  EXPECT_THAT(NewInfo(), HasSubstr("Список активных подключений:\n     \"mdm\"(st="));
  EXPECT_THAT(NewInfo(), HasSubstr("\n     \"sqlq\"(st="));
  EXPECT_TRUE(KrnDBDefragmenting);
  EXPECT_TRUE(KrnDefragWaiting);
  EXPECT_FALSE(KrnThreadsDBAllowed);
  EXPECT_TRUE(KrnMainDM->DbConnected());
  EXPECT_THAT(Requests().front(), HasSubstr("<CODE>2001</CODE><MSG_ID>-1</MSG_ID><Ev_Class>139264</Ev_Class>"));

  // Only the main module's attachment is left.
  sqlq.reset();
  PrepareForDefragmentation();
  EXPECT_THAT(NewInfo(), HasSubstr("Отключение потоков ядра и других приложений от БД выполнено..."));
  EXPECT_THAT(NewInfo(), HasSubstr("(Res=1)..."));
  EXPECT_FALSE(KrnMainDM->DbConnected());
  EXPECT_FALSE(KrnDefragWaiting);
  EXPECT_TRUE(KrnRunning);

  // A later call only notifies again.
  TakePendingCalls();
  PrepareForDefragmentation();
  std::vector<std::string> names;
  for (const TPendingCall& c : TakePendingCalls()) names.push_back(c.Name);
  EXPECT_THAT(names, ::testing::ElementsAre("SendReplicatorReadyForDefrag"));
}

TEST_F(KernelTimersTest, FiveFailedReservationsEndTheProcessWithCode1) {
  // A module that lost its database cannot reserve ids.
  KrnMainDM = Module();
  KrnMainDM->DoDisconnectFromCurrentDB("test");
  std::vector<int> halts;
  SetDefragHalt([&halts](int Code) { halts.push_back(Code); });
  PrepareForDefragmentation();
  EXPECT_THAT(halts, ::testing::ElementsAre(kExitEventIdReserve));
  EXPECT_THAT(NewInfo(), HasSubstr("Попытка 4 - ошибка при резервировании генератора ленты событий!!!!"));
  EXPECT_THAT(NewInfo(), Not(HasSubstr("Попытка 5 -")));
  EXPECT_THAT(NewInfo(), HasSubstr("Дальнейшая работа невозможна!!!!!"));
}

TEST_F(KernelTimersTest, ReplayWaitEndsAfterThirtySeconds) {
  KrnMainDM = Module();
  KrnDBDefragmenting.store(true);
  KrnThreads().Put("TKrnSQLQueryHandler", TThread::Create<TSilentThread>("sqlq"));
  KrnThreads().VisitWorker("TKrnSQLQueryHandler", [](TGTforGlobal& T) {
    void* item = &T;
    T.PutGTMsgOntoBuffer(item);
  });
  const TDateTime before = KrnNow();
  EXPECT_TRUE(ReconnectKernelDB());
  const double waitedMs = (KrnNow() - before) * 86400000.0;
  EXPECT_NEAR(waitedMs, 1000 + 150 * 200, 1);
  EXPECT_FALSE(KrnDBDefragmenting);
  EXPECT_TRUE(KrnThreadsDBAllowed);
  EXPECT_THAT(NewInfo(), HasSubstr("Ожидание завершено..."));
  KrnThreads().VisitWorker("TKrnSQLQueryHandler", [](TGTforGlobal& T) {
    void* item = nullptr;
    T.GetGTMsgFromBuffer(item);
  });
}

TEST_F(KernelTimersTest, ReconnectOutsideTheModeReturnsFalse) {
  KrnMainDM = Module();
  EXPECT_FALSE(ReconnectKernelDB());
  EXPECT_THAT(NewInfo(), HasSubstr("?\?\?!! Возвращаемся к штатному режиму работы."));
}

}  // namespace
}  // namespace qardoa::krn::testing
