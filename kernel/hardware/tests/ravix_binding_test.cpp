#include "kernel/hardware/ravix_binding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/system/app_log.h"
#include "framework/testing/test_files.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/hardware/hardware_logs.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/update_handler.h"
#include "kernel/types/command_records.h"
#include "platform/ravix/tests/devhost_fixture.h"
#include "platform/kv/kv_frames.h"
#include "platform/kv/tests/kv_test_service.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::uint64_t kPort = 4242;
constexpr double kSec = 1.0 / 86400.0;

std::string LogText(const std::string& Title) {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(testing::TestLogFolder() + "/" + day + "/" + Title + "_" + day + ".log");
}

int CountOf(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (auto at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// An applier that is never started: it records what is pushed.
class RecordingApplier : public TKrnUpdateHandler {
 public:
  RecordingApplier()
      : TKrnUpdateHandler(UnconnectedModule(), nullptr,
                          [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
                                  const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); }) {}
  bool PushMSG(std::int32_t ObjCode, std::int32_t ActCode, const std::string& Text, std::uint64_t Link,
               std::int32_t Mode) override {
    Calls.push_back(Format("%d,%d,%s,%d,%d", ObjCode, ActCode, Text, static_cast<std::int64_t>(Link), Mode));
    return true;
  }
  std::vector<std::string> Calls;

 private:
  static const TDM_44& UnconnectedModule() {
    static const TDM_44 module("", "", "", "RecordingApplier");
    return module;
  }
};

class RecordingMixor : public TMixorMsgHandler {
 public:
  std::int32_t DoRegister(std::uint64_t Port) override {
    Calls.push_back("register " + std::to_string(Port));
    return 0;
  }
  std::int32_t ChangeFlag(std::uint64_t Port, std::int32_t Flag, std::int32_t Value) override {
    Calls.push_back(Format("flag %d %d %d", static_cast<std::int64_t>(Port), Flag, Value));
    return 0;
  }
  std::vector<std::string> Calls;
};

std::string Requests(std::int32_t Code) {
  std::string out;
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests())
    if (Code < 0 || r.Code == Code) out += std::to_string(r.Code) + ":" + r.Text + "\n";
  return out;
}

class RavixBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    fCache = std::make_unique<TkrnObjCh>(false, 1000);
    kc.store(fCache.get());
    KrnAppObjId = 11;
    KrnCompId = 2;
    KrnIsWorking.store(true);
    KrnSetManualClock(EncodeDateTime(2026, 12, 17, 10, 0, 0, 0));
    TakeQueuedKrnRequests();
    fCalls = RavixCalls();
  }
  void TearDown() override {
    RavixCalls() = fCalls;
    KrnUpdateHandler.store(nullptr);
    MixorMsgHandler.store(nullptr);
    kc.store(nullptr);
    KrnIsWorking.store(false);
    KrnUseSystemClock();
  }

  TKrnObjNode& Add(std::int32_t Id, std::int32_t ParId, std::int32_t Type, std::int16_t Subtype,
                              std::uint64_t Port = 0, std::int32_t State = 104) {
    TKrnConfigTreeNodeRec2 n{};
    n.id = Id;
    n.parID = ParId;
    n.objType = Type;
    n.ObjSubtype = Subtype;
    n.isActive = 1;
    n.State = State;
    n.ObjInfo.ravixport = Port;
    n.ObjInfo.IPaddress = 0x0A00A8C0;  // 192.168.0.10
    n.SetLABEL_("Узел " + std::to_string(Id));
    return *fCache->iAddObject(n, {});
  }
  PKrnConfigTreeNodeRec2 NodeOf(std::int32_t Id) { return fCache->iGet_ObjectById(Id); }

  std::unique_ptr<TkrnObjCh> fCache;
  TRavixCalls fCalls;
};

TEST_F(RavixBinding, VersionGateAcceptsFrom520AndCountsARaisingCallAsZero) {
  struct Case {
    std::int32_t Version;
    bool Raise;
    bool Passed;
    const char* Text;
  };
  const Case cases[] = {
      {1024, false, false, "Текущая версия ravix.so v.4.0. Требуется версия не ниже v.5.20!"},
      {1299, false, false, "Текущая версия ravix.so v.5.19. Требуется версия не ниже v.5.20!"},
      {1300, false, true, "ravix v.5.20"},
      {1301, false, true, "ravix v.5.21"},
      {1301, true, false, "Текущая версия ravix.so v.0.0. Требуется версия не ниже v.5.20!"},
  };
  for (const Case& c : cases) {
    RavixCalls().get_version = [&c]() -> std::int32_t {
      if (c.Raise) throw std::runtime_error("library gone");
      return c.Version;
    };
    std::string text;
    EXPECT_EQ(CheckRavixVersion(text), c.Passed) << c.Version;
    EXPECT_EQ(text, c.Text);
  }
  RavixCalls() = RavixLibraryCalls();
  std::string text;
  EXPECT_TRUE(CheckRavixVersion(text));
  EXPECT_EQ(text, "ravix v.5.21");
  EXPECT_EQ(RavixVersionToStr(-257), "-1.255");
}

TEST_F(RavixBinding, InitStartsTheBindingAndLogsTheLogSwitch) {
  RavixInited = false;
  RavixStarted = false;
  EXPECT_TRUE(init_ravix(true));
  EXPECT_TRUE(RavixInited);
  EXPECT_TRUE(RavixStarted);
  EXPECT_EQ(ravix_enable_log(false), 1);
  EXPECT_THAT(LogText("app"), HasSubstr("Протоколирование работы Ravix включено!(пред.зн. = 0)"));
  EXPECT_THAT(LogText("app"), HasSubstr("Протоколирование работы Ravix выключено!(пред.зн. = 1)"));
  RavixCalls().log_enable = [](std::int32_t) -> std::int32_t { throw std::runtime_error("x"); };
  EXPECT_EQ(ravix_enable_log(true), 0);
  EXPECT_EQ(GetKrnAppObjId(), 11);
}

TEST_F(RavixBinding, DeviceInfoFallsBackToTheVersionRecord) {
  RavixCalls().query_device_id = [](std::uint64_t, char*, std::int32_t) -> std::int32_t {
    throw std::runtime_error("no identity");
  };
  RavixCalls().get_port_version = [](std::uint64_t, ravix_port_version_t* v) {
    *v = {164, 3, 11, 0, 7, {2025, 6, 23, 13, 10, 5, 0}};
    return 0;
  };
  EXPECT_EQ(GetRavixDeviceInfo(kPort),
            "Тип 000164 Версия 003.011.000 Сборка 007 Дата выпуска 23/06/2025 13:10:05");
  RavixCalls().get_port_version = [](std::uint64_t, ravix_port_version_t*) { return -7; };
  EXPECT_EQ(GetRavixDeviceInfo(kPort), "");
}

TEST_F(RavixBinding, ANoticeBeforeTheKernelWorksIsOnlyLogged) {
  KrnIsWorking.store(false);
  Add(5, 0, 164, 0, kPort, 104);
  const std::string before = LogText("app");
  HandleRAVIX_EVENT_PORTmessage2(kPort, 1, 0, "here", 2, 110);
  const std::string added = LogText("app").substr(before.size());
  EXPECT_EQ(CountOf(added, "\n"), 1) << added;
  EXPECT_THAT(added, HasSubstr("IGNORED! Port=4242 {Авария связи с сервером БС} "
                               "<location=\"here\" ErrType=2 ErrCode=110>"));
  EXPECT_EQ(NodeOf(5)->State, 104);
  EXPECT_EQ(Requests(-1), "");
}

TEST_F(RavixBinding, ALostLinkMarksEveryNodeOfThePort) {
  Add(5, 0, 164, 0, kPort, 104);
  Add(6, 5, 159, 7, kPort, 106);
  Add(7, 5, 159, 7, kPort + 1, 104);  // another port
  HandleRAVIX_EVENT_PORTmessage2(kPort, 1, 0, "peer closed", 4, 0);
  EXPECT_EQ(NodeOf(5)->State, 105);
  EXPECT_EQ(NodeOf(5)->state_hw, 105);
  EXPECT_EQ(NodeOf(6)->State, 105);
  EXPECT_EQ(NodeOf(7)->State, 104);
  const std::string alarm = "<USER_ID>11</USER_ID><CODE>301</CODE><MSG_ID>-1</MSG_ID><Ev_Class>278528</Ev_Class>"
                            "<CustId>-1</CustId><XOId>-1</XOId><GlassId>13</GlassId><ViewParam>0</ViewParam>"
                            "<AddInfo>Потеря соединения с СБС</AddInfo>";
  EXPECT_EQ(Requests(-1), "1:<OBJ_ID>5</OBJ_ID>" + alarm + "\n5:<DevId>5</DevId><Bool>0</Bool>\n" +
                              "1:<OBJ_ID>6</OBJ_ID>" + alarm + "\n5:<DevId>6</DevId><Bool>0</Bool>\n");
  const std::string log = LogText("app");
  EXPECT_THAT(log, HasSubstr("Нотификация -> port: 4242 DevId: 6 event 1  arg: 0 IP: 192.168.0.10"));
  EXPECT_THAT(log, HasSubstr("Потеря соединения с СБС: 4242 DevId: 6 event 1  arg: 0 IP: 192.168.0.10"));
  EXPECT_THAT(log, HasSubstr("\"Узел 6\"(DevId=6)location=\"peer closed\" errtype=4 errcode=0"));
}

TEST_F(RavixBinding, ARestoredLinkQueuesItsEventsAndAsksForTablesOnlyOfAConnectionServer) {
  Add(5, 0, 164, 0, kPort, 105);
  Add(8, 0, 156, 34, kPort, 105);
  HandleRAVIX_EVENT_PORTmessage2(kPort, 1, 1, "", 0, 0);
  EXPECT_EQ(NodeOf(5)->State, 104);
  EXPECT_EQ(NodeOf(8)->State, 104);
  EXPECT_EQ(Requests(-1),
            "6:<OBJ_ID>5</OBJ_ID><USER_ID>11</USER_ID><CODE>300</CODE><MSG_ID>-1</MSG_ID>"
            "<Ev_Class>266240</Ev_Class><CustId>-1</CustId><XOId>-1</XOId>"
            "<AddInfo>СБС 192.168.0.10</AddInfo><Mode>0</Mode>\n"
            "7:<OBJ_ID>5</OBJ_ID><GlassId>13</GlassId><AlarmId>0</AlarmId><CustId>-1</CustId>\n"
            "5:<DevId>5</DevId><Bool>1</Bool>\n"
            "17:<OBJID>5</OBJID>\n"
            "6:<OBJ_ID>8</OBJ_ID><USER_ID>11</USER_ID><CODE>300</CODE><MSG_ID>-1</MSG_ID>"
            "<Ev_Class>266240</Ev_Class><CustId>-1</CustId><XOId>-1</XOId>"
            "<AddInfo>СБС 192.168.0.10</AddInfo><Mode>0</Mode>\n"
            "7:<OBJ_ID>8</OBJ_ID><GlassId>13</GlassId><AlarmId>0</AlarmId><CustId>-1</CustId>\n"
            "5:<DevId>8</DevId><Bool>1</Bool>\n"
            "17:<OBJID>8</OBJID><DOLOADTABLES>1</DOLOADTABLES>\n");
  EXPECT_THAT(LogText("app"),
              HasSubstr("Восстановление аварии связи с сервером БС: 4242 DevId: 8 event 1  arg: 1 IP: 192.168.0.10"));
}

TEST_F(RavixBinding, ARestoredNodeIsReloadedOrRegisteredByHowLongItWasLost) {
  RecordingApplier applier;
  RecordingMixor mixor;
  KrnUpdateHandler.store(&applier);
  MixorMsgHandler.store(&mixor);
  // A 159/9 station lost 6 s before: reloaded. A 159/14 lost 6 s before: a short loss, so
  // the Mixor port is registered again. A 159/12 never lost passes no time test.
  Add(20, 0, 159, 9, kPort, 105).statechanged = KrnNow() - 6 * kSec;
  Add(21, 0, 159, 14, kPort, 105).statechanged = KrnNow() - 6 * kSec;
  Add(22, 0, 159, 12, kPort, 104);
  HandleRAVIX_EVENT_PORTmessage2(kPort, 1, 1, "", 0, 0);
  EXPECT_THAT(applier.Calls, ElementsAre("-1,1,<id>20</id>,0,0"));
  EXPECT_THAT(mixor.Calls, ElementsAre("register 4242", "flag 4242 0 1"));
  // Lost 11 s before, the same 159/14 is reloaded instead.
  applier.Calls.clear();
  mixor.Calls.clear();
  NodeOf(21)->State = 105;
  NodeOf(21)->statechanged = KrnNow() - 11 * kSec;
  NodeOf(20)->State = 104;
  HandleRAVIX_EVENT_PORTmessage2(kPort, 1, 1, "", 0, 0);
  EXPECT_THAT(applier.Calls, ElementsAre("-1,1,<id>21</id>,0,0"));
  EXPECT_TRUE(mixor.Calls.empty());
}

TEST_F(RavixBinding, ARestoredServerWithAServiceChildSetsTheServiceFlag) {
  Add(30, 0, 164, 0, kPort, 105);
  Add(31, 30, 172, 7, 0, 0);
  kv::test::TKvTestService service;
  ASSERT_TRUE(service.Start());
  service.Answer(3, 0);
  ASSERT_GT(fCache->AddServiceIntoList(TKrnServiceInfoRec{0, 0, 3, service.Port(), 0, 0, 31}), 0);
  HandleRAVIX_EVENT_PORTmessage2(kPort, 1, 1, "", 0, 0);
  EXPECT_THAT(Requests(6), HasSubstr("<OBJ_ID>31</OBJ_ID><USER_ID>11</USER_ID><CODE>637</CODE><MSG_ID>-1</MSG_ID>"
                                     "<Ev_Class>262144</Ev_Class><CustId>-1</CustId><XOId>-1</XOId>"
                                     "<AddInfo>&gt;&gt;&gt; Флаг сервиса &gt;&gt;1 (" +
                                     std::to_string(service.Port()) + ") res=3</AddInfo>"));
  ASSERT_EQ(service.Requests().size(), 1u);
  EXPECT_EQ(service.Requests()[0].Kind, kv::kKindFlag);
}

TEST_F(RavixBinding, ReceptionSwitchQueuesEventsAndKeepsStatesOutsideTheSettledOnes) {
  std::vector<std::string> calls;
  RavixCalls().enable_messages = [&](std::uint64_t Port, std::int32_t Own) {
    calls.push_back("on " + std::to_string(Port) + " own " + std::to_string(Own));
    return Port == 3 ? 5 : 0;
  };
  RavixCalls().disable_messages = [&](std::uint64_t Port) {
    calls.push_back("off " + std::to_string(Port));
    return 0;
  };
  Add(2, 0, 152, 0);  // this computer
  Add(9, 0, 152, 0);  // another computer
  Add(40, 2, 164, 0, 1, 104);   // under this computer: own
  Add(41, 9, 164, 0, 2, 101);   // under another: not own
  Add(42, 0, 156, 34, 3, 107);  // connection server: own; the library refuses
  Add(43, 2, 164, 0, 4, 105);   // link lost: keeps its state
  Add(44, 2, 164, 0, 0, 104);   // no port
  SetEnableRAVIXmessages(true);
  EXPECT_TRUE(RAVIXEnableMSGKrn);
  // Base-station servers first, then the connection server.
  EXPECT_THAT(calls, ElementsAre("on 1 own 1", "on 2 own 0", "on 4 own 1", "on 3 own 1"));
  EXPECT_EQ(NodeOf(40)->State, 106);
  EXPECT_EQ(NodeOf(40)->state_ex, 0);
  EXPECT_EQ(NodeOf(41)->State, 106);
  EXPECT_EQ(NodeOf(42)->State, 107);
  EXPECT_EQ(NodeOf(43)->State, 105);
  EXPECT_THAT(Requests(6), HasSubstr("<OBJ_ID>40</OBJ_ID><USER_ID>11</USER_ID><CODE>587</CODE><MSG_ID>-1</MSG_ID>"
                                     "<Ev_Class>266240</Ev_Class><CustId>-1</CustId><XOId>-1</XOId>"
                                     "<AddInfo>Включаем прием событий</AddInfo>"));
  calls.clear();
  SetEnableRAVIXmessages(false);
  EXPECT_FALSE(RAVIXEnableMSGKrn);
  EXPECT_THAT(calls, ElementsAre("off 1", "off 2", "off 4", "off 3"));
  EXPECT_EQ(NodeOf(40)->State, 107);
  EXPECT_EQ(NodeOf(43)->State, 105);
  EXPECT_THAT(Requests(6), HasSubstr("<Ev_Class>278528</Ev_Class><CustId>-1</CustId><XOId>-1</XOId>"
                                     "<AddInfo>Выключаем прием событий</AddInfo>"));
  // By id the new state is stored from any state, and the global switch stays.
  calls.clear();
  SetEnableRAVIXmessagesById(43, true);
  EXPECT_EQ(NodeOf(43)->State, 106);
  EXPECT_FALSE(RAVIXEnableMSGKrn);
  SetEnableRAVIXmessagesById(44, true);
  SetEnableRAVIXmessagesById(777, true);
  EXPECT_THAT(calls, ElementsAre("on 4 own 1"));
}

TEST_F(RavixBinding, ACommandWithoutItsSenderStaysTheCallers) {
  KrnRavixPacketSender.store(nullptr);
  auto command = std::make_unique<TKrnCmdQueueHandlerRec>();
  EXPECT_FALSE(KrnQueueRavixPacket2(command.get()));
  EXPECT_THAT(LogText("err"), HasSubstr("KrnQueueRavixPacket2:  Нет нужного потока"));
}

// The real library against a real runtime: the notices of a dropped link reach the nodes.
TEST_F(RavixBinding, ADroppedLinkOfTheRealLibraryMovesItsNodeTo105AndBackTo104) {
  KrnUseSystemClock();
  ravix::test::devhost_runtime runtime;
  ASSERT_TRUE(runtime.start());
  ravix_set_notification(HandleRAVIX_EVENT_PORTmessage2);
  ravix::test::runtime_port port(runtime.address());
  Add(50, 0, 164, 0, port.handle(), 104);
  ASSERT_TRUE(port.wait_up());
  ASSERT_TRUE(ravix::test::wait_until([&] { return NodeOf(50)->State == 104; }, std::chrono::seconds(30)));
  EXPECT_EQ(GetRavixDeviceInfo(port.handle()), "DEVHUB 3.11");
  TakeQueuedKrnRequests();
  ravix::test::simulator sim(port.handle());
  ASSERT_EQ(sim.drop(), 0);
  ASSERT_TRUE(ravix::test::wait_until([&] { return NodeOf(50)->State == 105; }, std::chrono::seconds(30)));
  ASSERT_TRUE(ravix::test::wait_until([&] { return NodeOf(50)->State == 104; }, std::chrono::seconds(30)));
  const std::string requests = Requests(-1);
  EXPECT_THAT(requests, HasSubstr("5:<DevId>50</DevId><Bool>0</Bool>"));
  EXPECT_THAT(requests, HasSubstr("5:<DevId>50</DevId><Bool>1</Bool>"));
  ravix_set_notification(nullptr);
}

}  // namespace
}  // namespace qardoa::krn
