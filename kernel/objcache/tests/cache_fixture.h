// A small configuration tree for the object cache's tests: node records built field by
// field, a cache per test, and the error log of this test binary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "kernel/custcache/customer_cache.h"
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
  std::int16_t isActive = 0;
  std::string label;

  NodeSpec Par(std::int32_t V) const { NodeSpec s = *this; s.parID = V; return s; }
  NodeSpec Type(std::int32_t V) const { NodeSpec s = *this; s.objType = V; return s; }
  NodeSpec Sub(std::int16_t V) const { NodeSpec s = *this; s.ObjSubtype = V; return s; }
  NodeSpec La(std::int32_t V) const { NodeSpec s = *this; s.LA = V; return s; }
  NodeSpec Cust(std::int32_t V) const { NodeSpec s = *this; s.cust_id = V; return s; }
  NodeSpec Luid(std::int32_t V) const { NodeSpec s = *this; s.LUID = V; return s; }
  NodeSpec Flags(std::int16_t V) const { NodeSpec s = *this; s.isActive = V; return s; }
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
  rec->isActive = Spec.isActive;
  rec->SetLABEL_(Spec.label);
  return rec;
}

// The error log of today, as the kernel's log calls write it.
inline std::string ErrorLog() {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(TestLogFolder() + "/" + day + "/err_" + day + ".log");
}

// The information log of today.
inline std::string InfoLog() {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(TestLogFolder() + "/" + day + "/app_" + day + ".log");
}

// A customer cache that knows a few cards and records what it was asked.
class RecordingCustomerCache : public TkrnCustsCh {
 public:
  std::int32_t Get_CustIdByNum(std::int32_t CustNum, std::int32_t Cust_ZoneNum) override {
    asked.emplace_back(CustNum, Cust_ZoneNum);
    const auto it = idByNum.find(CustNum);
    return it == idByNum.end() ? -1 : it->second;
  }
  std::string Get_CustNumStrById(std::int32_t custId) override {
    const auto it = numById.find(custId);
    return it == numById.end() ? std::string() : it->second;
  }
  std::int32_t Get_CustNumById(std::int32_t ID_CUST, std::int32_t& Cust_ZoneNum) override {
    const auto it = numAndZoneById.find(ID_CUST);
    if (it == numAndZoneById.end()) return -1;
    Cust_ZoneNum = it->second.second;
    return it->second.first;
  }

  std::map<std::int32_t, std::int32_t> idByNum;
  std::map<std::int32_t, std::string> numById;
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> numAndZoneById;
  std::vector<std::pair<std::int32_t, std::int32_t>> asked;
};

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
