// Configuration changes on a real link without a database: device changes reach a
// recording applier, labels change in the real object cache, and the relays reach the
// client unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/requests/config_change_requests.h"
#include "kernel/requests/tests/request_link_fixture.h"
#include "kernel/transport/update_handler.h"

namespace qardoa::krn {
namespace {

using testing::HexOf;

struct TConfigPush {
  std::int32_t ObjCode, ActCode;
  std::string Text;
  std::uint64_t Link;
  std::int32_t Mode;
};

// An applier never started: it records the pushes.
class TConfigPushRecorder : public TKrnUpdateHandler {
 public:
  TConfigPushRecorder()
      : TKrnUpdateHandler(Unconnected(), nullptr,
                          [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
                             const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); }) {}
  static const TDM_44& Unconnected() {
    static const TDM_44 module("", "", "", "TConfigPushRecorder");
    return module;
  }
  bool PushMSG(std::int32_t ObjCode, std::int32_t ActCode, const std::string& Text, std::uint64_t Link,
               std::int32_t Mode) override {
    std::lock_guard lock(fLock);
    Pushed.push_back({ObjCode, ActCode, Text, Link, Mode});
    return true;
  }
  std::vector<TConfigPush> Take() {
    std::lock_guard lock(fLock);
    return std::exchange(Pushed, {});
  }

 private:
  std::mutex fLock;
  std::vector<TConfigPush> Pushed;
};

// The workstation's Windows-1251 bytes of a text, as hex.
std::string ConfigText(const std::string& Value) {
  const std::string bytes = EncodeText(Value, CodePage::Cp1251);
  return HexOf(bytes.data(), bytes.size());
}

class ConfigChangeTest : public testing::RequestLinkTest {
 protected:
  void SetUp() override {
    RequestLinkTest::SetUp();
    KrnThreadsDBAllowed.store(false);
    KrnExecWoDBConnect.store(true);
    fObjects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(fObjects.get());
    KrnUpdateHandler.store(&fApplier);
    Open(4, lcsConEstablished);
    TakePendingCalls();
  }
  void TearDown() override {
    RequestLinkTest::TearDown();
    KrnUpdateHandler.store(nullptr);
    kc.store(nullptr);
    KrnExecWoDBConnect.store(false);
    KrnThreadsDBAllowed.store(true);
    TakePendingCalls();
  }
  // The first arrival of Code.
  testing::TArrival ArrivalOf(std::int32_t Code) {
    for (const testing::TArrival& a : Arrivals())
      if (a.Code == Code) return a;
    return {};
  }

  TConfigPushRecorder fApplier;
  std::unique_ptr<TkrnObjCh> fObjects;
};

TEST_F(ConfigChangeTest, DeviceChangesGoToTheApplierWithTheirKind) {
  const std::pair<std::int16_t, std::int32_t> cases[] = {{768, 4}, {769, 6}, {770, 8}, {771, 5}, {773, 3}, {776, 9}};
  for (const auto& [code, kind] : cases) {
    SCOPED_TRACE(code);
    Request(code, ConfigText("<DEV><ID>5</ID></DEV>"));
    const std::vector<TConfigPush> pushed = fApplier.Take();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].ObjCode, 1);
    EXPECT_EQ(pushed[0].ActCode, kind);
    EXPECT_EQ(pushed[0].Text, "<DEV><ID>5</ID></DEV>");
    EXPECT_EQ(pushed[0].Link, fLink);
    EXPECT_EQ(pushed[0].Mode, 0);
  }
}

TEST_F(ConfigChangeTest, WithoutTheApplierADeviceChangeDoesNothing) {
  KrnUpdateHandler.store(nullptr);
  Request(768, ConfigText("<DEV/>"));
  EXPECT_TRUE(fApplier.Take().empty());
  EXPECT_TRUE(Arrivals().empty());
}

TEST_F(ConfigChangeTest, LabelOfANewIdMakesALabelOnlyNodeAndIsRelayed) {
  const std::string body = ConfigText("<id>77</id><value>Склад</value>");
  Request(775, body);
  TKrnConfigTreeNodeRec2 node{};
  ASSERT_TRUE(fObjects->Get_ObjectById2(77, &node, "test"));
  EXPECT_EQ(std::int32_t{node.objType}, kLabelOnlyObjType);
  EXPECT_EQ(node.GetLABEL_(), "Склад");
  EXPECT_EQ(std::int32_t{node.parID}, 0);
  EXPECT_EQ(std::int32_t{node.ObjSubtype}, 0);
  EXPECT_EQ(std::int32_t{node.cust_id}, 0);
  EXPECT_EQ(std::int32_t{node.State}, 0);
  const testing::TArrival relayed = ArrivalOf(775);
  EXPECT_EQ(relayed.Length, static_cast<std::int32_t>(body.size() / 2));
  EXPECT_EQ(relayed.Hex, testing::FrameHex(775, body).substr(0, relayed.Hex.size()));
}

TEST_F(ConfigChangeTest, LabelOfACachedNodeChangesInPlace) {
  ASSERT_NE(fObjects->iAddObject(*testing::MakeRec(testing::Node(40).Sub(5).Cust(30).Label("Старое")), "test"),
            nullptr);
  Request(775, ConfigText("<id>40</id><value>Новое</value>"));
  TKrnConfigTreeNodeRec2 node{};
  ASSERT_TRUE(fObjects->Get_ObjectById2(40, &node, "test"));
  EXPECT_EQ(node.GetLABEL_(), "Новое");
  EXPECT_EQ(std::int32_t{node.objType}, 157);
  EXPECT_EQ(std::int32_t{node.cust_id}, 30);
}

TEST_F(ConfigChangeTest, EmptyLabelOfAnUnknownIdRemovesAndStillRelays) {
  Request(775, ConfigText("<id>99</id><value></value>"));
  const std::vector<TPendingCall> calls = TakePendingCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Name, "delObjectFromKC");
  EXPECT_EQ(calls[0].Args, (std::vector<std::int64_t>{99, 2}));
  EXPECT_EQ(ArrivalOf(775).Code, 775);
}

TEST_F(ConfigChangeTest, RangeDeleteRelaysAnyBytesUnread) {
  std::string bytes(3000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  Request(777, HexOf(bytes.data(), bytes.size()));
  const testing::TArrival relayed = ArrivalOf(777);
  EXPECT_EQ(relayed.Length, 3000);
  EXPECT_EQ(relayed.Hex, testing::FrameHex(777, HexOf(bytes.data(), bytes.size())).substr(0, relayed.Hex.size()));
  EXPECT_TRUE(fApplier.Take().empty());
}

TEST_F(ConfigChangeTest, ProfileChangeTellsEveryClient) {
  Request(774, ConfigText("ignored"));
  EXPECT_NE(NextXml().find("<ChangeProfile/>"), std::string::npos);
}

}  // namespace
}  // namespace qardoa::krn
