// Codes 172 to 178 and 189: the special alarm and the subscriber terminal.
#include "kernel/interpreter/terminal_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/interpreter/tests/reentry_recorder.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

void* TerminalAer(std::uint32_t Value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value)); }

TSpecData SmsBlock(std::int32_t DeviceId, std::initializer_list<std::pair<int, std::uint8_t>> Zones) {
  TSpecData data{};
  data.size = sizeof(TSpecData);
  data.deviceid = DeviceId;
  data.DateTimeSMS.year = 2024;
  data.DateTimeSMS.month = 3;
  data.DateTimeSMS.day = 5;
  data.DateTimeSMS.hour = 10;
  data.DateTimeSMS.minute = 20;
  data.DateTimeSMS.second = 30;
  for (const auto& [zone, state] : Zones) data.z.Bytes[zone - 1] = state;
  return data;
}

// The AddInfo texts of the re-entered records, taken while their frame still holds them.
std::vector<std::string>& EnteredInfos() {
  static std::vector<std::string> infos;
  return infos;
}
TMHEnd NoteEnteredInfo(TMHFrame& F) {
  EnteredInfos().push_back(F.MHR.AddInfo ? *F.MHR.AddInfo : std::string("(none)"));
  return NoteEnteredRecord(F);
}

std::string BytesOf(const TSpecData& Data) {
  std::string bytes(sizeof(TSpecData), '\0');
  std::memcpy(bytes.data(), &Data, sizeof(TSpecData));
  return bytes;
}

TEST(SpecSmsTexts, ZoneListsAreCompactedByState) {
  const TSpecZoneLists lists = SpecZoneLists(SmsBlock(7, {{2, 1}, {4, 1}, {5, 1}, {6, 1}, {9, 1}, {3, 2},
                                                          {128, 3}, {127, 3}, {1, 7}}));
  EXPECT_EQ(lists.Armed, "2,4-6,9");
  EXPECT_EQ(lists.Disarmed, "3");
  EXPECT_EQ(lists.Alarm, "127,128");
}

TEST(SpecSmsTexts, ShortSummaryTakesTheFirstLayoutThatFits) {
  const TSpecData data = SmsBlock(7, {});
  EXPECT_EQ(SpecSmsSummaryTexts(data, {}), (std::vector<std::string>{"SMS: 05.03.2024 10:20:30"}));
  EXPECT_EQ(SpecSmsSummaryTexts(data, {"2,4-6,9", "", "1"}),
            (std::vector<std::string>{"SMS: 05.03 10:20:30 Т:1;В:2,4-6,9"}));
}

// Every text of a long summary stays within 64 characters, cuts only after a separator,
// and the pieces put together give the whole body back, its last character included.
TEST(SpecSmsTexts, LongSummaryIsSplitAtSeparators) {
  std::string armed;
  for (int zone = 1; zone <= 127; zone += 2) armed += (armed.empty() ? "" : ",") + std::to_string(zone);
  const std::vector<std::string> texts = SpecSmsSummaryTexts(SmsBlock(7, {}), {armed, "", "50"});
  const std::string head = "SMS: 05.03.24 10:20:30";
  const std::string body = " Тр: 50; Вз: " + armed;
  ASSERT_GT(texts.size(), 2u);
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_LE(Utf8CharCount(texts[i]), 64u);
    const std::string lead = i == 0 ? head : head + " <- ";
    ASSERT_EQ(texts[i].rfind(lead, 0), 0u);
    std::string piece = texts[i].substr(lead.size());
    if (i + 1 < texts.size()) {
      ASSERT_EQ(piece.substr(piece.size() - 3), "...");
      piece.resize(piece.size() - 3);
      // The separator the "..." stands for.
      piece += body[joined.size() + piece.size()];
      EXPECT_TRUE(piece.back() == ',' || piece.back() == ';');
    }
    joined += piece;
  }
  EXPECT_EQ(joined, body);
}

TEST(SpecSmsTexts, BodyWithoutSeparatorIsCutWhole) {
  const std::string head = "SMS: 05.03.24 10:20:30";
  const std::string body(100, '7');
  const std::vector<std::string> texts = SplitSmsBody(head, body, " <- ");
  ASSERT_EQ(texts.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_LE(Utf8CharCount(texts[i]), 64u) << texts[i];
    std::string piece = texts[i].substr(head.size() + (i == 0 ? 0 : 4));
    if (i + 1 < texts.size()) piece.resize(piece.size() - 3);
    joined += piece;
  }
  EXPECT_EQ(joined, body);
}

TEST(SpecSmsTexts, AlarmTextTakesTheLongestHeaderThatFits) {
  const TDateTime time = EncodeDateTime(2024, 3, 5, 10, 20, 30, 0);
  const std::vector<std::string> one = SpecSmsAlarmTexts(time, "1-3");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NE(one[0].find(" Зоны в тревоге: 1-3"), std::string::npos) << one[0];
  std::string many;
  for (int zone = 1; zone <= 99; zone += 2) many += (many.empty() ? "" : ",") + std::to_string(zone);
  const std::vector<std::string> split = SpecSmsAlarmTexts(time, many);
  ASSERT_GT(split.size(), 1u);
  EXPECT_NE(split[0].find("В тревоге: 1,3,"), std::string::npos) << split[0];
  EXPECT_NE(split[1].find(" <- "), std::string::npos) << split[1];
  EXPECT_EQ(split.back().substr(split.back().size() - 2), "99");
}

class TerminalTest : public LoopWalkTest {
 protected:
  void CatchWithInfo(std::initializer_list<std::int32_t> Codes) {
    EnteredInfos().clear();
    for (const std::int32_t code : Codes) dispatch.Set(code, NoteEnteredInfo, "caught");
  }
  TKrnMsgHandlerRec Sms(const std::string* Bytes) {
    TKrnMsgHandlerRec rec = MhrBuilder(172).Op(kDevice).Cust(kDeviceCard).Build();
    rec.AER = const_cast<std::string*>(Bytes);
    return rec;
  }
  static std::vector<TPendingCall> Events(const std::vector<TPendingCall>& Calls) {
    return CallsOf(Calls, "xLogEvent");
  }
};

TEST_F(TerminalTest, SmsWithAlarmZonesRaisesTheSpecialAlarmThenUpdatesIt) {
  const std::string bytes = BytesOf(SmsBlock(7, {{1, 3}, {2, 1}, {4, 1}, {5, 1}, {6, 1}, {9, 1}}));
  TKrnMsgHandlerRec rec = Sms(&bytes);
  auto calls = RunAndTake(rec);
  auto events = Events(calls);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Args[2], 482);
  EXPECT_EQ(events[0].Text, "SMS: 05.03 10:20:30 Т:1;В:2,4-6,9");
  EXPECT_EQ(events[1].Args[2], 512);
  EXPECT_EQ(events[1].Args[4], 0x44000);
  EXPECT_NE(events[1].Text.find("Зоны в тревоге: 1"), std::string::npos) << events[1].Text;
  std::vector<TAlarmRec> alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].id_Glass, 2);
  EXPECT_EQ(alarms[0].AlarmFact, 0x200408);
  EXPECT_EQ(alarms[0].CustId, kDeviceCard);

  // The card has its special alarm now: the next SMS repeats it in the same pot.
  TKrnMsgHandlerRec again = Sms(&bytes);
  calls = RunAndTake(again);
  events = Events(calls);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Args[2], 619);
  EXPECT_EQ(+again.AlarmViewParam, 0x200408);
  EXPECT_EQ(StandingAlarms().size(), 1u);
}

TEST_F(TerminalTest, SmsBlockOfAnotherPanelOrOfBadSizeIsIgnored) {
  TSpecData tooSmall = SmsBlock(7, {{1, 3}});
  tooSmall.size = 20;
  TSpecData beyond = SmsBlock(7, {{1, 3}});
  beyond.size = sizeof(TSpecData) + 1;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"another panel", BytesOf(SmsBlock(8, {{1, 3}}))},
      {"size below the record", BytesOf(tooSmall)},
      {"size beyond the bytes received", BytesOf(beyond)},
      {"bytes shorter than the record", BytesOf(SmsBlock(7, {{1, 3}})).substr(0, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = Sms(&c.bytes);
    const auto calls = RunAndTake(rec);
    EXPECT_TRUE(Events(calls).empty());
    EXPECT_TRUE(StandingAlarms().empty());
  }
  // A bigger block whose size field covers what was received is read.
  TSpecData bigger = SmsBlock(7, {{1, 2}});
  bigger.size = sizeof(TSpecData) + 8;
  std::string bytes = BytesOf(bigger) + std::string(8, '\x03');
  TKrnMsgHandlerRec rec = Sms(&bytes);
  EXPECT_EQ(Events(RunAndTake(rec)).size(), 1u);
}

using TRomValues = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The (type, value) pairs of the stored-value elements of a queued request.
TRomValues RomValues(const std::string& Text) {
  static const std::regex kElement("<TYPE>(-?[0-9]+)</TYPE><DATA>(-?[0-9]+)</DATA>");
  TRomValues found;
  for (std::sregex_iterator it(Text.begin(), Text.end(), kElement), end; it != end; ++it)
    found.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
  return found;
}

TEST_F(TerminalTest, BatteryLevelAgainstItsThresholds) {
  CatchWithInfo({194});
  const struct {
    std::uint32_t level, high, low;
    bool reentered;
    std::int64_t pin;
  } cases[] = {{15, 80, 20, true, 4}, {50, 40, 20, true, 0}, {30, 40, 20, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EnteredRecords().clear();
    EnteredInfos().clear();
    TKrnMsgHandlerRec rec = MhrBuilder(176).Op(kDevice).Cust(kDeviceCard).Pin(99).Build();
    rec.RelNum = static_cast<std::int32_t>(c.level | (c.high << 8) | (c.low << 16) | (0x01u << 24));
    TakeQueuedKrnRequests();
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kDevice, -1, -1, 104}}));
    ASSERT_EQ(EnteredRecords().size(), c.reentered ? 1u : 0u);
    if (c.reentered) {
      EXPECT_EQ(+EnteredRecords()[0].Rec.PINCode, c.pin);
      EXPECT_EQ(EnteredRecords()[0].PrevPmCode, 176);
      EXPECT_EQ(EnteredRecords()[0].Depth, 0);
      EXPECT_EQ(EnteredInfos().at(0), std::to_string(c.level) + "%");
    }
    const auto roms = RequestsOf(TakeQueuedKrnRequests(), 20);
    ASSERT_EQ(roms.size(), 1u);
    EXPECT_EQ(RomValues(roms[0].Text), (TRomValues{{450, std::int32_t(c.level)},
                                                   {451, std::int32_t(c.low)},
                                                   {452, std::int32_t(c.high)}}));
  }
  // Without thresholds the level alone is stored.
  TKrnMsgHandlerRec rec = MhrBuilder(176).Op(kDevice).Cust(kDeviceCard).Build();
  rec.RelNum = 10 | (40 << 8) | (20 << 16);
  EnteredRecords().clear();
  TakeQueuedKrnRequests();
  RunAndTake(rec);
  EXPECT_TRUE(EnteredRecords().empty());
  const auto roms = RequestsOf(TakeQueuedKrnRequests(), 20);
  ASSERT_EQ(roms.size(), 1u);
  EXPECT_EQ(RomValues(roms[0].Text), (TRomValues{{450, 10}, {451, 0}, {452, 0}}));
}

TEST_F(TerminalTest, UserActionsBecomeApplicationMessages) {
  CatchWithInfo({333, 334, 335});
  const struct {
    std::int32_t relNum, code, hw;
    const char* info;
  } cases[] = {{1, 335, 323, ""},
               {3, 335, 323, "Перезагрузка устройства"},
               {4, 334, 104, "После перезагрузки устройства"},
               {5, 334, 104, ""},
               {9, 333, 104, "Код сообщения: 9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relNum);
    EnteredRecords().clear();
    EnteredInfos().clear();
    TKrnMsgHandlerRec rec = MhrBuilder(174).Op(kDevice).Cust(kDeviceCard).Build();
    rec.RelNum = c.relNum;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kDevice, -1, -1, c.hw}}));
    ASSERT_EQ(EnteredRecords().size(), 1u);
    EXPECT_EQ(+EnteredRecords()[0].Rec.MsgCode, c.code);
    EXPECT_EQ(EnteredInfos().at(0), c.info);
  }
}

TEST_F(TerminalTest, LostLinkRaisesTheMobileAlarmUnlessTheUserClosedTheApplication) {
  TKrnMsgHandlerRec lost = MhrBuilder(178).Op(kDevice).Cust(kDeviceCard).With([](TKrnMsgHandlerRec& r) {
    r.SpecMode = 41;
  }).Build();
  NodeOf(kDevice)->state_hw = 323;
  auto calls = RunAndTake(lost);
  EXPECT_EQ(Events(calls).at(0).Args[2], 301);
  EXPECT_TRUE(StatesOf(calls).empty());

  NodeOf(kDevice)->state_hw = 104;
  lost.MsgCode = 178;
  calls = RunAndTake(lost);
  EXPECT_EQ(Events(calls).at(0).Args[2], 301);
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kDevice, -1, -1, 105}}));

  TKrnMsgHandlerRec back = MhrBuilder(178).Op(kDevice).Cust(kDeviceCard).With([](TKrnMsgHandlerRec& r) {
    r.SpecMode = 42;
  }).Build();
  calls = RunAndTake(back);
  EXPECT_EQ(Events(calls).at(0).Args[2], 300);
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kDevice, 2, -1, 104}}));
}

TEST_F(TerminalTest, KeyboardAlarmByCallBecomesCode173WithoutConfirmation) {
  CatchRecords({173});
  TKrnMsgHandlerRec rec = MhrBuilder(189).Op(kDevice).Cust(kDeviceCard).Build();
  rec.OKType = 3;
  rec.AER = TerminalAer(0x2002);  // K = 32, a confirmation asked
  const auto calls = RunAndTake(rec);
  ASSERT_EQ(EnteredRecords().size(), 1u);
  EXPECT_EQ(EnteredRecords()[0].PrevPmCode, 189);
  EXPECT_TRUE(CallsOf(calls, "Cmd78_Builder").empty());
  EXPECT_EQ(last, 1173);
}

TEST_F(TerminalTest, KeyboardAlarmCodesAndTheirConfirmation) {
  SetPendingAnswer("Cmd78_Builder", 1);
  const struct {
    std::uint32_t aer;
    std::int64_t event;
    const char* text;
    std::size_t confirmations;
  } cases[] = {
      {0x0102, -1, "", 1},  // K = 1: the card step, confirmed with PIN 1
      {0x0002, 582, "", 1},
      {0x0700, 520, "Код тревоги с клавиатуры 7 не поддерживается", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aer);
    TKrnMsgHandlerRec rec = MhrBuilder(189).Op(kDevice).Cust(kDeviceCard).Build();
    rec.AER = TerminalAer(c.aer);
    const auto calls = RunAndTake(rec);
    const auto confirmations = CallsOf(calls, "Cmd78_Builder");
    ASSERT_EQ(confirmations.size(), c.confirmations);
    if (c.confirmations) {
      EXPECT_EQ(confirmations[0].Args[0], kDevice);
      EXPECT_EQ(confirmations[0].Args[1], 192);
      EXPECT_EQ(confirmations[0].Args[2], 7);
    }
    if (c.event > 0) {
      const auto events = Events(calls);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].Args[2], c.event);
      EXPECT_EQ(events[0].Text, c.text);
    }
  }
}

TEST_F(TerminalTest, FobButtonsByTheLowBitsOfAerByteOne) {
  const struct {
    std::uint32_t buttons;
    std::uint32_t lastAer;
    bool testEvent;
  } cases[] = {{0x05, 0x1003, false}, {0x02, 0x1002, false}, {0x01, 0x1001, false}, {0x08, 0x0800, true},
               {0x0D, 0x1003, true}, {0x00, 0x0000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttons);
    TKrnMsgHandlerRec rec = MhrBuilder(189).Op(kDevice).OpKind(157, 709).Cust(kDeviceCard).Build();
    rec.AER = TerminalAer(c.buttons << 8);
    rec.SlaveNum = 3;
    const auto events = Events(RunAndTake(rec));
    EXPECT_EQ(AerCodeValue(rec), c.lastAer);
    bool tested = false;
    for (const TPendingCall& e : events)
      if (e.Args[2] == 582 && e.Text == "Извещатель 3 Кнопка 4") tested = true;
    EXPECT_EQ(tested, c.testEvent);
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
