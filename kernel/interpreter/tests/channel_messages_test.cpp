// Codes 320 and 322 to 327: Trelx service messages and the device's channels.
#include "kernel/interpreter/channel_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/globals/branch_event_level.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

struct TChannelUpdate {
  std::int32_t obj, comDev, state, mode;
  bool operator==(const TChannelUpdate&) const = default;
};

// The channel table: no rows for the frame's own walk, and a set answer for every update.
class ChannelTable : public TTrelxConTable {
 public:
  bool GetRowFromTrelxConTable(std::int32_t, TTrelxConTableRec&, std::string_view, bool) override { return false; }
  std::int32_t UpdateTrelxComDev(std::int32_t ObjId, std::int32_t ComDevId, std::int32_t State, std::string_view,
                                 std::int32_t Mode, std::int32_t, std::int32_t) override {
    Updates.push_back({ObjId, ComDevId, State, Mode});
    return Bits;
  }
  std::vector<TChannelUpdate> Updates;
  std::int32_t Bits = 0;
};

class RecordingSmsBuilder : public TGSMMsgHandler {
 public:
  bool GSMCmdBuilder(TKrnEventHandlerRec& Rec, std::int32_t Mode) override {
    Built.push_back({Rec.DevId, Rec.cmdCode, Rec.ComDevId, Mode});
    if (Fail) {
      Rec.Struct = &Rec;
      Rec.ErrInfo = const_cast<char*>("Нет связи с модемом");
    }
    return !Fail;
  }
  std::vector<TArgs> Built;
  bool Fail = false;
};

constexpr std::int32_t kPanel412 = 120;
constexpr std::int32_t kPanel412Card = 520;
constexpr std::int32_t kModule = 130;

void* TrelxAer(std::uint8_t Kind, std::uint8_t Value) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Kind | (Value << 8)));
}

TEST(TrelxServiceEvent, KindsAndValues) {
  const struct {
    std::uint8_t kind, value;
    bool known;
    std::int32_t event;
    std::uint32_t evClass;
    const char* text;
    std::int32_t state, mode;
    bool keep;
  } cases[] = {
      {1, 0, true, 350, 0x40000, "0 - не работает", 2, 1, false},
      {1, 1, true, 350, 0x40000, "1 - только слушает", 2, 1, false},
      {1, 2, true, 350, 0x40000, "2 - cлушает и подменяет", 8, 1, true},
      {1, 3, true, 350, 0x40000, "3 - всегда подменяет", 8, 1, true},
      {1, 9, true, 350, 0x40000, "9", 0, 0, false},
      {2, 0, true, 353, 0x40000, "основной канал", 8, 1, true},
      {2, 1, true, 353, 0x40000, "резервный канал", 8, 1, true},
      {2, 7, true, 353, 0x40000, "7", 0, 0, false},
      {3, 0, true, 355, 0x44000, "авария", 1, 1, false},
      {3, 1, true, 355, 0x41000, "норма", 8, 1, true},
      {3, 5, true, 355, 0x41000, "норма(5)", 8, 1, true},
      {4, 1, true, 357, 0x44000, "Крышка открыта", 8, 1, true},
      {4, 0, true, 357, 0x41000, "Крышка закрыта", 8, 1, true},
      {0, 1, false, 0, 0, "", 0, 0, false},
      {5, 1, false, 0, 0, "", 0, 0, false},
      {255, 0, false, 0, 0, "", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.value));
    const TTrelxServiceEvent e = TrelxServiceEvent(c.kind, c.value);
    EXPECT_EQ(e.Known, c.known);
    EXPECT_EQ(e.EventCode, c.event);
    EXPECT_EQ(e.EventClass, c.evClass);
    EXPECT_EQ(e.Text, c.text);
    EXPECT_EQ(e.State, c.state);
    EXPECT_EQ(e.Mode, c.mode);
    EXPECT_EQ(e.KeepResult, c.keep);
  }
}

TEST(TrelxAddress, AddressBytesFirstFirstAndPortHighFirst) {
  // 10.1.2.200, port 0x1F90 = 8080.
  const std::int64_t pin = 0x0A | (0x01 << 8) | (0x02 << 16) | (std::int64_t{0xC8} << 24) |
                           (std::int64_t{0x1F} << 32) | (std::int64_t{0x90} << 40);
  const TTrelxAddress a = TrelxAddress(pin);
  EXPECT_EQ(a.Text, "10.1.2.200:8080");
  EXPECT_EQ(a.Ip, 0xC802010Au);
  EXPECT_EQ(a.Port, 8080);
}

class ChannelTest : public InterpreterTest {
 protected:
  void SetUp() override {
    auto table = std::make_unique<ChannelTable>();
    channels = table.get();
    TObjCacheParts parts;
    parts.TrelxConTable = std::move(table);
    SetUpCache(std::move(parts));
    AddAll({Node(kPanel412).Par(kComp).Type(157).Sub(412).Cust(kPanel412Card).Flags(1).Label("Панель"),
            Node(kModule).Par(kComp).Type(168).Sub(1).Flags(1)});
    KrnCockedEvents.store(&cocked);
    savedLevel = KrnBranchEventLevel.load();
    savedDamage = parDamage2Alarm.load();
    KrnBranchEventLevel.store(0);
    parDamage2Alarm.store(false);
  }
  void TearDown() override {
    KrnBranchEventLevel.store(savedLevel);
    parDamage2Alarm.store(savedDamage);
    InterpreterTest::TearDown();
  }

  std::vector<TPendingCall> RunAndTake(TKrnMsgHandlerRec& Rec) {
    TakeCallsAndEvents();
    channels->Updates.clear();
    last = Run(Rec);
    return TakeCallsAndEvents();
  }
  static TArgs EventCodes(const std::vector<TPendingCall>& Calls) {
    TArgs codes;
    for (const TPendingCall& call : CallsOf(Calls, "xLogEvent")) codes.push_back(call.Args[2]);
    return codes;
  }
  static std::vector<TArgs> StatesOf(const std::vector<TPendingCall>& Calls) {
    std::vector<TArgs> states;
    for (const TPendingCall& call : CallsOf(Calls, "xUpdateDeviceState")) states.push_back(call.Args);
    return states;
  }
  TKrnMsgHandlerRec Trelx(std::uint8_t Kind, std::uint8_t Value) {
    TKrnMsgHandlerRec rec = MhrBuilder(320).Op(kDevice).ComDev(kModule).Cust(kDeviceCard).Event(0).Build();
    rec.AER = TrelxAer(Kind, Value);
    return rec;
  }
  TKrnMsgHandlerRec OnPanel412(std::int32_t Code) {
    return MhrBuilder(Code).Op(kPanel412).OpKind(157, 412).Cust(kPanel412Card).ComDev(kModule).Build();
  }
  void SetPhones(const std::string& One, const std::string& Two) {
    NodeOf(kPanel412)->ObjInfo.SetGPSPhone(One);
    NodeOf(kPanel412)->ObjInfo.SetGPSPhone2(Two);
  }

  ChannelTable* channels = nullptr;
  ArmingCockedEvents cocked;
  ScopedDispatch dispatch;
  std::int32_t last = 0;
  std::int32_t savedLevel = 0;
  bool savedDamage = false;
};

TEST_F(ChannelTest, ChannelSwitchOnlyUpdatesTheTable) {
  channels->Bits = 3;
  TKrnMsgHandlerRec rec = Trelx(1, 2);
  rec.EventCode = 340;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(channels->Updates, (std::vector<TChannelUpdate>{{kDevice, kModule, 8, 3}}));
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  EXPECT_TRUE(CallsOf(calls, "xUpdateDeviceConnInfo").empty());
}

TEST_F(ChannelTest, ServiceMessagesWriteOneEventByTheModuleAndStoreAChangedConnection) {
  const struct {
    std::uint8_t kind, value;
    std::int64_t event;
    std::int64_t evClass;
    const char* text;
    bool stored;
  } cases[] = {
      // "не работает" leaves the table's answer out of the connection step.
      {1, 0, 350, 0x40000, "0 - не работает", false},
      {1, 3, 350, 0x40000, "3 - всегда подменяет", true},
      {4, 1, 357, 0x44000, "Крышка открыта", true},
      // A kind without meaning keeps the record's code and class.
      {9, 1, 612, 0x42000, "", false},
  };
  channels->Bits = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.value));
    TKrnMsgHandlerRec rec = Trelx(c.kind, c.value);
    rec.EventCode = 612;
    rec.EventClass = 0x42000;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[1], kModule);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Args[4], c.evClass);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(CallsOf(calls, "xUpdateDeviceConnInfo").size(), c.stored ? 1u : 0u);
  }
}

TEST_F(ChannelTest, NewAddressStoresCurrentIpAndPort) {
  channels->Bits = 2;
  TKrnMsgHandlerRec rec = Trelx(170, 187);
  rec.PINCode = 0xC0 | (0xA8 << 8) | (0x01 << 16) | (std::int64_t{0x05} << 24) | (std::int64_t{0x0B} << 32) |
                (std::int64_t{0xB8} << 40);
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 358);
  EXPECT_EQ(events[0].Args[4], 0x42000);
  EXPECT_EQ(events[0].Text, "192.168.1.5:3000");
  const auto params = CallsOf(calls, "xUpdateDeviceParam");
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].Text, "CURRENTIP=" + std::to_string(0x0501A8C0u));
  EXPECT_EQ(params[1].Text, "CURRENTPORT=3000");
  EXPECT_EQ(channels->Updates, (std::vector<TChannelUpdate>{{kDevice, kModule, 8, 1}}));
  EXPECT_EQ(CallsOf(calls, "xUpdateDeviceConnInfo").size(), 1u);
}

TEST_F(ChannelTest, ConnectionStartNamesItsValueAndTellsTheCardMachine) {
  for (const auto& [value, text] : {std::pair{1, "Начало сеанса"}, std::pair{5, "Начало сеанса(5)"}}) {
    SCOPED_TRACE(value);
    TKrnMsgHandlerRec rec = Trelx(170, static_cast<std::uint8_t>(value));
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").at(0).Args, (TArgs{322}));
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 360);
    EXPECT_EQ(events[0].Text, text);
  }
}

TEST_F(ChannelTest, RetransmitterStateStoresTheConnectionOfTheDevice) {
  channels->Bits = 2;
  TKrnMsgHandlerRec rec = Trelx(3, 1);
  rec.UT_id = kComp;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(CallsOf(calls, "xUpdateDeviceConnInfo").at(0).Args, (TArgs{kDevice}));
  EXPECT_EQ(+rec.OP_id, -1);
}

TEST_F(ChannelTest, SessionStartSetsItsEventByLevelAndWritesNone) {
  for (const auto& [level, event, text] :
       {std::tuple{0, 300, ""}, std::tuple{1, 360, "Начало сессии"}, std::tuple{2, 360, "Начало сессии"}}) {
    SCOPED_TRACE(level);
    KrnBranchEventLevel.store(level);
    TKrnMsgHandlerRec rec = MhrBuilder(322).Op(kDevice).ComDev(kModule).Build();
    const auto calls = RunAndTake(rec);
    EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
    EXPECT_EQ(+rec.EventCode, event);
    EXPECT_EQ(+rec.EventClass, 0x41000u);
    EXPECT_EQ(channels->Updates, (std::vector<TChannelUpdate>{{kDevice, kModule, 8, 1}}));
  }
}

TEST_F(ChannelTest, FailedChannelOf412GroupSwitchesAndPollsOverTheNextOne) {
  channels->Bits = 1;
  TKrnMsgHandlerRec rec = OnPanel412(323);
  rec.IsOperatorCmdAnswer = true;
  rec.QueryCmdCode = 12;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (TArgs{301}));
  EXPECT_EQ(CallsOf(calls, "xLogEvent").at(0).Text, "");
  // The GPRS-loss text served the call only; the record keeps its own.
  EXPECT_EQ(rec.AddInfo, nullptr);
  EXPECT_EQ(channels->Updates, (std::vector<TChannelUpdate>{{kPanel412, kModule, 1, 1029}}));
  const auto commands = CallsOf(calls, "KrnBuildAndRunCommand");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].Args[1], kPanel412);
  EXPECT_EQ(commands[0].Args[2], 12);
  EXPECT_EQ(commands[0].Text, ";flag=2;");
}

TEST_F(ChannelTest, FailedChannelOfAPlainDeviceWritesFirstAndPollsWithoutParameters) {
  channels->Bits = 1;
  TKrnMsgHandlerRec rec = MhrBuilder(323).Op(kDevice).OpKind(157, 5).ComDev(kModule).Cust(kDeviceCard).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (TArgs{590}));
  const auto commands = CallsOf(calls, "KrnBuildAndRunCommand");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].Args[2], 61);
  EXPECT_EQ(commands[0].Text, "");
}

TEST_F(ChannelTest, SmsPathWritesOneSmsEventAndBuildsTheCommandOnce) {
  RecordingSmsBuilder gsm;
  ThruGSMMsgHandler.store(&gsm);
  SetPhones("89161234567", "");
  TKrnMsgHandlerRec rec = OnPanel412(323);
  rec.IsOperatorCmdAnswer = true;
  rec.QueryCmdCode = 12;
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Args[2], 301);
  EXPECT_EQ(events[1].Args[4], 0x200000);
  EXPECT_EQ(events[1].Text, "SMS");
  EXPECT_EQ(gsm.Built, (std::vector<TArgs>{{kPanel412, 12, kPanel412, 0}}));
  // The SMS path ends the call: no card machine, no tail.
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  EXPECT_EQ(+NodeOf(kPanel412)->Socket.dt, 0);
}

TEST_F(ChannelTest, FailedSmsBuildWritesTheFailureAndDropsTheAwaitedEvents) {
  RecordingSmsBuilder gsm;
  gsm.Fail = true;
  ThruGSMMsgHandler.store(&gsm);
  SetPhones("", "89161234567");
  TKrnMsgHandlerRec rec = OnPanel412(323);
  rec.IsOperatorCmdAnswer = true;
  rec.QueryCmdCode = 12;
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].Args[2], 720);
  EXPECT_EQ(events[2].Args[4], 0x204000);
  EXPECT_EQ(events[2].Text, "Нет связи с модемом");
  EXPECT_EQ(gsm.Built.size(), 1u);
  EXPECT_EQ(cocked.CardDrops, (std::vector<std::int32_t>{kPanel412Card}));
}

TEST_F(ChannelTest, SmsPathWithoutAPhoneDropsTheAwaitedEventsAndGoesOnWithTheCard) {
  RecordingSmsBuilder gsm;
  ThruGSMMsgHandler.store(&gsm);
  SetPhones("нет", "");
  NodeOf(kPanel412)->ObjInfo.TACTIC = 3;
  TKrnMsgHandlerRec rec = OnPanel412(323);
  rec.IsOperatorCmdAnswer = true;
  rec.QueryCmdCode = 12;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (TArgs{301}));
  EXPECT_TRUE(gsm.Built.empty());
  EXPECT_EQ(cocked.CardDrops, (std::vector<std::int32_t>{kPanel412Card}));
  EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").at(0).Args, (TArgs{41}));
  EXPECT_EQ(StatesOf(calls).back(), (TArgs{kPanel412, 7, -1, 69}));
}

TEST_F(ChannelTest, ChannelFailureAndRecoveryTextsByLevel) {
  const struct {
    std::int32_t code, level;
    std::int64_t event, evClass;
    const char* text;
    TChannelUpdate update;
  } cases[] = {
      {324, 0, 300, 0x41000, "", {kDevice, kModule, 8, 3}},
      {324, 2, 300, 0x41000, "Устранение аварии тек.канала связи", {kDevice, kModule, 8, 3}},
      {325, 1, 301, 0x42000, "", {kDevice, kModule, 1, 1}},
      {325, 2, 301, 0x44000, "Авария канала связи", {kDevice, kModule, 1, 1}},
      {326, 2, 300, 0x41000, "Устранение аварии канала связи", {kDevice, kModule, 8, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " level " + std::to_string(c.level));
    KrnBranchEventLevel.store(c.level);
    TKrnMsgHandlerRec rec = MhrBuilder(c.code).Op(kDevice).ComDev(kModule).Build();
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Args[4], c.evClass);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(channels->Updates, std::vector<TChannelUpdate>{c.update});
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
