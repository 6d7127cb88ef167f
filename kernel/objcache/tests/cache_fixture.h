// A small configuration tree for the object cache's tests: node records built field by
// field, a cache per test, and the error log of this test binary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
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

  void AddAll(const std::vector<NodeSpec>& Specs) {
    for (const NodeSpec& spec : Specs) ASSERT_NE(Add(spec), nullptr) << spec.id;
  }

  std::unique_ptr<TkrnObjCh> cache;
};

}  // namespace qardoa::krn::testing
