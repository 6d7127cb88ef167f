#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kernel/custcache/zone_key_cache.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/integrations/brenq_link.h"
#include "kernel/links/web_gate.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/obj_conf_updates.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

using TCalls = std::vector<std::string>;

// The side tables the delete walk and the release call, each writing its calls into one
// shared list.
class CallLog {
 public:
  void Add(std::string Call) { fCalls->push_back(std::move(Call)); }
  std::shared_ptr<TCalls> fCalls = std::make_shared<TCalls>();
};

class LoggedStrings : public TObjStrings {
 public:
  explicit LoggedStrings(CallLog Log) : fLog(std::move(Log)) {}
  bool Strings_DeleteStringInfo(std::int32_t ID, std::int32_t TYPE_) override {
    fLog.Add("Strings " + std::to_string(ID) + " " + std::to_string(TYPE_));
    return true;
  }
  CallLog fLog;
};

class LoggedPhones : public TDevPhoneIndex {
 public:
  explicit LoggedPhones(CallLog Log) : fLog(std::move(Log)) {}
  bool krnDevPhone_DelRecsByDevId(std::int32_t aDevId) override {
    fLog.Add("Phones " + std::to_string(aDevId));
    return true;
  }
  bool krnDevPhone_Clear() override {
    fLog.Add("PhonesClear");
    return true;
  }
  CallLog fLog;
};

class LoggedProps : public TObjPropsExt {
 public:
  explicit LoggedProps(CallLog Log) : fLog(std::move(Log)) {}
  void _propex_Delete(std::int32_t ObjId) override { fLog.Add("PropEx " + std::to_string(ObjId)); }
  void proplink_Delete(std::int32_t ObjId, const std::string& ALabel, const std::string& AThrname,
                       const std::string& ASender) override {
    fLog.Add("PropLink " + std::to_string(ObjId) + " " + ALabel + " " + AThrname + " " + ASender);
  }
  CallLog fLog;
};

class LoggedTrelx : public TTrelxConTable {
 public:
  LoggedTrelx(CallLog Log, bool InitOk) : fLog(std::move(Log)), fInitOk(InitOk) {}
  bool InitTrelxConTable(std::int32_t TableCapacity) override {
    fLog.Add("TrelxInit " + std::to_string(TableCapacity));
    return fInitOk;
  }
  void DoneTrelxConTable() override { fLog.Add("TrelxDone"); }
  bool iDelFromTrelxConTable(std::int32_t ObjId, std::string_view) override {
    fLog.Add("Trelx " + std::to_string(ObjId));
    return true;
  }
  CallLog fLog;
  bool fInitOk;
};

class LoggedSections : public TVekraSections {
 public:
  explicit LoggedSections(std::int32_t Sectioned) : fSectioned(Sectioned) {}
  bool Contains(std::int32_t AId) override { return AId == fSectioned; }
  std::int32_t fSectioned;
};

TObjCacheParts LoggedParts(const CallLog& Log, std::int32_t Sectioned = 0, bool TrelxInitOk = true) {
  TObjCacheParts parts;
  parts.Strings = std::make_unique<LoggedStrings>(Log);
  parts.DevPhones = std::make_unique<LoggedPhones>(Log);
  parts.PropsExt = std::make_unique<LoggedProps>(Log);
  parts.TrelxConTable = std::make_unique<LoggedTrelx>(Log, TrelxInitOk);
  parts.VekraSections = std::make_unique<LoggedSections>(Sectioned);
  return parts;
}

class Lifecycle : public CacheTest {
 protected:
  void SetUp() override {
    MakeCache(LoggedParts(log));
    log.fCalls->clear();
    TakeObjConfUpdateReqs();
    TakeBrenqDelCustsCalls();
    TakeWebGateCalls();
  }
  void TearDown() override {
    RefuseObjConfUpdateReqs(false);
    SetWebGateAnswer(false);
    DisposeKrnZoneXoKeyCache();
  }

  std::size_t Count(const std::string& Text, const std::string& Part) {
    std::size_t n = 0;
    for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
    return n;
  }

  CallLog log;
};

TEST_F(Lifecycle, NodeThatIsItsOwnParentIsRefused) {
  const std::uint32_t version = cache->Version();
  EXPECT_FALSE(cache->AddObject(*testing::MakeRec(Node(5).Par(5).Label("Пульт")), "t"));
  EXPECT_EQ(cache->Version(), version);
  EXPECT_EQ(cache->Get_ObjectById(5, "t"), nullptr);
  EXPECT_NE(testing::ErrorLog().find("Круговая ссылка!!!(Id=5,ParId=5,Label=\"Пульт\")"), std::string::npos);
  EXPECT_FALSE(cache->AddObject(*testing::MakeRec(Node(0)), "t"));
  EXPECT_EQ(cache->Version(), version);
}

TEST_F(Lifecycle, TheSameIdTwiceReplacesInPlace) {
  const std::uint32_t version = cache->Version();
  EXPECT_TRUE(cache->UpdateInProgress() || version == 0);
  ASSERT_TRUE(cache->AddObject(*testing::MakeRec(Node(7).La(1)), "t"));
  const PKrnConfigTreeNodeRec2 first = cache->Get_ObjectById(7, "t");
  ASSERT_TRUE(cache->AddObject(*testing::MakeRec(Node(7).La(2)), "t"));
  EXPECT_EQ(cache->Get_ObjectById(7, "t"), first);
  EXPECT_EQ(first->LA, 2);
  EXPECT_EQ(cache->Store().Count(), 1);
  EXPECT_EQ(cache->Version(), version + 2);
  EXPECT_FALSE(cache->UpdateInProgress());
}

TEST_F(Lifecycle, NetworkDeviceCredentialsGoToTheWebGate) {
  SetWebGateAnswer(true);
  auto rec = testing::MakeRec(Node(8).Sub(433));
  rec->ObjInfo.SetTrelxPhone("login");
  rec->ObjInfo.SetTrelxPhone2("secret");
  ASSERT_TRUE(cache->AddObject(*rec, "t"));
  EXPECT_EQ(TakeWebGateCalls(), (TCalls{"Put 8 login secret", "CloseBy 8 1 Изменилась данные для авторизации"}));
  SetWebGateAnswer(false);
  ASSERT_TRUE(cache->AddObject(*rec, "t"));
  EXPECT_EQ(TakeWebGateCalls(), (TCalls{"Put 8 login secret"}));
  ASSERT_TRUE(cache->AddObject(*testing::MakeRec(Node(9)), "t"));
  EXPECT_TRUE(TakeWebGateCalls().empty());
}

TEST_F(Lifecycle, ABranchIsRemovedLeavesFirst) {
  AddAll({Node(1).Cust(10), Node(2).Par(1).Cust(20), Node(3).Par(1), Node(4).Par(2).Type(162).Cust(40)});
  Add(Node(50));
  const std::uint32_t version = cache->Version();
  const std::size_t linesBefore = Count(testing::InfoLog(), "-----> Удалили устройство : (");
  EXPECT_TRUE(cache->DelObject(1, "thr", "req"));
  EXPECT_EQ(TakeObjConfUpdateReqs(),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, -5}, {2, -5}, {3, -5}, {1, -5}}));
  EXPECT_EQ(cache->Version(), version + 4);
  EXPECT_EQ(cache->Store().Count(), 1);
  const std::string info = testing::InfoLog();
  EXPECT_EQ(Count(info, "-----> Удалили устройство : (") - linesBefore, 4U);
  EXPECT_NE(info.find("-----> Удалили устройство : (4--2)"), std::string::npos);
  const auto brenq = TakeBrenqDelCustsCalls();
  ASSERT_EQ(brenq.size(), 1U);
  EXPECT_EQ(brenq[0].Caller, "thr");
  EXPECT_EQ(brenq[0].CustIds, (Tabc{40, 20, 0, 10}));
  EXPECT_EQ(brenq[0].Param, -1);
  // The loop keeps its extended properties; the devices lose phones and properties.
  EXPECT_EQ(*log.fCalls, (TCalls{"PropLink 4  thr req> kc.DelObject",
                                 "Trelx 4", "Phones 2", "PropEx 2", "PropLink 2  thr req> kc.DelObject", "Trelx 2",
                                 "Phones 3", "PropEx 3", "PropLink 3  thr req> kc.DelObject", "Trelx 3", "Phones 1",
                                 "PropEx 1", "PropLink 1  thr req> kc.DelObject", "Trelx 1"}));

  EXPECT_FALSE(cache->DelObject(77, "thr", "req"));
  EXPECT_TRUE(TakeObjConfUpdateReqs().empty());
  EXPECT_TRUE(TakeBrenqDelCustsCalls().empty());
}

TEST_F(Lifecycle, WhatEachNodeTakesAlong) {
  SetWebGateAnswer(true);
  InitKrnZoneXoKeyCache(16);
  TkrnZoneXoKeyCache& zoneKeys = *krnZoneXoKeyCache.load();
  ASSERT_TRUE(zoneKeys.AddZoneXoKey(TKrnZoneXoKeyRec{12, 5, 0, 0, 0, 0}));
  ASSERT_TRUE(zoneKeys.AddZoneXoKey(TKrnZoneXoKeyRec{12, 6, 7, 0, 0, 0}));
  ASSERT_TRUE(zoneKeys.AddZoneXoKey(TKrnZoneXoKeyRec{13, 5, 0, 0, 0, 0}));
  const auto phone = [&](std::int32_t Id, std::int32_t Type, const char* Phone) {
    AddWith(Node(Id).Type(Type), [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.SetGPSPhone(Phone); });
  };
  phone(1, 182, "+7");
  phone(2, 182, "+79001234567");
  phone(3, 182, "");
  AddWith(Node(4).Type(178), [](TKrnConfigTreeNodeRec2& r) { r.ZONE_ID = 12; });
  Add(Node(5).Type(280));
  log.fCalls->clear();
  for (const std::int32_t id : {1, 2, 3, 4, 5}) EXPECT_TRUE(cache->DelObject(id, "t", ""));
  EXPECT_EQ(*log.fCalls,
            (TCalls{"PropEx 1", "PropLink 1  t > kc.DelObject", "Trelx 1", "Phones 2", "PropEx 2",
                    "PropLink 2  t > kc.DelObject", "Trelx 2", "PropEx 3", "PropLink 3  t > kc.DelObject", "Trelx 3",
                    "Strings 4 1", "PropEx 4", "PropLink 4  t > kc.DelObject", "Trelx 4",
                    "Strings 5 4", "PropEx 5", "PropLink 5  t > kc.DelObject", "Trelx 5"}));
  // The sanctions of the zone node's access zone go with it, those of other zones stay.
  EXPECT_EQ(zoneKeys.Get_ZoneXOKeysCount(12), 0);
  EXPECT_EQ(zoneKeys.Get_ZoneXOKeysCount(13), 1);
  const TCalls gate = TakeWebGateCalls();
  ASSERT_EQ(gate.size(), 10U);
  EXPECT_EQ(gate[0], "RemoveDevice 1");
  EXPECT_EQ(gate[1], "CloseBy 1 2 Устройство удалено");
}

TEST_F(Lifecycle, RefusedUpdateIsLoggedAndTheNodeGoesAllTheSame) {
  Add(Node(6));
  RefuseObjConfUpdateReqs(true);
  EXPECT_TRUE(cache->DelObject(6, "t", ""));
  EXPECT_EQ(cache->Get_ObjectById(6, "t"), nullptr);
  EXPECT_NE(testing::ErrorLog().find("TkrnObjCh.DelObject(6)"), std::string::npos);
  EXPECT_NE(testing::ErrorLog().find("Переполнение буфера потока рассылки обновлений конфигурации!"),
            std::string::npos);
}

TEST_F(Lifecycle, DeletionNotices) {
  MakeCache(LoggedParts(log, 1));
  AddAll({Node(1), Node(2).Par(1).Type(162), Node(3).Par(1).Type(162), Node(4).Par(1).Type(162)});
  TakeObjConfUpdateReqs();
  cache->DelObjectWithWrapper(2, "t", "delObjectFromKC", 1);
  EXPECT_EQ(TakeObjConfUpdateReqs(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, -5}, {2, -6}, {1, -1}}));
  EXPECT_EQ(log.fCalls->at(log.fCalls->size() - 2), "PropLink 2  t delObjectFromKC> kc.DelObjectWithWrapper> kc.DelObject");
  cache->DelObjectWithWrapper(3, "t", "", 2);
  EXPECT_EQ(TakeObjConfUpdateReqs(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, -5}, {3, -7}}));
  cache->DelObjectWithWrapper(4, "t", "", 0);
  EXPECT_EQ(TakeObjConfUpdateReqs(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, -5}}));
}

TEST_F(Lifecycle, ACycleOfParentsEndsTheDeleteWalk) {
  AddAll({Node(1).Par(2), Node(2).Par(1), Node(3).Par(2)});
  EXPECT_TRUE(cache->DelObject(1, "t", ""));
  EXPECT_EQ(cache->Store().Count(), 0);
  EXPECT_EQ(TakeObjConfUpdateReqs().size(), 3U);
}

TEST_F(Lifecycle, WritersAreRefusedInsideAVisit) {
  AddAll({Node(1), Node(2).Par(1)});
  bool deleted = true;
  cache->ProcessDevices("t", [&](PKrnConfigTreeNodeRec2) { deleted = cache->DelObject(2, "t", ""); }, 1);
  EXPECT_FALSE(deleted);
  EXPECT_NE(cache->Get_ObjectById(2, "t"), nullptr);
}

TEST_F(Lifecycle, ClearAllKeepsTheMemory) {
  AddAll({Node(1), Node(2), Node(3)});
  ASSERT_TRUE(cache->DelObject(2, "t", ""));
  cache->ClearAll();
  EXPECT_EQ(cache->Version(), 0U);
  EXPECT_EQ(cache->Store().Count(), 0);
  EXPECT_EQ(cache->Get_ObjectById(1, "t"), nullptr);
  EXPECT_EQ(cache->Get_ObjectMaxId(), -1);
  const PKrnConfigTreeNodeRec2 node = Add(Node(9));
  std::int32_t page = -1;
  std::int32_t slot = -1;
  ASSERT_TRUE(cache->Store().SlotOf(node, page, slot));
  EXPECT_EQ(page, 0);
  EXPECT_EQ(slot, 0);
}

TEST_F(Lifecycle, Visits) {
  AddAll({Node(3), Node(7), Node(10), Node(11).Par(10), Node(12).Par(10), Node(13).Par(10)});
  std::vector<std::int32_t> seen;
  cache->ProcessDevices("t", [&](PKrnConfigTreeNodeRec2 n) { seen.push_back(n->id); }, std::vector{3, 0, 7, 99});
  EXPECT_EQ(seen, (std::vector<std::int32_t>{3, 7}));
  seen.clear();
  cache->ProcessDevices("t", [&](PKrnConfigTreeNodeRec2 n) { seen.push_back(n->id); }, 0);
  EXPECT_TRUE(seen.empty());
  cache->ProcessDevices_Children("t", [&](PKrnConfigTreeNodeRec2 n) {
    seen.push_back(n->id);
    return n->id != 12;
  }, 10);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{11, 12}));
  EXPECT_EQ(cache->Get_ObjectMaxId(), 13);
}

TEST_F(Lifecycle, BlockOfAllNodes) {
  std::vector<std::uint8_t> block = {1};
  EXPECT_FALSE(cache->SaveAllObj2MS(block));
  EXPECT_EQ(block.size(), 1U);
  std::uint8_t* buf = nullptr;
  std::int32_t size = -3;
  EXPECT_FALSE(cache->SaveAllObj2Buf(buf, size));
  EXPECT_EQ(size, -3);

  for (const std::int32_t id : {9, 2, 5}) {
    AddWith(Node(id).La(id * 10).Cust(id + 100).Label("Узел"), [](TKrnConfigTreeNodeRec2& r) {
      r.XmlInfo = &r;
      r.ObjInfo.SetTrelxPhone("+79001112233");
    });
  }
  ASSERT_TRUE(cache->SaveAllObj2MS(block));
  ASSERT_EQ(block.size(), 7338U);
  const auto s32 = [&](std::size_t At) {
    std::int32_t v = 0;
    std::memcpy(&v, block.data() + At, 4);
    return v;
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t rec = i * 2446;
    const std::int32_t id = std::vector{2, 5, 9}[i];
    EXPECT_EQ(s32(rec), id);
    EXPECT_EQ(s32(rec + 8), 157);
    EXPECT_EQ(s32(rec + 14), id * 10);
    EXPECT_EQ(block[rec + 20], 4);  // the label's length byte: "Узел" in the single-byte code page
    EXPECT_EQ(s32(rec + 131), id + 100);
    EXPECT_EQ(block[rec + 147 + 184], 12);  // the Trelx phone's length byte
    for (std::size_t b = 0; b < 8; ++b) EXPECT_EQ(block[rec + 2438 + b], 0) << "XmlInfo";
  }
  ASSERT_TRUE(cache->SaveAllObj2Buf(buf, size));
  EXPECT_EQ(size, 7338);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(std::memcmp(buf, block.data(), block.size()), 0);
}

TEST_F(Lifecycle, CreationAndRelease) {
  log.fCalls->clear();
  { TkrnObjCh made(100, LoggedParts(log)); }
  EXPECT_EQ(*log.fCalls, (TCalls{"TrelxInit 8192", "TrelxDone", "PhonesClear"}));
  log.fCalls->clear();
  EXPECT_THROW(TkrnObjCh(100, LoggedParts(log, 0, false)), std::runtime_error);
  EXPECT_EQ(*log.fCalls, (TCalls{"TrelxInit 8192"}));

  InitKrnCache(100);
  ASSERT_NE(kc.load(), nullptr);
  EXPECT_TRUE(kc.load()->UpdateInProgress());
  DoneKrnCache();
  EXPECT_EQ(kc.load(), nullptr);
}

}  // namespace
}  // namespace qardoa::krn
