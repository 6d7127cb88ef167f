#include "kernel/objcache/node_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::CacheTest;
using testing::MakeRec;
using testing::Node;
using testing::NodeSpec;

// Records the Trelx rows the store asks to remove.
class RecordingTrelxTable : public TTrelxConTable {
 public:
  explicit RecordingTrelxTable(std::vector<std::int32_t>& Removed) : fRemoved(Removed) {}
  bool iDelFromTrelxConTable(std::int32_t ObjId, std::string_view) override {
    fRemoved.push_back(ObjId);
    return true;
  }

 private:
  std::vector<std::int32_t>& fRemoved;
};

class NodeStore : public CacheTest {
 protected:
  std::pair<std::int32_t, std::int32_t> Slot(const TKrnObjNode* Node) {
    std::int32_t page = -1;
    std::int32_t slot = -1;
    EXPECT_TRUE(cache->Store().SlotOf(Node, page, slot));
    return {page, slot};
  }

  void AddMany(std::int32_t Count) {
    for (std::int32_t id = 1; id <= Count; ++id) {
      ASSERT_NE(Add(Node(id).Par(0).La(id)), nullptr) << id;
    }
  }
};

TEST_F(NodeStore, FirstNodeInPageZeroSlotZeroAndNode16385OpensPageOne) {
  const PKrnConfigTreeNodeRec2 first = Add(Node(9));
  EXPECT_EQ(Slot(first), std::make_pair(0, 0));
  AddMany(kObjPageSlots);  // ids 1..16384, id 9 replaced in place
  EXPECT_EQ(cache->Store().Count(), kObjPageSlots);
  EXPECT_EQ(cache->Store().PageNo(), 0);
  const PKrnConfigTreeNodeRec2 next = Add(Node(kObjPageSlots + 1));
  EXPECT_EQ(Slot(next), std::make_pair(1, 0));
  EXPECT_EQ(cache->Store().PageNo(), 1);
  EXPECT_EQ(cache->Get_ObjectById(9, "t"), first);
}

TEST_F(NodeStore, FullStoreRefusesTheNextNodeAndStaysUnchanged) {
  MakeCache(testing::WithPages(1));
  AddMany(kObjPageSlots);
  const std::int32_t used = cache->Store().PageUsed();
  EXPECT_EQ(Add(Node(kObjPageSlots + 1).Par(3)), nullptr);
  EXPECT_EQ(cache->Store().Count(), kObjPageSlots);
  EXPECT_EQ(cache->Store().PageNo(), 0);
  EXPECT_EQ(cache->Store().PageUsed(), used);
  EXPECT_EQ(cache->Get_ObjectById(kObjPageSlots + 1, "t"), nullptr);
  EXPECT_EQ(cache->ObjIdx_FindFirstByParId(3), -1);
  EXPECT_EQ(cache->Get_ObjectById(kObjPageSlots, "t")->LA, kObjPageSlots);
  const std::string log = testing::ErrorLog();
  EXPECT_THAT(log, HasSubstr("GetFreeKCTNR_Ptr Ошибка выделения памяти для хранения конфигурации - "
                             "количество записей более 786432!!!"));
  EXPECT_THAT(log, HasSubstr("iAddObject Не удалось добавить новую запись!"));
  // A slot freed by a removal takes the next node again.
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    ASSERT_TRUE(cache->iDelObject(5, "t"));
  }
  EXPECT_NE(Add(Node(kObjPageSlots + 1)), nullptr);
}

TEST_F(NodeStore, IndicesGrowWhenThe32767thNodeIsAboutToBeAdded) {
  MakeCache(testing::WithPages(2));
  AddMany(32766);
  EXPECT_EQ(cache->Store().IdxCapacity(), 32768);
  Add(Node(32767));
  EXPECT_EQ(cache->Store().IdxCapacity(), 49152);
  EXPECT_EQ(cache->Store().Count(), 32767);
  EXPECT_EQ(cache->Get_ObjectById(32767, "t")->id, 32767);
  EXPECT_EQ(cache->Get_ObjectById(1, "t")->id, 1);
}

TEST_F(NodeStore, ReplacementKeepsTheAddressAndMovesTheChangedKeys) {
  std::vector<std::int32_t> trelxRemoved;
  TObjCacheParts parts;
  parts.TrelxConTable = std::make_unique<RecordingTrelxTable>(trelxRemoved);
  MakeCache(std::move(parts));
  AddAll({Node(1), Node(2), Node(50).Par(1).Type(162).Sub(2).La(4).Cust(7).Luid(30)});
  const PKrnConfigTreeNodeRec2 before = cache->Get_ObjectById(50, "t");
  const PKrnConfigTreeNodeRec2 after = Add(Node(50).Par(2).Type(163).Sub(1).La(9).Cust(8).Luid(31));
  EXPECT_EQ(after, before);
  EXPECT_EQ(before->LA, 9);
  EXPECT_EQ(cache->Store().Count(), 3);
  EXPECT_EQ(cache->ObjIdx_FindByParIdAndId(1, 50), -1);
  EXPECT_GE(cache->ObjIdx_FindByParIdAndId(2, 50), 0);
  EXPECT_EQ(cache->ObjIdx_FindFirstByType(162, 2), -1);
  EXPECT_GE(cache->ObjIdx_FindByTypeAndId(163, 1, 50), 0);
  EXPECT_EQ(cache->Get_ObjectByCustId(7, "t"), nullptr);
  EXPECT_EQ(cache->Get_ObjectByCustId(8, "t"), before);
  EXPECT_EQ(cache->Get_ObjectByLUID(30, "t"), nullptr);
  EXPECT_EQ(cache->Get_ObjectByLUID(31, "t"), before);
  // Another positive LUID keeps the Trelx row; a LUID of 0 removes it.
  EXPECT_TRUE(trelxRemoved.empty());
  Add(Node(50).Par(2).Type(163).Sub(1).La(9).Cust(8).Luid(0));
  EXPECT_EQ(trelxRemoved, std::vector<std::int32_t>{50});
  Add(Node(50).Par(2).Type(163).Sub(1).La(9).Cust(8).Luid(0));
  EXPECT_EQ(trelxRemoved, std::vector<std::int32_t>{50});
}

TEST_F(NodeStore, AccountIndexHoldsExactlyTheReceiverAccounts) {
  struct Step {
    std::int32_t objType;
    std::int16_t subtype;
    std::int32_t LA;
    std::int32_t expectAccount;  // the account number that finds node 7, or 0 for none
  };
  const std::vector<Step> steps = {
      {157, 411, 1200, 1200}, {157, 411, 1300, 1300}, {157, 412, 1300, 0},
      {157, 411, 1300, 1300}, {162, 411, 1300, 0},    {157, 411, 1400, 1400},
  };
  Add(Node(3).Type(157).Sub(411).La(1300));
  for (const Step& step : steps) {
    Add(Node(7).Type(step.objType).Sub(step.subtype).La(step.LA));
    const std::int32_t expected = step.expectAccount == 0 ? 1 : 2;
    EXPECT_EQ(cache->Store().AccCount(), expected) << step.LA << "/" << step.subtype;
    for (const std::int32_t account : {1200, 1300, 1400}) {
      EXPECT_EQ(cache->ObjIdx_FindByAccountAndId(account, 7) >= 0, account == step.expectAccount)
          << account << " after " << step.LA << "/" << step.subtype;
    }
    EXPECT_EQ(cache->Get_ObjectByAccNum(1300, "t")->id, 3);
  }
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    ASSERT_TRUE(cache->iDelObject(3, "t"));
  }
  EXPECT_EQ(cache->Store().AccCount(), 1);
  EXPECT_EQ(cache->Get_ObjectByAccNum(1300, "t"), nullptr);
}

TEST_F(NodeStore, RemovedSlotIsTheNextHandedOutZeroFilled) {
  AddAll({Node(1).La(5).Label("a"), Node(2).La(6).Label("b"), Node(3).La(7)});
  const PKrnConfigTreeNodeRec2 stale = cache->Get_ObjectById(2, "t");
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    EXPECT_TRUE(cache->iDelObject(2, "t"));
    EXPECT_FALSE(cache->iDelObject(2, "t"));
  }
  EXPECT_EQ(cache->Get_ObjectById(2, "t"), nullptr);
  EXPECT_EQ(stale->LA, 6);  // the bytes stay until the slot is reused
  EXPECT_EQ(cache->Store().Count(), 2);
  EXPECT_EQ(cache->Store().FreeTop(), 1);

  PKrnConfigTreeNodeRec2 slot = nullptr;
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    ASSERT_TRUE(cache->GetFreeKCTNR_Ptr(slot));
  }
  EXPECT_EQ(slot, stale);
  const std::vector<std::uint8_t> zeros(sizeof(TKrnObjNode), 0);
  EXPECT_EQ(std::memcmp(slot, zeros.data(), zeros.size()), 0);

  // A removal followed by an add: the new node takes the freed slot.
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    EXPECT_TRUE(cache->iDelObject(3, "t"));
  }
  const PKrnConfigTreeNodeRec2 reused = cache->Get_ObjectById(1, "t");
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    EXPECT_TRUE(cache->iDelObject(1, "t"));
  }
  EXPECT_EQ(Add(Node(40).La(99)), reused);
  EXPECT_EQ(reused->id, 40);
  EXPECT_EQ(reused->GetLABEL_(), "");
}

TEST_F(NodeStore, LookupByIdRules) {
  AddAll({Node(-112).Type(30), Node(4).Type(31)});
  for (const std::int32_t id : {0, -5}) {
    EXPECT_EQ(cache->Get_ObjectById(id, "t"), nullptr) << id;
    EXPECT_EQ(Add(Node(id)), nullptr) << id;
  }
  EXPECT_EQ(cache->Store().Count(), 2);
  EXPECT_EQ(cache->Get_ObjectById(-112, "t")->objType, 30);
  EXPECT_EQ(cache->Get_ObjType(-112, "t"), 30);

  auto buf = std::make_unique<TKrnConfigTreeNodeRec2>();
  std::memset(static_cast<void*>(buf.get()), 0xAB, sizeof(*buf));
  EXPECT_FALSE(cache->Get_ObjectById2(-112, buf.get(), "t"));
  EXPECT_EQ(buf->id, static_cast<std::int32_t>(0xABABABAB));  // untouched without a search
  EXPECT_FALSE(cache->Get_ObjectById2(77, buf.get(), "t"));
  const std::vector<std::uint8_t> zeros(sizeof(*buf), 0);
  EXPECT_EQ(std::memcmp(buf.get(), zeros.data(), zeros.size()), 0);
  EXPECT_FALSE(cache->Get_ObjectById2(4, nullptr, "t"));
  EXPECT_TRUE(cache->Get_ObjectById2(4, buf.get(), "t"));
  EXPECT_EQ(buf->objType, 31);
}

TEST_F(NodeStore, NodeComesBackAsTheSamePackedRecord) {
  auto rec = MakeRec(Node(12).Par(3).Type(159).Sub(-4).La(77).Luid(6).Label("Объект №1"));
  auto* bytes = reinterpret_cast<std::uint8_t*>(rec.get());
  for (std::size_t i = 91; i < sizeof(*rec); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  rec->cust_id = 5;
  rec->LUID = 6;
  rec->IsDeleted = false;
  rec->XmlInfo = nullptr;
  ASSERT_NE(cache->iAddObject(*rec, "t"), nullptr);
  auto back = std::make_unique<TKrnConfigTreeNodeRec2>();
  ASSERT_TRUE(cache->Get_ObjectById2(12, back.get(), "t"));
  EXPECT_EQ(std::memcmp(rec.get(), back.get(), sizeof(*rec)), 0);
  EXPECT_EQ(cache->Get_ObjectById(12, "t")->GetLABEL_(), "Объект №1");
}

TEST_F(NodeStore, FirstOfARunOfFortyChildrenIsTheLowestId) {
  std::vector<NodeSpec> specs;
  for (std::int32_t i = 0; i < 40; ++i) specs.push_back(Node(100 + i * 3).Par(20).La(50 - i));
  for (std::int32_t i = 0; i < 30; ++i) specs.push_back(Node(1000 + i).Par(10 + (i % 3) * 20));
  std::shuffle(specs.begin(), specs.end(), std::mt19937(7));
  AddAll(specs);
  const std::int32_t pos = cache->ObjIdx_FindFirstByParId(20);
  ASSERT_GE(pos, 0);
  EXPECT_EQ(cache->Store().ByParent(pos)->id, 100);
  EXPECT_EQ(cache->ObjIdx_FindFirstByParId(21), -1);
  EXPECT_EQ(cache->Store().ByParent(cache->ObjIdx_FindFirstByParId(50))->id, 1002);

  EXPECT_EQ(cache->ObjIdx_GetMinChildLA(pos, -1, -1), 11);
  EXPECT_EQ(cache->ObjIdx_GetMinChildLA(pos, 162, -1), -1);
  EXPECT_EQ(cache->ObjIdx_GetMinChildLA(pos, 157, 0), 11);
  EXPECT_EQ(cache->ObjIdx_GetMinChildLA(-1, -1, -1), -1);
  EXPECT_EQ(cache->ObjIdx_GetMinChildLA(cache->Store().Count(), -1, -1), -1);
}

TEST_F(NodeStore, SearchesOfTheOtherIndices) {
  AddAll({Node(8).Type(157).Sub(5).Cust(3),
          Node(4).Type(157).Sub(9).Cust(3).Luid(12),
          Node(6).Type(157).Sub(5).Luid(-3),
          Node(2).Type(162).Sub(1).Luid(12),
          Node(9).Type(156).Luid(40)});
  const TObjNodeStore& store = cache->Store();
  EXPECT_EQ(store.ByType(cache->ObjIdx_FindFirstByType(157, -1))->id, 6);
  EXPECT_EQ(store.ByType(cache->ObjIdx_FindFirstByType(157, 9))->id, 4);
  EXPECT_EQ(cache->ObjIdx_FindFirstByType(157, 7), -1);
  EXPECT_EQ(store.ByCust(cache->ObjIdx_FindFirstByCustId(3))->id, 4);
  EXPECT_GE(cache->ObjIdx_FindByCustIdAndId(3, 8), 0);
  EXPECT_EQ(cache->ObjIdx_FindByCustIdAndId(3, 6), -1);
  EXPECT_EQ(store.ByLUID(cache->ObjIdx_FindByLUID(12))->LUID, 12);
  EXPECT_EQ(cache->ObjIdx_FindByLUID(-3), -1);
  EXPECT_EQ(cache->ObjIdx_FindByLUID(0), -1);
  EXPECT_GE(cache->ObjIdx_FindByLUIDAndId(12, 2), 0);
  const std::int32_t withLUID = cache->ObjIdx_FindFirstWithLUID();
  ASSERT_GE(withLUID, 1);
  EXPECT_EQ(store.ByLUID(withLUID)->id, 2);
  EXPECT_LE(store.ByLUID(withLUID - 1)->LUID, 0);
  EXPECT_EQ(cache->ObjIdx_FindFirstByAccount(0), -1);
  EXPECT_EQ(cache->TrelxCon_FindById(8), -1);
}

TEST(ObjectCacheInstance, InitAndDoneKeepTheGlobal) {
  EXPECT_EQ(kc.load(), nullptr);
  InitKrnCache(5000);  // the default of the kernel setting CacheObjectsStartVol
  ASSERT_NE(kc.load(), nullptr);
  EXPECT_EQ(kc.load()->Store().FreeCapacity(), 5000);
  DoneKrnCache();
  EXPECT_EQ(kc.load(), nullptr);
  DoneKrnCache();
}

}  // namespace
}  // namespace qardoa::krn
