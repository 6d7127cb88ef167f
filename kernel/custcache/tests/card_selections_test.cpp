#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "framework/text/code_page.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/tests/cust_fixture.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/global_params.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using testing::Card;
using testing::CustCacheTest;

constexpr std::int32_t kAlways = 900;
constexpr std::int32_t kNever = 901;
constexpr std::int32_t kWeekdays = 902;  // a schedule without intervals: never in time
constexpr std::int16_t kOpenDevice = 0x09;

// One line of the card line stream.
struct TLine {
  std::int32_t Id = 0;
  std::int32_t Obj = 0;
  std::string Name, Address, Phone;
};

std::int32_t Le32(const std::vector<std::uint8_t>& B, std::size_t& At) {
  std::int32_t v = 0;
  std::memcpy(&v, B.data() + At, 4);
  At += 4;
  return v;
}

std::string Text(const std::vector<std::uint8_t>& B, std::size_t& At) {
  const std::int32_t len = Le32(B, At);
  const std::string text = DecodeBytes(B.data() + At, static_cast<std::size_t>(len), KernelCodePage());
  At += static_cast<std::size_t>(len);
  return text;
}

std::vector<TLine> Lines(const TKrnMemoryStream& Ms) {
  std::vector<TLine> lines;
  for (std::size_t at = 0; at < Ms.Position;) {
    TLine line;
    line.Id = Le32(Ms.Bytes, at);
    line.Obj = Le32(Ms.Bytes, at);
    line.Name = Text(Ms.Bytes, at);
    line.Address = Text(Ms.Bytes, at);
    line.Phone = Text(Ms.Bytes, at);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::int32_t> Ids(const TKrnMemoryStream& Ms) {
  std::vector<std::int32_t> ids;
  for (const TLine& line : Lines(Ms)) ids.push_back(line.Id);
  return ids;
}

class CardSelections : public CustCacheTest {
 protected:
  void SetUp() override {
    CustCacheTest::SetUp();
    fAlways = AlwaysTimeId.load();
    fNever = NeverTimeId.load();
    AlwaysTimeId = kAlways;
    NeverTimeId = kNever;
    objects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(objects.get());
    InitKrnPhonesCache(64);
    InitKrnTzCache(16);
  }
  void TearDown() override {
    DisposeKrnTzCache();
    DisposeKrnPhonesCache();
    kc.store(nullptr);
    AlwaysTimeId = fAlways;
    NeverTimeId = fNever;
  }

  // A card with a loop object (162/Sub) under an open device of its own.
  void AddArmable(TKrnCustRec C, std::int16_t Sub = 1) {
    C.ObjId = C.ID_CUST * 10 + 1;
    Add(C);
    AddNode(C.ID_CUST * 10, 0, 157, 50, kOpenDevice, 0);
    AddNode(C.ID_CUST * 10 + 1, C.ID_CUST * 10, 162, Sub, 1, C.ID_CUST);
  }
  void AddNode(std::int32_t Id, std::int32_t Par, std::int32_t Type, std::int16_t Sub, std::int16_t Flags,
               std::int32_t Cust) {
    TKrnConfigTreeNodeRec2 node{};
    node.id = Id;
    node.parID = Par;
    node.objType = Type;
    node.ObjSubtype = Sub;
    node.isActive = Flags;
    node.cust_id = Cust;
    ASSERT_NE(objects->iAddObject(node, "t"), nullptr);
  }
  void AddPhone(std::int32_t Id, std::int32_t Owner, const std::string& Number) {
    TKrnPhoneRec phone{};
    phone.ID_PHONE = Id;
    phone.ID_OWNER = Owner;
    phone.OWNER_TYPE = 1;
    phone.PHONE_TYPE = 1;
    phone.SetPhone(Number);
    ASSERT_TRUE(krnPhonesCache.load()->AddPhone(phone));
  }

  static TKrnCustRec With(std::int32_t Id, std::int32_t Range, std::int32_t Class) {
    TKrnCustRec c = Card(Id, Id);
    c.RangeId = Range;
    c.CustClassId = Class;
    c.CustAlwaysGuarded = 0x1000;
    return c;
  }

  std::unique_ptr<TkrnObjCh> objects;
  std::int32_t fAlways = 0;
  std::int32_t fNever = 0;
  const TFuncCheckId all = [](std::int32_t) { return true; };
};

TEST_F(CardSelections, RangeAndClassFiltersHoldTheListedIdsOnly) {
  Add(With(1, 5, 7));
  Add(With(2, 6, 5));
  Add(With(3, 5, 5));
  TKrnCustRec plain = With(4, 5, 5);
  plain.CustAlwaysGuarded = 0;
  Add(plain);
  struct TCase {
    std::string Ranges, Classes;
    std::vector<std::int32_t> Ids;
  };
  const TCase cases[] = {{"", "", {1, 2, 3}}, {"<5>", "", {1, 3}}, {"", "<5>", {2, 3}},
                         {"<5><6>", "<7>", {1}}, {"<8>", "", {}}};
  for (const TCase& c : cases) {
    TKrnMemoryStream ms;
    EXPECT_EQ(custs->GetCustsByDOandFilter(c.Ranges, c.Classes, "", &ms, all), static_cast<std::int32_t>(c.Ids.size()));
    EXPECT_EQ(Ids(ms), c.Ids) << c.Ranges << " " << c.Classes;
  }
  TKrnMemoryStream untouched;
  EXPECT_EQ(custs->GetCustsByDOandFilter("", "", "", &untouched, nullptr), 0);
  EXPECT_EQ(custs->GetCustsByRegimeAndFilter(1, "", "", "", &untouched, nullptr), 0);
  EXPECT_TRUE(untouched.Bytes.empty());
  EXPECT_EQ(custs->GetCustsByDOandFilter("", "", "", nullptr, all), 0);
  TKrnMemoryStream some;
  EXPECT_EQ(custs->GetCustsByDOandFilter("", "", "", &some, [](std::int32_t Id) { return Id == 2; }), 1);
}

TEST_F(CardSelections, PausesCountByDateForLongTermArmingAndByFlagForTheRegime) {
  const TDateTime today = static_cast<double>(static_cast<std::int64_t>(Now()));
  TKrnCustRec open = With(1, 5, 5);
  open.isPaused = 1;
  open.PAUSESTARTDATE = today - 1;
  open.CustTZId = kAlways;
  open.CustStatus = 3;
  TKrnCustRec ended = With(2, 5, 5);
  ended.isPaused = 1;
  ended.PAUSESTARTDATE = today - 3;
  ended.PAUSEFINISHDATE = today - 1;
  ended.CustTZId = kAlways;
  ended.CustStatus = 3;
  AddArmable(open);
  AddArmable(ended);
  TKrnMemoryStream letters, three, regime, regimeLetters;
  EXPECT_EQ(custs->GetCustsByDOandFilter("", "", "abc", &letters, all), 2);
  EXPECT_EQ(custs->GetCustsByDOandFilter("", "", "3", &three, all), 1);
  EXPECT_THAT(Ids(three), ElementsAre(2));
  EXPECT_EQ(custs->GetCustsByRegimeAndFilter(1, "", "", "3", &regime, all), 0);
  EXPECT_EQ(custs->GetCustsByRegimeAndFilter(1, "", "", "x", &regimeLetters, all), 2);
}

TEST_F(CardSelections, TheRegimeWritesCardsThatShouldChangeTheirState) {
  struct TCard {
    std::int32_t Id, Tz, Status;
  };
  const TCard cards[] = {{1, kAlways, 3}, {2, kAlways, 2}, {3, kWeekdays, 2}, {4, kWeekdays, 0},
                         {5, kWeekdays, 3}, {6, kWeekdays, 7}, {7, kNever, 2},   {8, kNever, 3}};
  for (const TCard& c : cards) {
    TKrnCustRec card = With(c.Id, 5, 5);
    card.CustTZId = c.Tz;
    card.CustStatus = c.Status;
    AddArmable(card);
  }
  TKrnCustRec notALoop = With(9, 5, 5);
  notALoop.CustTZId = kAlways;
  notALoop.CustStatus = 3;
  AddArmable(notALoop, 4);
  TKrnMemoryStream arm, disarm, other;
  EXPECT_EQ(custs->GetCustsByRegimeAndFilter(1, "", "", "", &arm, all), 1);
  EXPECT_THAT(Ids(arm), ElementsAre(1));
  EXPECT_EQ(custs->GetCustsByRegimeAndFilter(2, "", "", "", &disarm, all), 1);
  EXPECT_THAT(Ids(disarm), ElementsAre(3));
  EXPECT_EQ(custs->GetCustsByRegimeAndFilter(3, "", "", "", &other, all), 0);
}

TEST_F(CardSelections, ACardLineHasItsExactLayout) {
  TKrnCustRec card = With(1, 5, 5);
  card.SetCustName("Дом");
  card.CustTZId = kAlways;
  card.CustStatus = 3;
  AddArmable(card);
  AddPhone(70, 1, "+7 900");
  TKrnMemoryStream ms;
  ms.Bytes.assign(3, 0xEE);
  ms.Position = 3;
  ASSERT_EQ(custs->GetCustsByRegimeAndFilter(1, "", "", "", &ms, all), 1);
  const std::vector<std::uint8_t> expected = {0xEE, 0xEE, 0xEE, 1, 0, 0, 0, 11, 0, 0, 0, 3, 0, 0, 0, 0xC4, 0xEE,
                                              0xEC, 0, 0, 0, 0, 6, 0, 0, 0, '+', '7', ' ', '9', '0', '0'};
  EXPECT_EQ(ms.Bytes, expected);
  EXPECT_EQ(ms.Position, expected.size());
}

TEST_F(CardSelections, CardsOfARangeAsXml) {
  Add(With(1, 5, 5));
  Add(With(2, 5, 5));
  Add(With(3, 6, 5));
  AddPhone(70, 1, "1<2>");
  AddPhone(71, 3, "33");
  std::string res = "head";
  EXPECT_EQ(custs->GetCustsByDiapWithTC(7, res), -1);
  EXPECT_EQ(res, "head");
  EXPECT_EQ(custs->GetCustsByDiapWithTC(5, res), 0);
  EXPECT_EQ(res, "head<Cust><Id_Cust>1</Id_Cust><Cust_Address></Cust_Address><Cust_Phone>1&#060;2&#062;</Cust_Phone></Cust>");
  AddNode(31, 0, 162, 7, 1, 3);
  std::string none;
  EXPECT_EQ(custs->GetCustsByDiapWithTC(6, none), -1);

  std::string list;
  EXPECT_EQ(custs->GetCustsByListCard("<CustID>3</CustID><CustID>2</CustID><CustID>1</CustID>", list, false), 1);
  EXPECT_EQ(list, "<Cust_Address></Cust_Address><Cust_Phone>33</Cust_Phone>"
                  "<Cust_Address></Cust_Address><Cust_Phone>1&#060;2&#062;</Cust_Phone>");
  std::string addr, phone;
  EXPECT_TRUE(custs->GetInfoCustByCustId(3, addr, phone));
  EXPECT_EQ(phone, "33");
  EXPECT_FALSE(custs->GetInfoCustByCustId(9, addr, phone));
  EXPECT_EQ(phone, "");
}

TEST_F(CardSelections, TheBinaryCardListReadsOnlyWholeIdsInsideItsLength) {
  Add(Card(1, 1));
  Add(Card(2, 2));
  AddPhone(70, 1, "11");
  AddPhone(71, 2, "22");
  std::vector<std::uint8_t> data(20, 0);
  data[0] = 2;  // not an id
  data[8] = 1;
  data[12] = 2;
  data[16] = 1;
  struct TCase {
    std::int32_t Len;
    std::size_t Size;
    std::int32_t Written;
  };
  const TCase cases[] = {{11, 20, 0}, {12, 20, 1}, {15, 20, 1}, {16, 20, 2}, {20, 20, 3}, {400, 20, 3}, {20, 14, 1}};
  for (const TCase& c : cases) {
    TKrnMemoryStream ms;
    EXPECT_EQ(custs->GetCustsByListCard(std::span<const std::uint8_t>(data.data(), c.Size), c.Len, &ms), c.Written)
        << c.Len << " " << c.Size;
    EXPECT_GE(ms.Bytes.size(), 12u);
    if (c.Written == 0) {
      EXPECT_EQ(ms.Bytes.size(), 12u);
    } else {
      std::size_t at = 12;
      EXPECT_EQ(Le32(ms.Bytes, at), 1);
      EXPECT_EQ(Text(ms.Bytes, at), "");
      EXPECT_EQ(Text(ms.Bytes, at), "11");
    }
  }
}

TEST_F(CardSelections, DumpsCarryTheirCoordinateUnits) {
  TKrnCustRec a = Card(1, 1);
  a.AnotherCust_Ext.latitude = 55750000;
  Add(a);
  Add(Card(2, 2));
  std::string stream;
  ASSERT_TRUE(custs->GetAllCusts(stream));
  TCustRecord first{};
  std::memcpy(&first, stream.data(), sizeof first);
  EXPECT_DOUBLE_EQ(first.LatLon.Lat, 55750000.0);

  CreateBigBufLock();
  std::uint8_t* buf = nullptr;
  std::int32_t size = 0;
  EXPECT_FALSE(custs->GetAllCusts2Buf(buf, size));
  InitBigBuf(16);
  buf = BigBuf();
  ASSERT_TRUE(custs->GetAllCusts2Buf(buf, size));
  EXPECT_EQ(size, 2 * 386);
  ASSERT_GE(BigBufSize(), size);
  std::memcpy(&first, buf, sizeof first);
  EXPECT_DOUBLE_EQ(first.LatLon.Lat, 55.75);
  TCustRecord second{};
  std::memcpy(&second, buf + 386, sizeof second);
  EXPECT_EQ(second.ID_CUST, 2);

  TKrnMemoryStream ms;
  ASSERT_TRUE(custs->SaveAllCusts2MS(&ms));
  EXPECT_EQ(ms.Bytes.size(), 2u * kKrnCustRecSize);
  EXPECT_EQ(ms.Position, ms.Bytes.size());
  Tabc ids;
  EXPECT_TRUE(custs->GetAllCustIds(ids));
  EXPECT_THAT(ids, ElementsAre(1, 2));
}

TEST_F(CardSelections, ABranchBlockHoldsCardsPerBranchNumbers) {
  for (std::int32_t n = 14; n <= 25; ++n) {
    TKrnCustRec c = Card(100 + n, n);
    c.RangeId = 1;
    Add(c);
  }
  ASSERT_TRUE(objects->Ranges_AddRange(1, 500, 0, 0, 0, 100, 8, "r"));
  Tabc list = {99};
  EXPECT_EQ(custs->GetBranchCustsByCustId(0, list, 0, nullptr), -1);
  EXPECT_TRUE(list.empty());
  std::vector<std::int32_t> examined;
  const std::int32_t count = custs->GetBranchCustsByCustId(121, list, 0, [&](std::int32_t Num, std::int32_t) {
    if (Num != -1) examined.push_back(Num);
    return true;
  });
  EXPECT_THAT(examined, ElementsAre(16, 17, 18, 19, 20, 22, 23));
  EXPECT_EQ(count, 8);
  EXPECT_THAT(list, UnorderedElementsAre(121, 116, 117, 118, 119, 120, 122, 123));
}

TEST_F(CardSelections, TheMemoryReportOfAnEmptyCache) {
  std::int64_t total = 5;
  const std::string report = custs->GetMemInfo(total);
  EXPECT_THAT(report, ::testing::StartsWith("Карточки: 0 из 327680, страницы: 1 из 20, всего памяти "));
  EXPECT_THAT(report, ::testing::HasSubstr("\r\nГруппы карточек: 0 из 327680, члены групп: 0 из 327680"));
  EXPECT_THAT(report, ::testing::HasSubstr("\r\nДоговора: 0 из 327680, всего памяти "));
  EXPECT_EQ(testing::Occurrences(report, "\r\n"), 4u);
  EXPECT_GT(total, 5 + 7864320);
}

TEST_F(CardSelections, CallbacksSeeCardsAndMissingIds) {
  Add(Card(1, 1));
  Add(Card(2, 2));
  std::vector<std::int32_t> seen;
  custs->ProcessCusts("t", [&](PKrnCustRec C) { seen.push_back(C == nullptr ? 0 : C->ID_CUST); }, 0);
  custs->ProcessCusts("t", [&](PKrnCustRec C) { seen.push_back(C == nullptr ? 0 : C->ID_CUST); }, Tabc{2, 7, 1});
  EXPECT_THAT(seen, ElementsAre(1, 2, 2, 0, 1));
  T2IA pairs = {{10, 1}, {20, 9}, {30, 2}};
  EXPECT_EQ(custs->GetCustsObjByModeTest(pairs, "", "", ""), "10, 30");
  TKrnCustRec zoned = Card(3, 3);
  zoned.Time_Zone_Id = 4;
  Add(zoned);
  const T2IA byZone = custs->Get_AllCust_ByIdsTZ({7, 4});
  ASSERT_EQ(byZone.size(), 1u);
  EXPECT_EQ(byZone[0].I0, 3);
  EXPECT_EQ(byZone[0].I1, 1);
}

}  // namespace
}  // namespace qardoa::krn
