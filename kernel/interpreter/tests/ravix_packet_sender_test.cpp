#include "kernel/interpreter/ravix_packet_sender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_traffic.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/interpreter/tests/interpreter_test_kit.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/client_sends.h"
#include "kernel/types/transport_results.h"
#include "platform/kv/tests/kv_test_service.h"
#include "platform/ravix/tests/devhost_fixture.h"

namespace qardoa::krn::testing {
namespace packet_sender_tests {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::int32_t kDriver = 1;
constexpr std::int32_t kServer = 2;
constexpr std::int32_t kDevA = 11;
constexpr std::int32_t kDevB = 12;
constexpr std::int32_t kObjA = 21;
constexpr std::int32_t kObjB = 22;
constexpr std::int32_t kCard = 501;
constexpr std::int32_t kRadioUnit = 30;
constexpr std::int32_t kRadioObj = 31;
constexpr std::int32_t kModem = 40;
constexpr std::int32_t kConnServer = 50;
constexpr std::uint64_t kPort = 5;

// A device library that notes every send and answers from a script, then the default.
struct RecordedSend {
  std::string Call;
  std::uint64_t Port = 0;
  std::vector<std::uint8_t> Bytes;
  std::int32_t Luid = 0;
};

class RecordingLibrary {
 public:
  std::vector<RecordedSend> Sends;
  std::deque<std::int32_t> Results;
  std::int32_t Default = 0;
  std::function<void()> During;
  bool Raise = false;

  TRavixSendCalls Calls() {
    TRavixSendCalls calls;
    calls.cmd = [this](std::uint64_t Port, const addr_t&, const std::uint8_t* Buf) {
      return Note("cmd", Port, std::vector<std::uint8_t>(Buf, Buf + 6), 0);
    };
    calls.xcmd = [this](std::uint64_t Port, const addr_t&, std::int32_t Size, const std::uint8_t* Buf) {
      return Note("xcmd", Port, std::vector<std::uint8_t>(Buf, Buf + Size), 0);
    };
    calls.cmdl = [this](std::uint64_t Port, const addr_t&, const std::uint8_t* Buf, std::int32_t Size) {
      return Note("cmdl", Port, std::vector<std::uint8_t>(Buf, Buf + Size), 0);
    };
    calls.cmdlq = [this](std::uint64_t Port, const addr_t&, const std::uint8_t* Buf, std::int32_t Size, std::int32_t,
                         std::int32_t, std::int32_t Luid, std::int32_t) {
      return Note("cmdlq", Port, std::vector<std::uint8_t>(Buf, Buf + Size), Luid);
    };
    calls.sendExKV = RavixSendLibraryCalls().sendExKV;
    return calls;
  }

 private:
  std::int32_t Note(const char* Call, std::uint64_t Port, std::vector<std::uint8_t> Bytes, std::int32_t Luid) {
    Sends.push_back({Call, Port, std::move(Bytes), Luid});
    if (During) During();
    if (Raise) throw std::runtime_error("driver gone");
    if (Results.empty()) return Default;
    const std::int32_t r = Results.front();
    Results.pop_front();
    return r;
  }
};

std::string NamedLog(const std::string& Name) { return test::ReadFile(GetDatedLogFileName(Name, "log", -1)); }

// A channel table whose two questions of the sender answer what a test sets.
class AnsweringTrelxTable : public TTrelxConTable {
 public:
  std::int32_t QueryTrelxComDev(std::int32_t, std::string_view) override { return ComDev; }
  bool GotValidTrelxChannel(std::int32_t, std::int32_t) override { return ValidChannel; }
  std::int32_t ComDev = -1;
  bool ValidChannel = false;
};

class SenderTest : public CacheTest {
 protected:
  void SetUp() override {
    auto table = std::make_unique<AnsweringTrelxTable>();
    trelx = table.get();
    TObjCacheParts parts;
    parts.TrelxConTable = std::move(table);
    MakeCache(std::move(parts));
    kc.store(cache.get());
    KrnAppObjId.store(9001);
    KrnLogDev.store(true);
    KrnLogGsm.store(true);
    RavixStarted.store(true);
    ClearPendingAnswers();
    TakeCallsAndEvents();
    TakeQueuedKrnRequests();
    TakeSentClientXml();
    KrnSetManualClock(EncodeDateTime(2026, 12, 17, 10, 0, 0, 0));
    AddNode(Node(kDriver).Type(160).Label("Драйвер сети"));
    AddNode(Node(kServer).Par(kDriver).Type(164).Label("СБС-1"), kPort);
    AddNode(Node(kDevA).Par(kServer).Type(157).Label("Прибор А"), 0, 100);
    AddNode(Node(kDevB).Par(kServer).Type(157).Label("Прибор Б"), 0, 100);
    AddNode(Node(kObjA).Par(kDevA).Type(162).Cust(kCard).Label("Объект А"));
    AddNode(Node(kObjB).Par(kDevB).Type(162).Label("Объект Б"));
    AddNode(Node(kRadioUnit).Type(159).Sub(10).Label("Блок"), 0, 0, 4);
    AddNode(Node(kRadioObj).Par(kRadioUnit).Type(162).Luid(77).Label("Зона"));
    AddNode(Node(kModem).Par(kServer).Type(168).Sub(2).Label("Модем"));
    AddNode(Node(kConnServer).Type(156).Sub(34).Label("СП"), 9);
  }

  void TearDown() override {
    kc.store(nullptr);
    KrnUseSystemClock();
  }

  AnsweringTrelxTable* trelx = nullptr;

  void AddNode(const NodeSpec& Spec, std::uint64_t Port = 0, std::int32_t Nmtik = 0, std::int32_t Tactic = 0) {
    ASSERT_NE(AddWith(Spec,
                      [&](TKrnConfigTreeNodeRec2& Rec) {
                        Rec.ObjInfo.ravixport = Port;
                        Rec.ObjInfo.LayoutA.NMTIK = Nmtik;
                        Rec.ObjInfo.TACTIC = Tactic;
                      }),
              nullptr);
  }

  PKrnConfigTreeNodeRec2 NodeOf(std::int32_t Id) { return cache->Get_ObjectById(Id, "test"); }

  static TKrnCmdPtr Cmd(std::int32_t Ok, std::int32_t Op, std::vector<std::uint8_t> Bytes, std::int32_t MType = 0) {
    TKrnCmdPtr cmd = MakeKrnCmd();
    cmd->OK_id = Ok;
    cmd->OP_id = Op;
    cmd->mType = MType;
    cmd->cmdCode = 5;
    SetKrnCmdBytes(*cmd, Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
    return cmd;
  }

  bool Queue(TRavixCmdQueue& Q, TKrnCmdPtr C) { return Q.TakeIn(C.release()); }

  static std::int32_t Scan(TRavixCmdQueue& Q) { return Q.Scan({}); }

  RecordingLibrary lib;
};

TEST_F(SenderTest, IntakeCompletesTheServerFromTheTree) {
  struct Case {
    std::int32_t Ok, Op, WantBss, WantOk;
  };
  for (const Case& c : {Case{kDevA, 0, kServer, kDevA}, Case{kDevA, kObjA, kServer, kDevA},
                        Case{0, kRadioObj, kRadioUnit, kRadioUnit}}) {
    TRavixCmdQueue q(lib.Calls());
    ASSERT_TRUE(Queue(q, Cmd(c.Ok, c.Op, {1, 2, 3}))) << c.Op;
    const TKrnCmdQueueHandlerRec* r = q.CmdAt(0);
    EXPECT_EQ(+r->BSS_id, c.WantBss) << c.Op;
    EXPECT_EQ(+r->OK_id, c.WantOk) << c.Op;
    EXPECT_EQ(+r->MaxTryCnt, 50);
  }
  TRavixCmdQueue q(lib.Calls());
  EXPECT_FALSE(Queue(q, Cmd(0, 0, {1})));
  EXPECT_EQ(q.Count(), 0);
  EXPECT_THAT(ErrorLog(), HasSubstr("TRavixPacketSender.PutCmdInternal:  {BSS_Id=-1,OK_Id=-1,aCmdId=0,OP_id=0,MType=0}"));
  EXPECT_THAT(NamedLog("DevLog"), HasSubstr(" Failed(0) ???????"));
}

TEST_F(SenderTest, IntakePreparesByMessageType) {
  TRavixCmdQueue q(lib.Calls());
  TKrnCmdPtr plain = Cmd(kDevB, kObjB, {1});
  ASSERT_TRUE(Queue(q, std::move(plain)));
  EXPECT_EQ(+q.CmdAt(0)->NMTIK, 100) << "the device's longer interval";
  TKrnCmdPtr tactic = Cmd(kRadioUnit, kRadioObj, {1}, -3);
  tactic->BSS_id = kServer;
  ASSERT_TRUE(Queue(q, std::move(tactic)));
  TKrnCmdPtr luid = Cmd(kDevA, kRadioObj, {1}, -4);
  luid->BSS_id = kServer;
  ASSERT_TRUE(Queue(q, std::move(luid)));
  ASSERT_EQ(q.Count(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    const TKrnCmdQueueHandlerRec* r = q.CmdAt(i);
    if (r->mType == -3) {
      EXPECT_EQ(+r->OK_id, kServer) << "a 159/10 unit stands for its server";
      EXPECT_TRUE(r->Use_X_Cmd);
    }
    if (r->mType == -4) {
      EXPECT_EQ(+r->LUID, 77);
    }
  }
  TKrnCmdPtr small = Cmd(kDevA, 0, {1});
  small->NMTIK = -5;
  TRavixCmdQueue q2(lib.Calls());
  NodeOf(kDevA)->ObjInfo.LayoutA.NMTIK = 0;
  ASSERT_TRUE(Queue(q2, std::move(small)));
  EXPECT_EQ(+q2.CmdAt(0)->NMTIK, 50);
}

TEST_F(SenderTest, TheMaximumTriesOfATacticUnitComeFromItsTactic) {
  TRavixCmdQueue q(lib.Calls());
  TKrnCmdPtr c = Cmd(kRadioUnit, kRadioObj, {1}, -3);
  c->BSS_id = kRadioUnit;
  ASSERT_TRUE(Queue(q, std::move(c)));
  EXPECT_EQ(+q.CmdAt(0)->MaxTryCnt, 4);
}

TEST_F(SenderTest, IntakeTakesAtMost256RecordsACycle) {
  TRavixCmdQueue q(lib.Calls());
  std::vector<TKrnCmdQueueHandlerRec*> waiting;
  for (int i = 0; i < 300; ++i) waiting.push_back(Cmd(kDevA, 0, {1}).release());
  std::size_t next = 0;
  const auto take = [&](TKrnCmdQueueHandlerRec*& C) {
    if (next == waiting.size()) return false;
    C = waiting[next++];
    return true;
  };
  EXPECT_EQ(q.Intake(take, {}), 256);
  EXPECT_EQ(q.Count(), 256);
  EXPECT_EQ(q.Intake(take, {}), 44);
  EXPECT_EQ(q.Count(), 300);
}

TEST_F(SenderTest, OversizeCommandsAreRefusedAtIntake) {
  TRavixCmdQueue q(lib.Calls());
  EXPECT_FALSE(Queue(q, Cmd(kDevA, 0, std::vector<std::uint8_t>(2049, 7))));
  EXPECT_TRUE(Queue(q, Cmd(kDevA, 0, std::vector<std::uint8_t>(2048, 7))));
  TKrnCmdPtr service = Cmd(0, kObjA, std::vector<std::uint8_t>(257, 7), 13);
  EXPECT_FALSE(Queue(q, std::move(service)));
  EXPECT_EQ(q.Count(), 1);
  EXPECT_THAT(NamedLog("DevLog"), HasSubstr(" Failed(1) Объект А(CId=501)"));
}

TEST_F(SenderTest, CommandNumbersRestartAtOne) {
  TRavixCmdQueue q(lib.Calls());
  EXPECT_EQ(q.NextCmdNumber(), 0);
  EXPECT_EQ(q.NextCmdNumber(), 1);
  q.SetLastCmdNumber(2147483645);
  EXPECT_EQ(q.NextCmdNumber(), 1);
}

TEST_F(SenderTest, EachDeviceGetsOneCommandAScanInArrivalOrder) {
  TRavixCmdQueue q(lib.Calls());
  for (std::uint8_t b : {0xA1, 0xB1, 0xA2, 0xB2})
    ASSERT_TRUE(Queue(q, Cmd((b & 0xF0) == 0xA0 ? kDevA : kDevB, 0, {b})));
  EXPECT_EQ(Scan(q), 2);
  ASSERT_EQ(lib.Sends.size(), 2u);
  EXPECT_EQ(lib.Sends[0].Bytes[0], 0xA1);
  EXPECT_EQ(lib.Sends[1].Bytes[0], 0xB1);
  EXPECT_EQ(lib.Sends[0].Port, kPort);
  EXPECT_EQ(Scan(q), 2);
  ASSERT_EQ(lib.Sends.size(), 4u);
  EXPECT_EQ(lib.Sends[2].Bytes[0], 0xA2);
  EXPECT_EQ(lib.Sends[3].Bytes[0], 0xB2);
  EXPECT_EQ(q.Count(), 0);
}

TEST_F(SenderTest, AfterAFailedTryTheDeviceWaitsItsInterval) {
  TRavixCmdQueue q(lib.Calls());
  ASSERT_TRUE(Queue(q, Cmd(kDevA, 0, {1})));
  lib.Default = 148;
  EXPECT_EQ(Scan(q), 1);
  EXPECT_EQ(Scan(q), 0) << "the device answered 148 less than its 100 ms ago";
  KrnAdvanceClock(101);
  EXPECT_EQ(Scan(q), 1);
  EXPECT_EQ(+q.CmdAt(0)->tries, 2);
}

TEST_F(SenderTest, ReadinessWaitsByTheKindOfDevice) {
  AddNode(Node(60).Type(150).Label("Родитель"), 0, 300);
  AddNode(Node(61).Par(60).Type(159).Sub(5).Label("Блок 5"), 0, 10);
  AddNode(Node(62).Type(157).Label("Прибор"), 0, 100);
  AddNode(Node(63).Type(162).Label("Шлейф"));
  struct Case {
    std::int32_t Id, Interval, Wait;
  };
  TRavixCmdQueue q(lib.Calls());
  for (const Case& c : {Case{61, 20, 300}, Case{62, 200, 200}, Case{62, 50, 100}, Case{63, 0, 60}, Case{63, 80, 80}}) {
    SetDeviceLastCmd(c.Id, 143);
    KrnAdvanceClock(c.Wait - 1);
    EXPECT_FALSE(q.IsDeviceReadyForCmd(c.Id, c.Interval)) << c.Id << " " << c.Interval;
    KrnAdvanceClock(2);
    EXPECT_TRUE(q.IsDeviceReadyForCmd(c.Id, c.Interval)) << c.Id << " " << c.Interval;
  }
  SetDeviceLastCmd(62, 0);
  EXPECT_TRUE(q.IsDeviceReadyForCmd(62, 100));
  EXPECT_TRUE(q.IsDeviceReadyForCmd(999, 100));
}

TEST_F(SenderTest, ACommandWithoutAPortLooksForOneThenFails) {
  NodeOf(kServer)->ObjInfo.ravixport = 0;
  TRavixCmdQueue q(lib.Calls());
  ASSERT_TRUE(Queue(q, Cmd(kDevA, kObjA, {1})));
  TKrnCmdPtr found = Cmd(kDevB, 0, {2});
  found->custNum = 42;
  ASSERT_TRUE(Queue(q, std::move(found)));
  EXPECT_EQ(+q.CmdAt(0)->ravix_port, 0u);
  // The second finds the port once the server has one; the first found none.
  KrnAdvanceClock(1);
  Scan(q);
  EXPECT_TRUE(lib.Sends.empty());
  EXPECT_EQ(q.Count(), 0);
  EXPECT_THAT(ErrorLog(), HasSubstr("для ОП id  = 21 Ищем порт, т.к.команда не выполнена(неправильный порт=0) "));
  EXPECT_THAT(ErrorLog(), HasSubstr("по карточке Num = 42 Ищем порт"));

  ASSERT_TRUE(Queue(q, Cmd(kDevB, 0, {3})));
  NodeOf(kServer)->ObjInfo.ravixport = kPort;
  Scan(q);
  ASSERT_EQ(q.Count(), 1);
  EXPECT_EQ(+q.CmdAt(0)->STATUS, 3);
  EXPECT_EQ(+q.CmdAt(0)->tries, 1);
  Scan(q);
  ASSERT_EQ(lib.Sends.size(), 1u);
  EXPECT_EQ(lib.Sends[0].Port, kPort);
}

TEST_F(SenderTest, AServiceCommandWithoutAPortIsFinished) {
  NodeOf(kServer)->ObjInfo.ravixport = 0;
  TRavixCmdQueue q(lib.Calls());
  TKrnCmdPtr c = Cmd(0, kObjA, {1}, 13);
  c->custNum = 17;
  ASSERT_TRUE(Queue(q, std::move(c)));
  Scan(q);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_THAT(ErrorLog(), HasSubstr("по карточке Num = 17 Не смогли выполнить команду (неправильный порт=0) "));
}

TEST_F(SenderTest, TheCallFollowsTheCommand) {
  struct Case {
    bool Started;
    std::int32_t Luid, MType, ConMode;
    bool UseX;
    std::int32_t QardoType, Size;
    const char* Call;
  };
  const Case cases[] = {
      {true, 5, -4, 0, true, 0, 10, "cmdlq"},  {false, 5, -4, 0, true, 0, 10, "xcmd"},
      {true, 5, -4, 1, true, 0, 10, "xcmd"},   {true, 0, 0, 0, true, 0, 255, "xcmd"},
      {true, 0, 0, 0, true, 0, 256, "cmdl"},   {true, 0, 0, 0, false, 22, 300, "cmdl"},
      {true, 0, 0, 0, false, 25, 3, "xcmd"},   {true, 0, 0, 0, false, 0, 6, "cmd"},
  };
  for (const Case& c : cases) {
    RavixStarted.store(c.Started);
    RecordingLibrary one;
    TRavixCmdQueue q(one.Calls());
    TKrnCmdPtr cmd = Cmd(kDevA, c.MType == -4 ? kRadioObj : 0, std::vector<std::uint8_t>(c.Size, 9), c.MType);
    cmd->BSS_id = kServer;
    cmd->Use_X_Cmd = c.UseX;
    cmd->QardoType = c.QardoType;
    cmd->ConMode = static_cast<std::uint8_t>(c.ConMode);
    ASSERT_TRUE(Queue(q, std::move(cmd)));
    if (c.MType == -4) q.CmdAt(0)->LUID = c.Luid;
    Scan(q);
    ASSERT_EQ(one.Sends.size(), 1u) << c.Call;
    EXPECT_EQ(one.Sends[0].Call, c.Call) << c.Size;
    if (one.Sends[0].Call != "cmd") {
      EXPECT_EQ(one.Sends[0].Bytes.size(), static_cast<std::size_t>(c.Size));
    }
  }
}

TEST_F(SenderTest, AChangedServerPortIsLoggedAndUsedNextTime) {
  TRavixCmdQueue q(lib.Calls());
  ASSERT_TRUE(Queue(q, Cmd(kDevA, 0, {1})));
  lib.Default = 149;
  lib.During = [&] { NodeOf(kServer)->ObjInfo.ravixport = 6; };
  Scan(q);
  EXPECT_THAT(NamedLog("DevLog"), HasSubstr("Ravix Send result ------->> Подправили порт 5 -> 6"));
  EXPECT_EQ(+q.CmdAt(0)->ravix_port, 6u);
  lib.During = nullptr;
  KrnAdvanceClock(200);
  Scan(q);
  ASSERT_EQ(lib.Sends.size(), 2u);
  EXPECT_EQ(lib.Sends[1].Port, 6u);
}

TEST_F(SenderTest, ARaisingCallReportsTheNetworkDriver) {
  TRavixCmdQueue q(lib.Calls());
  ASSERT_TRUE(Queue(q, Cmd(kDevA, 0, {1})));
  lib.Raise = true;
  Scan(q);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_THAT(ErrorLog(), HasSubstr("TRavixPackSender(ravix_xcmd-ravix_cmd) - [port=5,adr=,CmdSize=1]"));
  EXPECT_THAT(ErrorLog(), HasSubstr("Обнаружена ошибка драйвера сети! Требуется перезапуск ядра!"));
  EXPECT_THAT(NamedLog("DevLog"), HasSubstr("Рассылаем уведомления об ошибке драйвера сети(Драйвер сети)!"));
}

// What a run of sends answered with one result leaves: how many sends until the command
// ended, and the requests it queued.
struct ResultCase {
  const char* Name;
  std::int32_t MType, ConMode, Result, MaxTries;
  std::int64_t TrelxComDev, ValidChannel;
  std::int32_t Sends;
  std::int32_t Request;  // 0: none
  std::int32_t FailCode;
};

TEST_F(SenderTest, ResultsDecideResendOrGiveUp) {
  const ResultCase cases[] = {
      {"148 resent", 0, 0, 148, 3, -1, 0, 3, 0, 0},
      {"149 resent", 0, 0, 149, 2, -1, 0, 2, 0, 0},
      {"146 ends", 0, 0, 146, 3, -1, 0, 1, 0, 0},
      {"144 ends", 0, 0, 144, 3, -1, 0, 1, 0, 0},
      {"148 strict", -4, 1, 148, 3, -1, 0, 1, 0, 0},
      {"luid 128", -4, 0, 128, 3, -1, 0, 1, 14, 1},
      {"luid -7", -4, 0, -7, 3, -1, 0, 1, 14, 2},
      {"-4 over Trelx", 0, 0, -4, 3, 0, 1, 1, 14, 2},
      {"-4 without Trelx device", 0, 0, -4, 3, -1, 1, 1, 19, 0},
      {"-4 without channel", 0, 0, -4, 3, 0, 0, 1, 0, 0},
  };
  for (const ResultCase& c : cases) {
    trelx->ComDev = static_cast<std::int32_t>(c.TrelxComDev);
    trelx->ValidChannel = c.ValidChannel != 0;
    TakeQueuedKrnRequests();
    RecordingLibrary one;
    one.Default = c.Result;
    TRavixCmdQueue q(one.Calls());
    TKrnCmdPtr cmd = Cmd(kDevA, kObjA, {0xAB, 0xCD}, c.MType);
    cmd->BSS_id = kServer;
    cmd->MaxTryCnt = c.MaxTries;
    cmd->ConMode = static_cast<std::uint8_t>(c.ConMode);
    cmd->custID = kCard;
    ASSERT_TRUE(Queue(q, std::move(cmd)));
    for (int scan = 0; scan < 10 && q.Count() > 0; ++scan) {
      Scan(q);
      KrnAdvanceClock(1000);
    }
    EXPECT_EQ(q.Count(), 0) << c.Name;
    EXPECT_EQ(static_cast<std::int32_t>(one.Sends.size()), c.Sends) << c.Name;
    const std::vector<TQueuedKrnRequest> requests = TakeQueuedKrnRequests();
    const auto failures = RequestsOf(requests, 14);
    const auto errors = RequestsOf(requests, 19);
    EXPECT_EQ(failures.size(), c.Request == 14 ? 1u : 0u) << c.Name;
    EXPECT_EQ(errors.size(), c.Request == 19 ? 1u : 0u) << c.Name;
    if (c.Request == 14 && !failures.empty()) {
      EXPECT_THAT(failures[0].Text, HasSubstr("<FAILCODE>" + std::to_string(c.FailCode) + "</FAILCODE>")) << c.Name;
      EXPECT_THAT(failures[0].Text, HasSubstr("<EVENTCODE>720</EVENTCODE>"));
      EXPECT_THAT(failures[0].Text, HasSubstr(c.MType == -4 ? "<HexCmd>ABCD</HexCmd>" : "<HexCmd></HexCmd>"));
    }
    const auto pmCodes = RequestsOf(requests, 10);
    EXPECT_EQ(pmCodes.size(), c.ConMode == 1 ? 1u : 0u) << c.Name;
    if (!pmCodes.empty()) {
      EXPECT_THAT(pmCodes[0].Text, HasSubstr("<PMCODE>323</PMCODE><COMDEVID>-1</COMDEVID>"));
    }
  }
  EXPECT_THAT(ErrorLog(), HasSubstr(" Не смогли выполнить команду (кончились попытки 3) по карточке id=501 ОШИБКА="));
  EXPECT_THAT(ErrorLog(), HasSubstr(" Не смогли выполнить команду (прекращено из-за ошибки) по карточке id=501"));
}

TEST_F(SenderTest, ALongCommandWithoutItsBufferIsNeverSent) {
  TRavixCmdQueue q(lib.Calls());
  TKrnCmdPtr c = Cmd(kDevA, kObjA, {1, 2, 3});
  c->CmdSize = 300;
  ASSERT_TRUE(Queue(q, std::move(c)));
  Scan(q);
  EXPECT_TRUE(lib.Sends.empty());
  EXPECT_EQ(q.Count(), 0);
  EXPECT_THAT(ErrorLog(), HasSubstr("No data to send!!!"));
  EXPECT_THAT(ErrorLog(), HasSubstr("(прекращено из-за ошибки)"));
}

TEST_F(SenderTest, SecretCommandsAreLoggedByLengthOnly) {
  TRavixCmdQueue q(lib.Calls());
  TKrnCmdPtr c = Cmd(kDevA, kObjA, {0x12, 0x34, 0x56, 0x78});
  c->cmdCode = 92;
  ASSERT_TRUE(Queue(q, std::move(c)));
  Scan(q);
  ASSERT_EQ(lib.Sends.size(), 1u);
  const std::string devLog = NamedLog("DevLog");
  EXPECT_THAT(devLog, HasSubstr(" cmd: <4 байт>"));
  EXPECT_THAT(devLog, Not(HasSubstr("12 34 56 78")));
}

class GsmModemTest : public SenderTest {
 protected:
  TKrnCmdQueueHandlerRec* QueueModemCmd(TRavixCmdQueue& Q, std::int32_t Tries = 2, std::int32_t Cust = kCard) {
    TKrnCmdPtr c = Cmd(kModem, kObjA, {0x41, 0x54}, Krn_MT_GSM_Ravix);
    c->BSS_id = kServer;
    c->tries = Tries;
    c->custID = Cust;
    EXPECT_TRUE(Queue(Q, std::move(c)));
    return Q.CmdAt(0);
  }
  static std::int32_t SendState() {
    return (kc.load()->Get_ObjectById(kModem, "test")->ObjInfo.LastSentCmdResult >> 16) & 0xFF;
  }
};

TEST_F(GsmModemTest, ADoneSendEndsWithoutAnEvent) {
  TRavixCmdQueue q(lib.Calls());
  const TKrnCmdQueueHandlerRec* c = QueueModemCmd(q);
  EXPECT_EQ(+c->STATUS, 2);
  EXPECT_EQ(+NodeOf(kModem)->ObjInfo.QueueCount, 1);
  Scan(q);
  ASSERT_EQ(q.Count(), 1);
  EXPECT_EQ(+q.CmdAt(0)->STATUS, 4);
  EXPECT_EQ(SendState(), 1);
  Scan(q);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(+NodeOf(kModem)->ObjInfo.ProcessedCount, 1);
  EXPECT_EQ(+NodeOf(kModem)->ObjInfo.QueueCount, 0);
  EXPECT_TRUE(RequestsOf(TakeQueuedKrnRequests(), 6).empty());
}

TEST_F(GsmModemTest, ModemCode29FinishesWithEvent720) {
  TRavixCmdQueue q(lib.Calls());
  QueueModemCmd(q);
  Scan(q);
  TakeQueuedKrnRequests();
  ASSERT_TRUE(UpdateSMSBMCmdResult(kServer, kModem, 1, 29, -1));
  EXPECT_EQ(SendState(), 3);
  auto events = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0].Text, HasSubstr("<CODE>828</CODE>"));
  EXPECT_THAT(events[0].Text, HasSubstr("<AddInfo>Код=29</AddInfo>"));
  Scan(q);
  EXPECT_EQ(q.Count(), 0);
  const std::vector<TQueuedKrnRequest> requests = TakeQueuedKrnRequests();
  events = RequestsOf(requests, 6);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0].Text, HasSubstr("<OBJ_ID>21</OBJ_ID><USER_ID>9001</USER_ID><CODE>720</CODE>"));
  EXPECT_THAT(events[0].Text, HasSubstr("<AddInfo>K=29;4154</AddInfo>"));
  const auto drops = RequestsOf(requests, 8);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_THAT(drops[0].Text, HasSubstr("<CODE>720</CODE><CustId>501</CustId><AddInfo>29</AddInfo>"));
}

TEST_F(GsmModemTest, NoResultEndsWithTheTimeoutEventAfterTheFreeWait) {
  TRavixCmdQueue q(lib.Calls());
  QueueModemCmd(q);
  Scan(q);
  ASSERT_TRUE(UpdateSMSBMCmdResult(kServer, kModem, -1, -1, -1));
  EXPECT_EQ(SendState(), 0);
  TakeQueuedKrnRequests();
  Scan(q);
  EXPECT_EQ(q.Count(), 1) << "a free modem without a result waits 30 s";
  KrnAdvanceClock(30001);
  Scan(q);
  EXPECT_EQ(q.Count(), 0);
  const auto events = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0].Text, HasSubstr("<CODE>721</CODE>"));
  EXPECT_THAT(events[0].Text, HasSubstr("<AddInfo>4154</AddInfo>"));
}

TEST_F(GsmModemTest, ANotificationWithoutACardReportsEvent411) {
  TRavixCmdQueue q(lib.Calls());
  TKrnCmdQueueHandlerRec* c = QueueModemCmd(q, 2, 0);
  c->AuxCustId = 777;
  c->SetAuxTextInfo("Иванов");
  Scan(q);
  UpdateSMSBMCmdResult(kServer, kModem, 1, 29, -1);
  TakeQueuedKrnRequests();
  Scan(q);
  const auto events = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0].Text, HasSubstr("<CODE>411</CODE>"));
  EXPECT_THAT(events[0].Text, HasSubstr("<CustId>777</CustId>"));
  EXPECT_THAT(events[0].Text, HasSubstr("<AddInfo>Иванов K=29;4154</AddInfo>"));
}

TEST_F(GsmModemTest, AFailedSendWithTriesLeftIsResentAfterTheBusyWait) {
  TRavixCmdQueue q(lib.Calls());
  QueueModemCmd(q, 2);
  lib.Default = 148;
  Scan(q);
  EXPECT_EQ(+q.CmdAt(0)->STATUS, 3);
  EXPECT_EQ(SendState(), 2);
  EXPECT_EQ(NodeOf(kModem)->LastPmCode, 148);
  const auto retry = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(retry.size(), 1u);
  EXPECT_THAT(retry[0].Text, HasSubstr("<CODE>839</CODE>"));
  Scan(q);
  EXPECT_EQ(lib.Sends.size(), 1u) << "a busy modem waits 2 s";
  KrnAdvanceClock(2001);
  lib.Default = 0;
  Scan(q);
  EXPECT_EQ(lib.Sends.size(), 2u);
  EXPECT_EQ(+q.CmdAt(0)->tries, 1);
  EXPECT_EQ(+q.CmdAt(0)->STATUS, 4);
}

TEST_F(SenderTest, StatisticsCountTheLibrarysResults) {
  TRavixCmdQueue q(lib.Calls());
  for (const std::int32_t r : {-117, -116, 255, 256}) q.CountSendResult(r);
  EXPECT_EQ(q.ErrorsCount(-116), 1);
  EXPECT_EQ(q.ErrorsCount(255), 1);
  EXPECT_EQ(q.ErrorsCount(-117), 0);
  EXPECT_EQ(q.ErrorsCount(256), 0);
  lib.Default = 143;
  ASSERT_TRUE(Queue(q, Cmd(kDevA, 0, {1})));
  ASSERT_TRUE(Queue(q, Cmd(kDevB, 0, {2})));
  Scan(q);
  EXPECT_EQ(q.ErrorsCount(143), 2);
  q.SaveErrorC2File();
  const std::vector<TSentClientXml> sent = TakeSentClientXml();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].AcCode, 99);
  EXPECT_THAT(sent[0].Xml, HasSubstr("<RavixPacketStat><Error><Code>"));
  EXPECT_THAT(sent[0].Xml, HasSubstr("<Error><Code>-1</Code><count>0</count></Error>"));
  EXPECT_THAT(sent[0].Xml, HasSubstr("<Error><Code>143</Code><count>2</count></Error>"));
  EXPECT_THAT(sent[0].Xml, Not(HasSubstr("<Code>-100</Code>")));
}

TEST_F(SenderTest, TheQueueDumpGroupsADevicesCommands) {
  TRavixCmdQueue q(lib.Calls());
  for (std::uint8_t b : {1, 2, 3}) ASSERT_TRUE(Queue(q, Cmd(b == 2 ? kDevB : kDevA, 0, {b})));
  EXPECT_FALSE(q.GetCmdStatistics(4));
  const std::string log = NamedLog("RavixCmdQueueInfo");
  EXPECT_THAT(log, HasSubstr("******* Ravix command queue info ********"));
  EXPECT_THAT(log, HasSubstr("External command queue count - 4"));
  EXPECT_THAT(log, HasSubstr("Current command number - 2"));
  EXPECT_THAT(log, HasSubstr("Internal command queue count - 3"));
  EXPECT_THAT(log, HasSubstr("СБС:\"СБС-1\" OK(ОП):\"Прибор А\" {0,2}"));
  EXPECT_THAT(log, HasSubstr("СБС:\"СБС-1\" OK(ОП):\"Прибор Б\" {1}"));
  EXPECT_FALSE(q.GettingStats());
}

TEST_F(SenderTest, ServiceCommandsGoToTheFirstServiceOfTheirTypeOnce) {
  kv::test::TKvTestService service;
  ASSERT_TRUE(service.Start());
  service.Answer(5, 0);
  // Ids of their own for each run.
  static std::int32_t nextId = 70000;
  const std::int32_t server = ++nextId;
  const std::int32_t object = ++nextId;
  const std::int32_t first = ++nextId;
  const std::int32_t second = ++nextId;
  AddNode(Node(server).Type(164).Label("СБС-2"), kPort);
  AddNode(Node(object).Par(server).Type(162).Cust(kCard).Label("Объект В"));
  // The list of a server comes last added first, and the sender takes its first.
  ASSERT_GT(cache->AddServiceIntoList(TKrnServiceInfoRec{server, 0, first, 1, 13, 0, 0}), 0);
  ASSERT_GT(cache->AddServiceIntoList(TKrnServiceInfoRec{server, 0, second, service.Port(), 13, 0, 0}), 0);
  TRavixCmdQueue q(RavixSendLibraryCalls());
  TKrnCmdPtr c = Cmd(0, object, {0x31, 0x32}, 13);
  c->comport = 3;
  ASSERT_TRUE(Queue(q, std::move(c)));
  Scan(q);
  EXPECT_EQ(q.Count(), 0) << "never resent, whatever the result";
  const std::vector<kv::test::TNotedRequest> seen = service.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Channel, 3);
  EXPECT_EQ(seen[0].Data, (std::vector<std::uint8_t>{0x31, 0x32}));
  EXPECT_THAT(ErrorLog(), HasSubstr("Service list length = 2"));
  EXPECT_THAT(NamedLog("GsmLog"), HasSubstr("cmd:  31 32 Ошибка отправки SMS сообщения: 5"));
  EXPECT_THAT(NamedLog("MsgForClients"), HasSubstr("       ---      Ошибка отправки SMS сообщения"));
}

// The sender thread itself.
class SenderThreadTest : public SenderTest {
 protected:
  void SetUp() override {
    SenderTest::SetUp();
    KrnUseSystemClock();
    KrnStopping.store(false);
    KrnThreadsDBAllowed.store(true);
    KrnCmdSendingForbidden.store(false);
    KrnDevTrafficPause.store(false);
  }
  void TearDown() override {
    KrnRavixPacketSender.store(nullptr);
    KrnCmdSendingForbidden.store(false);
    SenderTest::TearDown();
  }
  static bool QueueCmd(TKrnCmdPtr C) {
    if (!KrnQueueRavixPacket2(C.get())) return false;
    C.release();
    return true;
  }
};

TEST_F(SenderThreadTest, ForbiddenSendingKeepsEverythingQueued) {
  KrnCmdSendingForbidden.store(true);
  std::atomic<int> sends{0};
  TRavixSendCalls calls = lib.Calls();
  calls.xcmd = [&](std::uint64_t, const addr_t&, std::int32_t, const std::uint8_t*) { return ++sends, 0; };
  auto sender = TThread::Create<TRavixPacketSender>(nullptr, calls);
  KrnRavixPacketSender.store(sender.get());
  for (std::uint8_t b : {1, 2, 3}) {
    TKrnCmdPtr c = Cmd(b == 2 ? kDevB : kDevA, 0, {b});
    c->Use_X_Cmd = true;
    ASSERT_TRUE(QueueCmd(std::move(c)));
  }
  ASSERT_TRUE(ravix::test::wait_until([&] { return sender->InPause(); }, std::chrono::seconds(10)));
  const std::int64_t scans = sender->ScanCount();
  EXPECT_EQ(sender->GetQueueCount(), 3);
  EXPECT_EQ(sends.load(), 0);
  EXPECT_EQ(sender->ScanCount(), scans);
  KrnCmdSendingForbidden.store(false);
  ASSERT_TRUE(ravix::test::wait_until([&] { return sends.load() == 3; }, std::chrono::seconds(10)));
  EXPECT_TRUE(ravix::test::wait_until([&] { return KrnRavixCmdQueueCount.load() == 0 && sender->GetQueueCount() == 0; },
                                      std::chrono::seconds(10)));
}

TEST_F(SenderThreadTest, DestroyCountsTheCommandsItLoses) {
  KrnCmdSendingForbidden.store(true);
  auto sender = TThread::Create<TRavixPacketSender>(nullptr, lib.Calls());
  KrnRavixPacketSender.store(sender.get());
  ASSERT_TRUE(QueueCmd(Cmd(kDevA, 0, {1})));
  ASSERT_TRUE(QueueCmd(Cmd(kDevA, 0, {2})));
  KrnRavixPacketSender.store(nullptr);
  sender.reset();
  EXPECT_THAT(ErrorLog(), HasSubstr("TRavixPacketSender.Destroy"));
  EXPECT_THAT(ErrorLog(), HasSubstr("Потеряно команд - 2+0"));
  EXPECT_EQ(KrnRavixCmdQueueCount.load(), 0);
}

TEST_F(SenderThreadTest, StatisticsReadWhileTheSenderWorks) {
  std::atomic<bool> stop{false};
  auto sender = TThread::Create<TRavixPacketSender>(nullptr, lib.Calls());
  KrnRavixPacketSender.store(sender.get());
  std::thread reader([&] {
    while (!stop) {
      sender->GetCmdStatistics();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(QueueCmd(Cmd(i % 2 ? kDevA : kDevB, 0, {static_cast<std::uint8_t>(i)})));
  EXPECT_TRUE(ravix::test::wait_until([&] { return sender->GetQueueCount() == 0; }, std::chrono::seconds(60)));
  stop = true;
  reader.join();
}

// Through ravix.so to a real device runtime with the simulated devices.
TEST_F(SenderThreadTest, CommandsFromSeveralThreadsReachEachDeviceInOrder) {
  ravix::test::devhost_runtime runtime;
  ASSERT_TRUE(runtime.start());
  ravix::test::runtime_port port(runtime.address());
  ASSERT_TRUE(port.wait_up());
  ravix::test::simulator sim(port.handle());
  sim.history();
  NodeOf(kServer)->ObjInfo.ravixport = port.handle();
  for (const std::int32_t id : {kDevA, kDevB}) NodeOf(id)->ObjInfo.LayoutA.NMTIK = 5;
  auto sender = StartRavixPacketSender(nullptr);
  ASSERT_EQ(KrnRavixPacketSender.load(), sender.get());
  constexpr int kThreads = 4;
  constexpr int kEach = 12;
  std::vector<std::thread> producers;
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const bool first = i % 2 == 0;
        TKrnCmdPtr c = Cmd(first ? kDevA : kDevB, 0,
                           {static_cast<std::uint8_t>(first ? 1 : 2), static_cast<std::uint8_t>(t),
                            static_cast<std::uint8_t>(i)});
        c->Use_X_Cmd = true;
        const ravix_addr_t addr = ravix::test::device_address(first ? 1 : 2);
        c->address.size = addr.count;
        std::copy(std::begin(addr.node), std::end(addr.node), c->address.address.begin());
        if (!QueueCmd(std::move(c))) ++refused;
      }
    });
  for (std::thread& p : producers) p.join();
  EXPECT_EQ(refused.load(), 0);
  std::vector<ravix::test::simulator::request> seen;
  ASSERT_TRUE(ravix::test::wait_until(
      [&] {
        for (auto& r : sim.history()) seen.push_back(std::move(r));
        return seen.size() >= static_cast<std::size_t>(kThreads * kEach);
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
  std::map<std::pair<int, int>, int> next;
  for (const auto& r : seen) {
    ASSERT_EQ(r.address.size(), 2u);
    ASSERT_EQ(r.data.size(), 4u) << "the length byte and the three bytes";
    const int device = r.data[1];
    EXPECT_EQ(r.address[1], device);
    const int thread = r.data[2];
    const int number = r.data[3];
    auto [it, fresh] = next.try_emplace({device, thread}, device == 1 ? 0 : 1);
    EXPECT_EQ(number, it->second) << "device " << device << " thread " << thread;
    it->second = number + 2;
  }
  ASSERT_TRUE(ravix::test::wait_until([&] { return sender->GetQueueCount() == 0; }, std::chrono::seconds(10)));
  DetachRavixPacketSender(sender.get());
  EXPECT_EQ(KrnRavixPacketSender.load(), nullptr);
}

}  // namespace packet_sender_tests
}  // namespace qardoa::krn::testing
