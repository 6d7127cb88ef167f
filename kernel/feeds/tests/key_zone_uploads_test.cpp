#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/feeds/key_zone_uploads.h"
#include "kernel/feeds/tests/card_caches_fixture.h"
#include "kernel/globals/global_params.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::CardCachesTest;
using testing::kAlwaysZone;
using testing::kNeverZone;
using testing::Node;

struct TSentCmd {
  std::int32_t Server, Obj, Code, P1, P2;
  std::string Text;
  TDateTime From, To;
  std::int32_t Extra;
};

// The Mixor thread as the uploads see it: every command handed over, as it came.
class TRecordingMixor : public TMixorMsgHandler {
 public:
  bool AddMixorCmd(std::int32_t Id_Server, std::int32_t Id_Dev, std::int32_t pcCode, std::int32_t Param1,
                   std::int32_t Param2, const std::string& Param3, TDateTime, TDateTime DT1, TDateTime DT2,
                   std::int32_t PassType) override {
    std::lock_guard lock(fLock);
    Sent.push_back({Id_Server, Id_Dev, pcCode, Param1, Param2, Param3, DT1, DT2, PassType});
    return true;
  }
  std::vector<TSentCmd> Take() {
    std::lock_guard lock(fLock);
    return std::exchange(Sent, {});
  }
  // "code>obj p1,p2" of each command, for compact checks.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const TSentCmd& c : Take())
      out.push_back(std::to_string(c.Code) + ">" + std::to_string(c.Obj) + " " + std::to_string(c.P1) + "," +
                    std::to_string(c.P2));
    return out;
  }

 private:
  std::mutex fLock;
  std::vector<TSentCmd> Sent;
};

constexpr std::int32_t kPermanent = 301, kTemporary = 302, kOneTime = 303;

// A Mixor device (10) with controllers 20 (subtype 6) and 30 (subtype 15, one-time pass
// setting 3), controller 40 under a type-164 device, an inactive controller 60; their
// first children 21, 31, 41, 61. Time zones 4, 5, 9 and 152 at top level.
class KeyZoneUploads : public CardCachesTest {
 protected:
  void SetUp() override {
    CardCachesTest::SetUp();
    fSaved = {SinglePassTypeId1.exchange(kPermanent), SinglePassTypeId2.exchange(kTemporary),
              SinglePassTypeId3.exchange(kOneTime)};
    fSavedTemp = parLoadTemporaryKeys.exchange(false);
    fSavedOneTime = parLoadOneTimeKeys.exchange(false);
    AddNode(Node(10).Type(159).Sub(10).Flags(1));
    AddNode(Node(20).Type(159).Sub(6).Par(10).Flags(1));
    AddNode(Node(21).Par(20).Flags(1));
    AddNode(Node(30).Type(159).Sub(15).Par(10).Flags(1),
            [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.SKDControllerSettings.PassSingleCards = 3; });
    AddNode(Node(31).Par(30).Flags(1));
    AddNode(Node(50).Type(164).Flags(1));
    AddNode(Node(40).Type(159).Sub(6).Par(50).Flags(1));
    AddNode(Node(41).Par(40).Flags(1));
    AddNode(Node(60).Type(159).Sub(6).Par(10));
    AddNode(Node(61).Par(60));
    for (const std::int32_t la : {4, 5, 9, 152}) AddNode(Node(1000 + la).Type(220).La(la));
    Interval(1004, 1, 8, 17, 30, 45, 31, 0);
    Interval(1009, 1, 0, 23, 0, 59, 64, 1);
    Interval(1009, 2, 9, 10, 0, 0, 1, 0);
    Interval(1005, 1, 7, 8, 0, 0, 2, 0);
    MixorMsgHandler.store(&Mixor);
    PredList.Take();
  }
  void TearDown() override {
    MixorMsgHandler.store(nullptr);
    PredList.Take();
    parLoadTemporaryKeys.store(fSavedTemp);
    parLoadOneTimeKeys.store(fSavedOneTime);
    SinglePassTypeId1.store(fSaved[0]);
    SinglePassTypeId2.store(fSaved[1]);
    SinglePassTypeId3.store(fSaved[2]);
    CardCachesTest::TearDown();
  }
  static void Interval(std::int32_t Tz, std::int32_t Num, std::int16_t StH, std::int16_t EndH, std::int16_t StM,
                       std::int16_t EndM, std::int16_t Days, std::int16_t Hol1) {
    TKrnTzRec r{Tz, Num, StH, EndH, StM, EndM, Days, Hol1, 0};
    ASSERT_TRUE(krnTzCache.load()->AddTZInterval(r));
  }
  // The schema's own zones: 20 everywhere, 19 always, 18 never. Added: zones 501 (nowhere)
  // and 502 (reader 71 under 21, LA 1); levels 600 everywhere/always, 601 everywhere/never,
  // 602 everywhere/zone 4, 603 zone 502/zone 5, 604 nowhere/always.
  void LevelRows() {
    AlwaysTimeId.store(19);
    NeverTimeId.store(18);
    for (const char* row : {"501, 0, 221, 1", "502, 0, 221, 5", "1004, 0, 220, 4", "1005, 0, 220, 5",
                            "71, 21, 157, 1"})
      ExecSql(std::string("insert into OBJECTS (ID, PARID, NCNTYPE, NCN) values (") + row + ")");
    ExecSql("insert into ACCESSZONES (ID, READERID) values (502, 71)");
    for (const char* row : {"600, 20, 19", "601, 20, 18", "602, 20, 1004", "603, 502, 1005", "604, 501, 19"})
      ExecSql(std::string("insert into ACCESSLEVELS (ID, AZID, TZID) values (") + row + ")");
  }

  TRecordingMixor Mixor;

 private:
  std::array<std::int32_t, 3> fSaved{};
  bool fSavedTemp = false, fSavedOneTime = false;
};

std::string Hex(const std::string& Bytes) {
  std::string out;
  char b[4];
  for (const unsigned char c : Bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(IntervalRecord, BytesOfTheInterval) {
  struct TCase {
    std::int16_t Tz, StH, EndH, StM, EndM, Days, Hol1, Hol2;
    const char* Bytes;
  };
  const TCase cases[] = {
      {152, 0, 23, 0, 59, 64, 1, 1, "98 00 40 00 00 00 00 9F 05 00 00 01"},
      {7, 8, 17, 30, 45, 31, 0, 0, "07 00 1F FE 01 00 00 29 04 00 00 00"},
      {7, 8, 17, 30, 45, 31, 0, 5, "07 00 1F FE 01 00 00 29 04 00 00 00"},
  };
  for (const TCase& c : cases) {
    const auto b = ConvertIntervalToHex(c.Tz, c.StH, c.EndH, c.StM, c.EndM, c.Days, c.Hol1, c.Hol2);
    EXPECT_EQ(Hex(std::string(b.begin(), b.end())), c.Bytes) << c.Tz;
  }
}

TEST(KeyText, UpperCaseHexOfAtLeastEightDigits) {
  EXPECT_EQ(KeyCodeText(0x1234), "00001234");
  EXPECT_EQ(KeyCodeText(0x123456789A), "123456789A");
  EXPECT_EQ(KeyCodeText(0xABCDEF01), "ABCDEF01");
}

TEST(HolidayMinutesFromBase, CountedFromThirdOfJanuary2005) {
  std::int32_t s = -1, e = -1;
  ASSERT_TRUE(HolidayMinutes(EncodeDate(2005, 1, 4) + 0.25, s, e));
  EXPECT_EQ(s, 1800);
  EXPECT_EQ(e, 3240);
  ASSERT_TRUE(HolidayMinutes(EncodeDate(2005, 1, 3) + 0.5, s, e));
  EXPECT_EQ(s, 720);
  EXPECT_EQ(e, 2160);
  EXPECT_FALSE(HolidayMinutes(EncodeDate(2004, 12, 31), s, e));
}

TEST(ReaderTimeZone, ValueGoesToTheReadersWord) {
  struct TCase {
    std::int32_t LA, Zone;
    std::uint16_t Tz0, Tz1;
  };
  const TCase cases[] = {{0, 1, 0xFFFF, 7}, {0, 2, 0, 7}, {1, 12, 7, 12}, {2, 12, 7, 7}};
  for (const TCase& c : cases) {
    std::uint16_t a = 7, b = 7;
    AssignReaderTZ(c.LA, c.Zone, a, b);
    EXPECT_EQ(a, c.Tz0) << c.LA << "/" << c.Zone;
    EXPECT_EQ(b, c.Tz1) << c.LA << "/" << c.Zone;
    std::uint16_t x = 7, y = 7;
    ChangeReadersTZNCN(c.LA, c.Zone, x, y);
    EXPECT_EQ(x, a);
    EXPECT_EQ(y, b);
  }
}

TEST_F(KeyZoneUploads, IntervalRecordReachesTheMixorThreadUnchanged) {
  Interval(1152, 1, 0, 23, 0, 59, 64, 1);
  EXPECT_EQ(AddTZbyNCN(10, 21, 152, dm.get(), false, "t"), 2);
  const std::vector<TSentCmd> sent = Mixor.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Code, 218);
  EXPECT_EQ(sent[0].P1, 152);
  EXPECT_EQ(sent[0].P2, -1);
  EXPECT_EQ(sent[1].Code, 222);
  EXPECT_EQ(sent[1].Server, 10);
  EXPECT_EQ(sent[1].Obj, 21);
  EXPECT_EQ(Hex(sent[1].Text), "98 00 40 00 00 00 00 9F 05 00 00 01");
}

TEST_F(KeyZoneUploads, UnknownTimeZoneSendsNothing) {
  EXPECT_EQ(AddTZbyNCN(10, 21, 77, dm.get(), false, "t"), 0);
  EXPECT_THAT(Mixor.Take(), IsEmpty());
}

TEST_F(KeyZoneUploads, TimeZoneAlreadyPendingAddsNothing) {
  EXPECT_EQ(AddTZbyNCN(10, 21, 9, dm.get(), true, "t"), 3);
  EXPECT_EQ(AddTZbyNCN(10, 21, 9, dm.get(), true, "t"), 0);
  EXPECT_EQ(AddTZbyNCN(10, 31, 9, dm.get(), true, "t"), 3);
  const std::vector<TCmdListRec> pending = PredList.Take();
  ASSERT_EQ(pending.size(), 6u);
  // Packed fields are read by value.
  const auto line = [](const TCmdListRec& r) {
    return std::to_string(r.pcCode) + ">" + std::to_string(r.Id_Server) + "/" + std::to_string(r.id_Dev) + " " +
           std::to_string(r.Param1) + "," + std::to_string(r.Param2) + " " + Hex(r.Param3());
  };
  EXPECT_EQ(line(pending[0]), "218>10/21 9,-1 ");
  EXPECT_EQ(line(pending[1]), "222>10/21 -1,-1 09 00 40 00 00 00 00 9F 05 00 00 01");
  EXPECT_EQ(line(pending[2]), "222>10/21 -1,-1 09 00 01 1C 02 00 00 58 02 00 00 00");
  EXPECT_EQ(line(pending[3]), "218>10/31 9,-1 ");
  EXPECT_THAT(Mixor.Take(), IsEmpty());
}

TEST_F(KeyZoneUploads, AllControllerWalkCountsGatedAndUngated) {
  // 21 and 31 sit under the Mixor device; 41's device is of type 164: counted, not sent.
  EXPECT_EQ(DelKeyFromAllDevices("00001234", "t"), 3);
  EXPECT_THAT(Mixor.Lines(), ElementsAre("211>21 -1,-1", "211>31 -1,-1"));
  EXPECT_EQ(DelTZbyNCNFromAllDevices(9, "t"), 3);
  EXPECT_THAT(Mixor.Lines(), ElementsAre("219>21 9,-1", "219>31 9,-1"));
  MixorMsgHandler.store(nullptr);
  EXPECT_EQ(DeleteHolydayByIdFromAllDevices(5, "t"), 3);
  EXPECT_THAT(Mixor.Take(), IsEmpty());
}

TEST_F(KeyZoneUploads, NewerKeyFormatByControllerKind) {
  AddNode(Node(80).Type(159).Sub(6), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.SetHWVersion("2012.1"); });
  AddNode(Node(81).Type(159).Sub(6), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.SetHWVersion("2012.10"); });
  struct TCase {
    std::int32_t Ctrl, PassType;
    bool Newer;
    std::int32_t Code, Extra;
  };
  const TCase cases[] = {{80, kPermanent, true, 226, 0}, {81, kPermanent, false, 210, 0},
                         {20, kPermanent, false, 210, 0}, {30, kPermanent, true, 226, 0},
                         {30, kOneTime, true, 226, 3},    {999, kOneTime, false, 210, 0}};
  for (const TCase& c : cases) {
    std::int32_t code = 0, extra = -1;
    EXPECT_EQ(GetKeyLoadCommand(c.Ctrl, 210, c.PassType, code, extra), c.Newer) << c.Ctrl;
    EXPECT_EQ(code, c.Code) << c.Ctrl;
    EXPECT_EQ(extra, c.Extra) << c.Ctrl;
    EXPECT_EQ(IsNewKeyLoadController(c.Ctrl), c.Newer) << c.Ctrl;
  }
}

TEST_F(KeyZoneUploads, KeyToAllControllersCarriesDatesOnlyInTheNewerFormat) {
  const TDateTime from = EncodeDate(2025, 1, 1), to = EncodeDate(2026, 1, 1);
  EXPECT_EQ(AddKeyToAllDevices("00001234", 4, 9, kOneTime, "t", from, to), 3);
  const std::vector<TSentCmd> sent = Mixor.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Code, 210);
  EXPECT_EQ(sent[0].From, 0);
  EXPECT_EQ(sent[0].Extra, 0);
  EXPECT_EQ(sent[1].Code, 226);
  EXPECT_EQ(sent[1].P1, 4);
  EXPECT_EQ(sent[1].P2, 9);
  EXPECT_EQ(sent[1].Text, "00001234");
  EXPECT_EQ(sent[1].From, from);
  EXPECT_EQ(sent[1].To, to);
  EXPECT_EQ(sent[1].Extra, 3);
}

TEST_F(KeyZoneUploads, ReadersUnderOneParentShareOneKeyCommand) {
  const std::vector<TLevelReader> rows = {{21, 0, 4}, {21, 1, 9}, {31, 1, 2}, {41, 0, 4}};
  // 21: zone 4 (218 + 1 interval), zone 9 (218 + 2 intervals), key; 31: key; 41: counted.
  EXPECT_EQ(AddKeyToReaderGroups(rows, "00001234", dm.get(), kPermanent, "t", 0, 0), 6 + 1 + 3);
  EXPECT_THAT(Mixor.Lines(), ElementsAre("218>21 4,-1", "222>21 -1,-1", "218>21 9,-1", "222>21 -1,-1",
                                         "222>21 -1,-1", "210>21 4,9", "226>31 0,0"));
}

TEST_F(KeyZoneUploads, LevelRoutingTable) {
  LevelRows();
  struct TCase {
    std::int32_t Level;
    std::int32_t Count;
    std::vector<std::string> Lines;
  };
  const TCase cases[] = {
      {600, 0, {"210>21 0,0", "226>31 0,0"}},
      {601, 0, {}},
      {602, 0, {"218>21 4,-1", "222>21 -1,-1", "218>31 4,-1", "222>31 -1,-1", "210>21 4,4", "226>31 4,4"}},
      {603, 3, {"218>21 5,-1", "222>21 -1,-1", "210>21 0,5"}},
      {604, 0, {}},
      {999, 0, {}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(AddKeyById_Level(c.Level, "00001234", dm.get(), kPermanent, "t", 0, 0), c.Count) << c.Level;
    EXPECT_EQ(Mixor.Lines(), c.Lines) << c.Level;
  }
  EXPECT_EQ(DelKeyById_Level(603, "00001234", dm.get()), 1);
  EXPECT_THAT(Mixor.Lines(), ElementsAre("211>21 0,0"));
  EXPECT_EQ(DelKeyById_Level(600, "00001234", dm.get()), 0);
  EXPECT_THAT(Mixor.Lines(), ElementsAre("211>21 -1,-1", "211>31 -1,-1"));
}

TEST_F(KeyZoneUploads, PassTypeDecidesWhetherAKeyIsUploaded) {
  LevelRows();
  const auto event = [](TKrnKeysUploaderCommand Cmd, std::int32_t PassType) {
    TKrnKeysUploaderEvent e;
    e.Command = Cmd;
    e.XoKey = 0x1234;
    e.id_level = 600;
    e.PassType = PassType;
    e.ValidityStartDT = 1000;
    e.ValidityEndDT = 2000;
    return e;
  };
  struct TCase {
    bool Temp, OneTime;
    std::int32_t PassType;
    std::size_t Sent;
  };
  const TCase cases[] = {{false, false, kPermanent, 2}, {false, false, kTemporary, 0}, {true, false, kTemporary, 2},
                         {false, false, kOneTime, 0},   {false, true, kOneTime, 2},    {true, true, 999, 0}};
  for (const TCase& c : cases) {
    parLoadTemporaryKeys.store(c.Temp);
    parLoadOneTimeKeys.store(c.OneTime);
    std::vector<TKrnKeysUploaderEvent> list = {event(kucAddKeyByLevelId, c.PassType)};
    ChangeKeysIntoDevs(list, dm.get());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Mixor.Take().size(), c.Sent) << c.PassType << " " << c.Temp << c.OneTime;
  }
  parLoadOneTimeKeys.store(true);
  std::vector<TKrnKeysUploaderEvent> list = {event(kucAddKeyByLevelId, kOneTime),
                                             event(kucDelKeyByLevelId, kTemporary)};
  ChangeKeysIntoDevs(list, dm.get());
  const std::vector<TSentCmd> sent = Mixor.Take();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1].Code, 226);
  EXPECT_EQ(sent[1].Extra, 3);
  EXPECT_EQ(sent[1].From, 1000);
  EXPECT_EQ(sent[1].To, 2000);
  EXPECT_EQ(sent[2].Code, 211);
  EXPECT_EQ(sent[3].Code, 211);
}

TEST_F(KeyZoneUploads, HolidayIsRefreshedInTheCacheAndSent) {
  ExecSql("insert into HOLIDAYS (ID, HOLIDAY_DATE, STATUS) values (7, '2005-01-04 06:00:00', 1)");
  ExecSql("insert into HOLIDAYS (ID, HOLIDAY_DATE, STATUS) values (8, '2004-12-31 00:00:00', 0)");
  EXPECT_EQ(AddHolydayByIdToAllDevices(7, dm.get(), "t"), 3);
  const std::vector<TSentCmd> sent = Mixor.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Code, 223);
  EXPECT_EQ(sent[0].P1, 1800);
  EXPECT_EQ(sent[0].P2, 3240);
  EXPECT_EQ(sent[0].Text, "7");
  const auto cached = [] {
    std::vector<std::string> out;
    for (const TKrnHolidayRec& h : krnTzCache.load()->GetAllHoliday(EncodeDate(2000, 1, 1)))
      out.push_back(std::to_string(h.ID_H) + ":" + std::to_string(h.TYPE_H));
    return out;
  };
  EXPECT_THAT(cached(), ElementsAre("7:1"));
  EXPECT_EQ(AddHolydayByIdToAllDevices(8, dm.get(), "t"), 0);
  EXPECT_EQ(AddHolydayByIdToAllDevices(9, dm.get(), "t"), 0);
  EXPECT_THAT(Mixor.Take(), IsEmpty());
  EXPECT_EQ(DeleteHolydayByIdFromAllDevices(7, "t"), 3);
  EXPECT_THAT(Mixor.Lines(), ElementsAre("224>21 7,-1", "224>31 7,-1"));
  EXPECT_THAT(cached(), ElementsAre("8:0"));
}

TEST_F(KeyZoneUploads, AllHolidaysFromTodayGoToOneController) {
  const TDateTime today = std::floor(Now());
  krnTzCache.load()->UpdateHoliday(1, today + 2, 0);
  krnTzCache.load()->UpdateHoliday(2, today - 3, 0);
  EXPECT_EQ(AddAllHolydaysById_Dev(10, 21), 1);
  const std::vector<TSentCmd> sent = Mixor.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Text, "1");
  std::int32_t s = 0, e = 0;
  ASSERT_TRUE(HolidayMinutes(today + 2, s, e));
  EXPECT_EQ(sent[0].P1, s);
}

TEST_F(KeyZoneUploads, NoModuleIsLoggedNotThrown) {
  EXPECT_EQ(AddKeyById_Level(603, "00001234", nullptr, kPermanent, "t", 0, 0), 0);
  EXPECT_EQ(DelKeyById_Level(603, "00001234", nullptr), 0);
  EXPECT_THAT(testing::ErrLogText(), ::testing::HasSubstr("AddKeyById_Level: : ОШИБКА! -> "));
  std::vector<TKrnKeysUploaderEvent> none;
  ChangeKeysIntoDevs(none, nullptr);
  EXPECT_THAT(Mixor.Take(), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn
