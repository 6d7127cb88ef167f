// Key holders, keys, zone sanctions and card bindings: the caches, key-upload lists and
// the key auto-load searches each change starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/globals/equipment_busy.h"
#include "kernel/transport/tests/change_kinds_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ChangeKindsTest;

std::string Search(std::int32_t KeyId, std::int32_t IdReader, std::int32_t IdAccLevel) {
  return "KeyId=" + std::to_string(KeyId) + ",KeyId2=-1,IdReader=" + std::to_string(IdReader) +
         ",AIdAccZone=0,IdAccLevel=" + std::to_string(IdAccLevel) + ")";
}

// An upload event as "add|del code level panel pass" (packed fields copied out).
std::string Text(const TKrnKeysUploaderEvent& E) {
  const std::int64_t key = E.XoKey;
  const std::int32_t level = E.id_level, dev = E.Id_Dev, pass = E.PassType;
  return std::string(E.Command == kucAddKeyByLevelId ? "add " : "del ") + std::to_string(key) + " " +
         std::to_string(level) + " " + std::to_string(dev) + " " + std::to_string(pass);
}

class KeyChangesTest : public ChangeKindsTest {
 protected:
  void SetUp() override {
    ChangeKindsTest::SetUp();
    KrnLogXoAndKeys.store(true);
  }
  void TearDown() override {
    KrnLogXoAndKeys.store(false);
    ChangeKindsTest::TearDown();
  }
  static TKrnPersonKey KeyRec(std::int32_t Id, std::int64_t Pin, std::int32_t Level, bool Active, std::int32_t Pass) {
    TKrnPersonKey k{};
    k.Id_Key = Id;
    k.Id_Person = 3;
    k.PIN = Pin;
    k.id_level = Level;
    k.isActive = Active;
    k.Pass_type = Pass;
    k.Curr_Reader_id = -1;
    return k;
  }
  static std::vector<TKrnKeysUploaderEvent> Uploaded() {
    std::vector<TKrnKeysUploaderEvent> events;
    for (TKeyZoneUploadCall& c : TakeKeyZoneUploadCalls())
      if (c.Routine == "ChangeKeysIntoDevs") events.insert(events.end(), c.Keys.begin(), c.Keys.end());
    return events;
  }
};

// The key row from the database decides the upload; both searches run either way.
TEST_F(KeyChangesTest, AddedKeyIsUploadedOnlyWhenActiveWithAPassType) {
  struct TCase {
    const char* Name;
    bool Active;
    std::int32_t Pass;
    std::size_t Events;
  };
  const TCase cases[] = {{"inactive", false, 2, 0}, {"no pass type", true, 0, 0}, {"active", true, 2, 1}};
  std::int32_t id = 40;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ++id;
    Exec("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY, ID_LEVEL, ISACTIVE, PASS_TYPE) values (" + std::to_string(id) +
         ", 3, 555, 4, " + std::to_string(c.Active ? 1 : 0) + ", " + std::to_string(c.Pass) + ")");
    Change(5, 4, "<ID_KEY>" + std::to_string(id) + "</ID_KEY><XO_KEY>555</XO_KEY><ID_XO>3</ID_XO>"
                 "<UPD_FROM_DB>1</UPD_FROM_DB>");
    const std::vector<TKrnKeysUploaderEvent> events = Uploaded();
    ASSERT_EQ(events.size(), c.Events);
    if (c.Events == 1) {
      EXPECT_EQ(Text(events[0]), "add 555 4 -1 2");
    }
    const std::string log = AutoloadLog();
    EXPECT_THAT(log, HasSubstr(Search(id, -1, 4)));
    EXPECT_THAT(log, HasSubstr(Search(id, 0, 0)));
    TKrnPersonKey cached{};
    EXPECT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(id, cached));
  }
}

// A key moved to another level: the old code leaves before the new one comes, and both
// levels are searched.
TEST_F(KeyChangesTest, LevelMoveDeletesTheOldCodeBeforeAddingTheNew) {
  ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(KeyRec(41, 100, 4, true, 2)));
  Change(5, 9, "<KEY><ID_KEY>41</ID_KEY><ID_XO>3</ID_XO><XO_KEY>200</XO_KEY><ACCLEV>5</ACCLEV>"
               "<IS_ACTIVE>1</IS_ACTIVE><PASS_TYPE>2</PASS_TYPE></KEY>");
  const std::vector<TKrnKeysUploaderEvent> events = Uploaded();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Text(events[0]), "del 100 4 -1 -1");
  EXPECT_EQ(Text(events[1]), "add 200 5 -1 2");
  const std::string log = AutoloadLog();
  EXPECT_THAT(log, HasSubstr(Search(41, -1, 4)));
  EXPECT_THAT(log, HasSubstr(Search(41, -1, 5)));
  TKrnPersonKey now{};
  ASSERT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(41, now));
  EXPECT_EQ(now.id_level, 5);
  EXPECT_EQ(now.PIN, 200);
  EXPECT_THAT(XoKeyLog(), HasSubstr("Обработка qrdObjKey qrdActMassUpd, сообщение \"<KEY>"));
}

TEST_F(KeyChangesTest, SanctionDeleteOfZoneAndKeyRemovesOnlyThatPair) {
  for (const auto& [zone, key] : {std::pair{5, 7}, std::pair{5, 8}, std::pair{6, 7}}) {
    TKrnZoneXoKeyRec r{};
    r.Id_Zone = zone;
    r.Id_Key = key;
    r.Id_Key2 = -1;
    ASSERT_TRUE(krnZoneXoKeyCache.load()->AddZoneXoKey(r));
  }
  Change(6, 6, "<ID_ZONE>5</ID_ZONE><ID_KEY>7</ID_KEY><ID_KEY2>-1</ID_KEY2>");
  TkrnZoneXoKeyCache& sanctions = *krnZoneXoKeyCache.load();
  EXPECT_FALSE(sanctions.Get_ZoneXoKey(5, 7, -1));
  EXPECT_TRUE(sanctions.Get_ZoneXoKey(5, 8, -1));
  EXPECT_TRUE(sanctions.Get_ZoneXoKey(6, 7, -1));
}

// Each element of a list takes its own key's code from the cache.
TEST_F(KeyChangesTest, SanctionListTakesEachKeysOwnCode) {
  ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(KeyRec(7, 1007, 4, true, 2)));
  Change(6, 5, "<ZONE_KEY><ID_ZONE>5</ID_ZONE><ID_KEY>7</ID_KEY><ID_KEY2>0</ID_KEY2></ZONE_KEY>"
               "<ZONE_KEY><ID_ZONE>6</ID_ZONE><ID_KEY>9</ID_KEY><ID_KEY2>0</ID_KEY2></ZONE_KEY>");
  TkrnZoneXoKeyCache& sanctions = *krnZoneXoKeyCache.load();
  std::int32_t key = 0;
  std::int32_t key2 = 0;
  EXPECT_EQ(sanctions.Get_ResByIdZoneAndXOR_PIN(5, 1007, key, key2), 1);
  EXPECT_EQ(key, 7);
  EXPECT_TRUE(sanctions.Get_ZoneXoKey(6, 9, 0));
  EXPECT_EQ(sanctions.Get_ResByIdZoneAndXOR_PIN(6, 1007, key, key2), -1);
}

TEST_F(KeyChangesTest, SanctionsWithoutTheirCachesAreRefusedWithALog) {
  DisposeKrnZoneXoKeyCache();
  Change(6, 4, "<ID_ZONE>5</ID_ZONE><ID_KEY>7</ID_KEY>");
  EXPECT_THAT(ErrLog(), HasSubstr("кэши = nil"));
  InitKrnZoneXoKeyCache(16);
}

TEST_F(KeyChangesTest, UpdateOfAnUncachedHolderOnlyLogs) {
  Change(4, 8, "<ID_XO>77</ID_XO><NAME>Иван</NAME>");
  EXPECT_EQ(kpersons.load()->Get_PersonByIdSafe(77), nullptr);
  EXPECT_THAT(XoKeyLog(), HasSubstr("Не нашли ХО(DoUpdateQardoObject) не обновляем, id=77"));
  EXPECT_THAT(XoKeyLog(), HasSubstr("Обработка qrdObjXo qrdActUpd, сообщение \"<ID_XO>77</ID_XO>"));
  // A mass update creates the holder it does not find.
  std::vector<std::pair<std::uint16_t, std::string>> sent;
  TFeedEnvironment env;
  env.Sender.SendMSDataToClients2 = [&sent](std::span<const std::uint8_t> Data, std::uint16_t Code,
                                            const std::string& EndXML) {
    TKrnPersonInfo rec{};
    if (Data.size() == sizeof rec) std::memcpy(&rec, Data.data(), sizeof rec);
    sent.emplace_back(Code, std::to_string(rec.Id_Person) + "|" + rec.Name1() + "|" + EndXML);
  };
  SetFeedEnvironment(std::move(env));
  Change(4, 9, "<XO><ID_XO>77</ID_XO><NAME>Иван</NAME><SENDUPD>1</SENDUPD></XO>");
  ResetFeedEnvironment();
  const TKrnPersonInfo* p = kpersons.load()->Get_PersonByIdSafe(77);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name1(), "Иван");
  EXPECT_THAT(sent, ElementsAre(std::pair<std::uint16_t, std::string>{1300, "77|Иван|<PERSONESEND/>"}));
}

TEST_F(KeyChangesTest, BindingUpdateWithoutANumberOnlyRenumbers) {
  TkrnACustsXoCache& bindings = *krnACustsXoCache.load();
  Change(7, 8, "<ID_CUST>12</ID_CUST><ID_XO>3</ID_XO><XO_NUM>-1</XO_NUM><WHO_IS_XO>1</WHO_IS_XO>");
  EXPECT_LT(bindings.Get_ByIdCustAndIdXo(12, 3), 0);
  Change(7, 4, "<ID_CUST>12</ID_CUST><ID_XO>3</ID_XO><XO_NUM>4</XO_NUM><WHO_IS_XO>1</WHO_IS_XO>");
  ASSERT_GE(bindings.Get_ByIdCustAndIdXo(12, 3), 0);
  Change(7, 8, "<ID_CUST>12</ID_CUST><ID_XO>3</ID_XO><XO_NUM>9</XO_NUM><WHO_IS_XO>1</WHO_IS_XO>");
  EXPECT_EQ(bindings.Get_XoNumByCustIdXoId(12, 3), 9);
  Change(7, 6, "<ID_CUST>12</ID_CUST><ID_XO>-1</ID_XO>");
  EXPECT_LT(bindings.Get_ByIdCustAndIdXo(12, 3), 0);
}

}  // namespace
}  // namespace qardoa::krn
