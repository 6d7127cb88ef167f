// A small configuration tree for the object cache's tests: node records built field by
// field, a cache per test, and the error log of this test binary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/sync.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/config_tree_node.h"

namespace qardoa::krn::testing {

// One node of a test tree; a device (157) under no parent unless set.
struct NodeSpec {
  std::int32_t id = 0;
  std::int32_t parID = 0;
  std::int32_t objType = 157;
  std::int16_t ObjSubtype = 0;
  std::int32_t LA = 0;
  std::int32_t cust_id = 0;
  std::int32_t LUID = 0;
  std::string label;

  NodeSpec Par(std::int32_t V) const { NodeSpec s = *this; s.parID = V; return s; }
  NodeSpec Type(std::int32_t V) const { NodeSpec s = *this; s.objType = V; return s; }
  NodeSpec Sub(std::int16_t V) const { NodeSpec s = *this; s.ObjSubtype = V; return s; }
  NodeSpec La(std::int32_t V) const { NodeSpec s = *this; s.LA = V; return s; }
  NodeSpec Cust(std::int32_t V) const { NodeSpec s = *this; s.cust_id = V; return s; }
  NodeSpec Luid(std::int32_t V) const { NodeSpec s = *this; s.LUID = V; return s; }
  NodeSpec Label(std::string V) const { NodeSpec s = *this; s.label = std::move(V); return s; }
};

inline NodeSpec Node(std::int32_t Id) {
  NodeSpec s;
  s.id = Id;
  return s;
}

inline TObjCacheParts WithPages(std::int32_t MaxPages) {
  TObjCacheParts parts;
  parts.MaxPages = MaxPages;
  return parts;
}

inline std::unique_ptr<TKrnConfigTreeNodeRec2> MakeRec(const NodeSpec& Spec) {
  auto rec = std::make_unique<TKrnConfigTreeNodeRec2>();
  rec->id = Spec.id;
  rec->parID = Spec.parID;
  rec->objType = Spec.objType;
  rec->ObjSubtype = Spec.ObjSubtype;
  rec->LA = Spec.LA;
  rec->cust_id = Spec.cust_id;
  rec->LUID = Spec.LUID;
  rec->SetLABEL_(Spec.label);
  return rec;
}

// The error log of today, as the kernel's log calls write it.
inline std::string ErrorLog() {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(TestLogFolder() + "/" + day + "/err_" + day + ".log");
}

// Selections read straight from the type index, and a fixed card number text.
class IndexSelections : public TObjSelections {
 public:
  explicit IndexSelections(TkrnObjCh& Cache, std::string CustNum = {})
      : TObjSelections(Cache), fCustNum(std::move(CustNum)) {}

  Tabc Get_ObjectsIdsByType(std::int32_t objType, std::string_view) override {
    return Run(objType, -1);
  }
  Tabc Get_ObjectsIdsByTypeSubTypes(std::int32_t objType, const std::vector<std::int32_t>& Subtypes,
                                    std::string_view) override {
    Tabc ids;
    for (const std::int32_t subtype : Subtypes) {
      const Tabc run = Run(objType, subtype);
      ids.insert(ids.end(), run.begin(), run.end());
    }
    return ids;
  }
  std::string Get_CustNumByObjId(std::int32_t) override { return fCustNum; }

 private:
  Tabc Run(std::int32_t ObjType, std::int32_t Subtype) {
    Tabc ids;
    const SyncReadGuard guard(fCache.Store().Lock());
    for (std::int32_t pos = fCache.ObjIdx_FindFirstByType(ObjType, Subtype);
         pos >= 0 && pos < fCache.Store().Count(); ++pos) {
      const PKrnConfigTreeNodeRec2 node = fCache.Store().ByType(pos);
      if (node->objType != ObjType || (Subtype >= 0 && node->ObjSubtype != Subtype)) break;
      ids.push_back(node->id);
    }
    return ids;
  }

  std::string fCustNum;
};

inline TObjCacheParts WithSelections(std::string CustNum = {}) {
  TObjCacheParts parts;
  parts.MakeSelections = [CustNum](TkrnObjCh& Cache) {
    return std::make_unique<IndexSelections>(Cache, CustNum);
  };
  return parts;
}

class CacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestLogFolder(); }

  void MakeCache(TObjCacheParts Parts = {}) {
    cache = std::make_unique<TkrnObjCh>(5000, std::move(Parts));
  }

  void SetUp() override { MakeCache(); }

  PKrnConfigTreeNodeRec2 Add(const NodeSpec& Spec) {
    return cache->iAddObject(*MakeRec(Spec), "test");
  }

  // A node with fields no lookup reads, set by Fill.
  template <class TFill>
  PKrnConfigTreeNodeRec2 AddWith(const NodeSpec& Spec, TFill Fill) {
    auto rec = MakeRec(Spec);
    Fill(*rec);
    return cache->iAddObject(*rec, "test");
  }

  void AddAll(const std::vector<NodeSpec>& Specs) {
    for (const NodeSpec& spec : Specs) ASSERT_NE(Add(spec), nullptr) << spec.id;
  }

  std::unique_ptr<TkrnObjCh> cache;
};

}  // namespace qardoa::krn::testing
