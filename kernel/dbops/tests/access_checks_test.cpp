#include "kernel/dbops/access_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbops/tests/dbops_time_fixture.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {
namespace {

using testing::Dec;
using testing::Node;

constexpr std::int32_t kPanel = 100;
constexpr std::int16_t kAccessActive = 1;

// Keys of holders 5, 6 and 7 (the technician) and sanctions in zones 40 and 41.
class AccessChecks : public testing::TimeFixture {
 protected:
  void SetUp() override {
    TimeFixture::SetUp();
    InitKrnPersonsKeysCache(16);
    InitKrnZoneXoKeyCache(16);
    InitKrnACustsXOCache(16);
    AddWith(Node(kPanel).Sub(5).Cust(90).Flags(kAccessActive), [](TKrnConfigTreeNodeRec2&) {});
    AddWith(Node(101).Par(kPanel).Type(162).Sub(1).Cust(91).Flags(kAccessActive), [](auto& n) { n.ZONE_ID = 40; });
    AddWith(Node(102).Par(kPanel).Type(162).Sub(1).Cust(92).Flags(kAccessActive), [](auto& n) { n.ZONE_ID = 41; });
    Add(Node(110).Sub(5).Flags(kAccessActive));  // no children
  }
  void TearDown() override {
    DisposeKrnACustsXOCache();
    DisposeKrnZoneXoKeyCache();
    DisposeKrnPersonsKeysCache();
    TimeFixture::TearDown();
  }

  static void Key(std::int32_t Id, std::int32_t Holder, std::int64_t Pin, std::int16_t Emergency = 0,
                  bool Active = true, TDateTime ValidStop = 0, std::int32_t Owner = 1) {
    TKrnPersonKey k;
    k.Id_Key = Id;
    k.Id_Person = Holder;
    k.PIN = Pin;
    k.IsEmergencyKey = Emergency;
    k.isActive = Active;
    k.ValidStopDT = ValidStop;
    k.OWNER_TYPE = Owner;
    ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(k));
  }
  static void Sanction(std::int32_t Zone, std::int32_t Key1, std::int64_t Pin1, std::int32_t Key2 = 0,
                       std::int64_t Pin2 = 0) {
    TKrnZoneXoKeyRec r{Zone, Key1, Key2, Pin1, Pin2, 0};
    ASSERT_TRUE(krnZoneXoKeyCache.load()->AddZoneXoKey(r));
  }
  static void Holder(std::int32_t Card, std::int32_t Xo, std::int64_t Number) {
    TKrnACustsXORec r{Card, Xo, Number, 0};
    ASSERT_TRUE(krnACustsXoCache.load()->AddACustsXo(r));
  }

  struct TGrant {
    bool Granted;
    std::int32_t Zone, Xo, Rights;
    bool Emergency;
  };
  TGrant Grant(std::int32_t Dev, std::int32_t Zone, std::int64_t Pin) {
    TGrant g{false, Zone, 0, 0, true};
    g.Granted = xIsZoneAccessGranted(dm, Dev, g.Zone, Pin, g.Xo, g.Rights, g.Emergency);
    return g;
  }
};

TEST_F(AccessChecks, ZoneSanctions) {
  Key(1, 5, 0x111);
  Key(2, 6, 0x2200);
  Key(3, 6, 0x3300, 1);
  Key(4, 5, 0x444, 1, true, Dec(13, 0, 0));  // an emergency key that expired yesterday
  Key(8, 5, 0x888, 0, false);                // not active
  Sanction(40, 1, 0x111);
  Sanction(41, 2, 0x2200, 3, 0x3300);
  Sanction(41, 4, 0x444);
  Sanction(40, 8, 0x888);

  TGrant g = Grant(kPanel, 40, 0x111);
  EXPECT_TRUE(g.Granted);
  EXPECT_EQ(g.Xo, 5);
  EXPECT_FALSE(g.Emergency);
  EXPECT_EQ(g.Rights, -1);

  g = Grant(kPanel, 41, 0x2200 ^ 0x3300);
  EXPECT_TRUE(g.Granted) << "a two-key sanction by the codes' exclusive-or";
  EXPECT_EQ(g.Xo, 6);
  EXPECT_TRUE(g.Emergency) << "its second key is an emergency key";

  g = Grant(kPanel, 0, 0x2200 ^ 0x3300);
  EXPECT_TRUE(g.Granted) << "without a zone the children's zones are tried";
  EXPECT_EQ(g.Zone, 41);

  g = Grant(kPanel, 0, 0x999);
  EXPECT_FALSE(g.Granted);
  EXPECT_EQ(g.Zone, 0) << "the given zone is put back";
  EXPECT_EQ(g.Xo, -1);

  EXPECT_FALSE(Grant(110, 40, 0x111).Granted) << "a device without children";

  g = Grant(kPanel, 41, 0x444);
  EXPECT_FALSE(g.Granted) << "an expired key grants nothing";
  EXPECT_FALSE(g.Emergency) << "and is no emergency key";
  EXPECT_FALSE(Grant(kPanel, 40, 0x888).Granted) << "an inactive key grants nothing";
  EXPECT_FALSE(xCheckEmergencyKeyByXO(dm, 5, 41));
  EXPECT_TRUE(xCheckEmergencyKeyByXO(dm, 6, 41));
}

TEST_F(AccessChecks, HoldersOfACode) {
  Key(1, 5, 0x111);
  Key(2, 6, 0x111);
  Key(3, 7, 0x1FFFFFFFFLL, 0, false);
  Key(4, 8, 0x1FFFFFFFFLL);
  Key(5, 9, 0x555, 0, true, 0, 2);
  std::int32_t xo = 0;
  EXPECT_FALSE(xGetFirstXObyPIN(dm, 0x777, xo));
  EXPECT_EQ(xo, -1);
  EXPECT_TRUE(xGetFirstXObyPIN(dm, 0x1FFFFFFFFLL, xo));
  EXPECT_EQ(xo, 8) << "the inactive key with the same code is passed over";

  // The card's holders 5 and 6 both own code 0x111: the last one wins.
  Holder(90, 5, 1);
  Holder(90, 6, 2);
  Holder(90, 9, 3);
  EXPECT_TRUE(xCheckZoneXOKey(dm, 90, 0, 0x111, xo));
  EXPECT_EQ(xo, 6);
  EXPECT_FALSE(xCheckZoneXOKey(dm, 90, 0, 0x555, xo)) << "a key of another owner type";
  EXPECT_EQ(xo, -1);
}

TEST_F(AccessChecks, MessageGrantByKeyHolderNumber) {
  Key(3, 6, 0x333, 1);
  Sanction(40, 3, 0x333);
  Holder(90, 6, 0);
  TKrnMsgHandlerRec m{};
  m.OP_id = kPanel;
  m.cust_id = 90;
  m.zoneId = 40;
  m.PINCode = 0;
  m.Cust_CurrentXoNum = 0;
  std::int32_t rights = 0;
  bool emergency = false;
  EXPECT_TRUE(xIsZoneAccessGranted2(dm, m, rights, emergency, false)) << "holder number 0 on the card";
  EXPECT_EQ(+m.Cust_CurrentXoId, 6);
  EXPECT_TRUE(emergency);
  EXPECT_EQ(rights, -1);

  m.Cust_CurrentXoNum = 4;
  EXPECT_FALSE(xIsZoneAccessGranted2(dm, m, rights, emergency, false));

  m.PINCode = 0x333;
  m.zoneId = 0;
  EXPECT_TRUE(xIsZoneAccessGranted2(dm, m, rights, emergency, false));
  EXPECT_EQ(+m.zoneId, 40) << "the granting zone";
}

// The technician's code: a device without a technician, below a module, is tested against
// the technician of the panel above.
TEST_F(AccessChecks, TechnicianOfThePanelAbove) {
  Key(7, 7, 0x777);
  Key(9, 7, 0x999, 0, false);
  AddWith(Node(200).Sub(5).Cust(80).Flags(kAccessActive), [](auto&) {});
  AddWith(Node(201).Par(200).Sub(710).Cust(81).Flags(kAccessActive), [](auto&) {});
  Card(80, [](TKrnCustRec& c) { c.CustTechnicId = 7; });
  Card(81, [](TKrnCustRec&) {});
  std::int32_t xo = -1;
  std::int32_t card = -1;
  EXPECT_TRUE(xCheckPinCodeByTechnicsKey(dm, 201, 0x777, xo, card));
  EXPECT_EQ(xo, 7);
  EXPECT_EQ(card, 80);
  xo = -1;
  EXPECT_FALSE(xCheckPinCodeByTechnicsKey(dm, 201, 0x999, xo, card)) << "an inactive key";
  EXPECT_FALSE(xCheckPinCodeByTechnicsKey(dm, 201, 0x123, xo, card));
  EXPECT_EQ(xo, -1);
}

}  // namespace
}  // namespace qardoa::krn
