#include "kernel/types/link_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kernel/types/record_bytes.h"

namespace qardoa::krn {
namespace {

TLinkInfo Link(std::uint64_t Handle, std::int16_t AppType = 1) {
  TLinkInfo info;
  info.link = Handle;
  info.appType = AppType;
  return info;
}

std::vector<std::uint64_t> ListedHandles() {
  std::vector<std::uint64_t> handles;
  WalkLinks([&](TLinkInfo& Info) {
    handles.push_back(std::uint64_t{Info.link});
    return true;
  });
  return handles;
}

class LinkRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLinkRegistry();
    ConnectedClientCount = 0;
  }
  void TearDown() override { DoneLinkRegistry(); }
};

TEST(LinkRecords, LayoutAndTexts) {
  EXPECT_EQ(sizeof(TLinkInfo), 650u);
  EXPECT_EQ(sizeof(TAutorizationInfo), 134u);
  EXPECT_EQ(sizeof(TAddInfoApplication), 310u);

  TLinkInfo info;
  info.SetHostName(std::string(150, 'h'));
  info.SetoperatorName("Иванов");
  EXPECT_EQ(info.GetHostName(), std::string(100, 'h'));
  EXPECT_EQ(info.GetoperatorName(), "Иванов");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
  EXPECT_EQ(bytes[303], 100);
  EXPECT_EQ(bytes[404], 6);  // one byte per letter in the kernel's code page
  info.link = 0xFFFFFFFFFFFFFFFEull;
  EXPECT_EQ(info.dummy_link(), -2);

  TAutorizationInfo auth;
  auth.ProgId = 11;
  auth.SetUserName("admin");
  auth.SetUserPass("secret");
  std::array<std::uint8_t, sizeof(TAutorizationInfo)> wire{};
  SaveRecord(auth, std::span<std::uint8_t, sizeof(TAutorizationInfo)>(wire));
  EXPECT_EQ(wire[0], 11);
  EXPECT_EQ(wire[4], 5);
  EXPECT_EQ(wire[69], 6);
  EXPECT_EQ(LoadRecord<TAutorizationInfo>(wire).GetUserPass(), "secret");
}

TEST(LinkRecords, ConnectionStateTexts) {
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {lcsInitial, "Initial"},        {lcsAppRegistered, "AppRegistered"},
      {lcsUserRegistered, "UserRegistered"}, {lcsConEstablished, "ConEstablished"},
      {lcsConLost, "ConLost"},        {7, "Unknown code=7"},
      {-1, "Unknown code=-1"},
  };
  for (const auto& [state, text] : cases) EXPECT_EQ(CorraConStateToStr(state), text);

  TLinkInfo info;
  info.StoreConnState(lcsConEstablished);
  EXPECT_EQ(std::int32_t{info.ConnState}, lcsConEstablished);
  EXPECT_EQ(info.LoadConnState(), lcsConEstablished);
}

TEST_F(LinkRegistry, ListSortedByUnsignedHandle) {
  for (const std::uint64_t handle : {30ull, 1ull << 63, 10ull, ~0ull, 20ull}) {
    TLinkInfo info = Link(handle);
    ASSERT_NE(AddLink2(info), nullptr);
  }
  EXPECT_EQ(ListedHandles(), (std::vector<std::uint64_t>{10, 20, 30, 1ull << 63, ~0ull}));
  TLinkInfo* found = nullptr;
  EXPECT_EQ(GetLinkInfoByHandle2(1ull << 63, found), 3);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::uint64_t{found->link}, 1ull << 63);
  EXPECT_EQ(ConnectedClientCount, 5);
}

TEST_F(LinkRegistry, UnlistedHandle) {
  TLinkInfo info = Link(5);
  ASSERT_NE(AddLink2(info), nullptr);
  auto* const untouched = reinterpret_cast<TLinkInfo*>(0x1234);
  TLinkInfo* out = untouched;
  EXPECT_EQ(GetLinkInfoByHandle2(6, out), -1);
  EXPECT_EQ(out, untouched);
  EXPECT_FALSE(DeleteLinkInfoByHandle2(6, true));
  EXPECT_EQ(GetLinkSlotCounts().Listed, 1);
}

TEST_F(LinkRegistry, FullRegistryRefusesAddsButServesLookupsAndRemovals) {
  std::vector<TLinkInfo*> records;
  for (std::uint64_t handle = 1; handle <= 1024; ++handle) {
    TLinkInfo info = Link(handle * 2);
    TLinkInfo* record = AddLink2(info);
    ASSERT_NE(record, nullptr) << handle;
    records.push_back(record);
  }
  TLinkInfo extra = Link(5000);
  EXPECT_EQ(AddLink2(extra), nullptr);
  EXPECT_EQ(ConnectedClientCount, 1024);

  TLinkInfo* found = nullptr;
  EXPECT_EQ(GetLinkInfoByHandle2(2048, found), 1023);
  EXPECT_EQ(found, records.back());

  records[99]->Handler = 0xABCDEF;  // the remover leaves the handler in the slot
  ASSERT_TRUE(DeleteLinkInfoByHandle2(200, true));
  EXPECT_EQ(ConnectedClientCount, 1023);
  TLinkInfo again = Link(201);
  TLinkInfo* reused = AddLink2(again);
  EXPECT_EQ(reused, records[99]);
  EXPECT_EQ(std::uint64_t{again.Handler}, 0xABCDEFu);
  EXPECT_EQ(std::uint64_t{reused->Handler}, 0xABCDEFu);
  EXPECT_EQ(std::uint64_t{reused->link}, 201u);
  const TLinkSlotCounts counts = GetLinkSlotCounts();
  EXPECT_EQ(counts.Listed, 1024);
  EXPECT_EQ(counts.Free, 0);
  EXPECT_EQ(counts.Taken, 1024);
}

TEST_F(LinkRegistry, ReleasedSlotsComeBackLastInFirstOut) {
  TLinkInfo* slots[3];
  for (std::uint64_t i = 0; i < 3; ++i) {
    TLinkInfo info = Link(i + 1);
    slots[i] = AddLink2(info);
  }
  ASSERT_TRUE(DeleteLinkInfoByHandle2(1, true));
  ASSERT_TRUE(DeleteLinkInfoByHandle2(3, true));
  TLinkInfo a = Link(10);
  TLinkInfo b = Link(11);
  EXPECT_EQ(AddLink2(a), slots[2]);
  EXPECT_EQ(AddLink2(b), slots[0]);
  EXPECT_EQ(std::uint64_t{a.Handler}, 0u);  // a zero handler is not handed back
}

TEST_F(LinkRegistry, DuplicateHandleReplacesAndFreesTheOldSlot) {
  TLinkInfo first = Link(7, 1);
  TLinkInfo* old = AddLink2(first);
  TLinkInfo second = Link(7, 8);
  TLinkInfo* replaced = AddLink2(second);
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced, old);
  EXPECT_EQ(ConnectedClientCount, 1);
  TLinkInfo* found = nullptr;
  EXPECT_EQ(GetLinkInfoByHandle2(7, found), 0);
  EXPECT_EQ(found, replaced);
  EXPECT_EQ(std::int16_t{found->appType}, 8);
  const TLinkSlotCounts counts = GetLinkSlotCounts();
  EXPECT_EQ(counts.Listed, 1);
  EXPECT_EQ(counts.Free, 1);
  EXPECT_EQ(counts.Taken, 2);
  // The holder of the old record no longer owns a listed slot.
  EXPECT_FALSE(UpdateListedLink(old, 7, [](TLinkInfo& Info) { Info.AddQuerys(1); }));
  EXPECT_TRUE(UpdateListedLink(replaced, 7, [](TLinkInfo& Info) { Info.AddQuerys(1); }));
  EXPECT_EQ(replaced->LoadQuerys(), 1);
  TLinkInfo third = Link(8);
  EXPECT_EQ(AddLink2(third), old);
}

TEST_F(LinkRegistry, LookupsByApplicationType) {
  TLinkInfo a = Link(3, 4);
  TLinkInfo b = Link(1, 9);
  TLinkInfo c = Link(2, 4);
  AddLink2(a);
  AddLink2(b);
  AddLink2(c);
  TLinkInfo* found = nullptr;
  EXPECT_EQ(GetLinkInfoByAppType(4, found), 1);
  EXPECT_EQ(std::uint64_t{found->link}, 2u);
  EXPECT_EQ(GetLinkInfoByAppType(5, found), -1);
  EXPECT_TRUE(KrnIsAppConnected(9));
  EXPECT_FALSE(KrnIsAppConnected(5));
}

TEST_F(LinkRegistry, WalkStopsWhenAsked) {
  for (std::uint64_t handle = 1; handle <= 5; ++handle) {
    TLinkInfo info = Link(handle);
    AddLink2(info);
  }
  int visited = 0;
  EXPECT_TRUE(WalkLinks([&](TLinkInfo&) { return ++visited < 2; }));
  EXPECT_EQ(visited, 2);
  EXPECT_FALSE(WalkLinks([](TLinkInfo&) -> bool { throw std::runtime_error("walk"); }));
}

TEST_F(LinkRegistry, Report) {
  EXPECT_EQ(GetLinksInfo(), "");
  TLinkInfo a = Link(42, 1);
  a.ip = 0x0100A8C0;  // 192.168.0.1
  a.port = 0x901F;  // 8080 in network byte order
  a.SetHostName("pc-7");
  a.SetoperatorName("Петров");
  TLinkInfo b = Link(7, 333);
  b.ip = 0x0100007F;
  b.port = 0x3930;  // 12345
  b.IsDisconnected = true;
  TLinkInfo c = Link(100, 999);
  c.SetHostName("web");
  AddLink2(a);
  AddLink2(b);
  AddLink2(c);
  const std::string report = GetLinksInfo();
  const std::string expected =
      "Всего клиентских подключений(через corra.dll) - 3.\r\n"
      "[000000000000007](0)[127.0.0.1:12345]\"Картографический сервер\" \r\n"
      "[000000000000042](1)[192.168.0.1:8080]\"АРМ конфигурирования\" \"Петров\"@\"pc-7\"\r\n"
      "[000000000000100](1)[0.0.0.0:0]\"Неизвестное приложение\" \"web\"\r\n";
  EXPECT_EQ(report, expected);
}

TEST(LinkRegistryLifecycle, ClosedRegistryAnswersNone) {
  DoneLinkRegistry();
  TLinkInfo info = Link(1);
  EXPECT_EQ(AddLink2(info), nullptr);
  TLinkInfo* out = nullptr;
  EXPECT_EQ(GetLinkInfoByHandle2(1, out), -1);
  EXPECT_EQ(GetLinkInfoByAppType(1, out), -1);
  EXPECT_FALSE(DeleteLinkInfoByHandle2(1, true));
  EXPECT_FALSE(KrnIsAppConnected(1));
  EXPECT_EQ(GetLinksInfo(), "");
  EXPECT_FALSE(WalkLinks([](TLinkInfo&) { return true; }));
  EXPECT_EQ(out, nullptr);

  InitLinkRegistry();
  ASSERT_NE(AddLink2(info), nullptr);
  InitLinkRegistry();  // a second start keeps what is listed
  EXPECT_EQ(GetLinkSlotCounts().Listed, 1);
  DoneLinkRegistry();
}

TEST_F(LinkRegistry, ThreadsKeepTheListConsistent) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 3000;
  std::atomic<bool> broken{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &broken] {
      for (int i = 0; i < kRounds; ++i) {
        const std::uint64_t handle = (static_cast<std::uint64_t>(i % 300) << 8) | t;
        TLinkInfo info = Link(handle, static_cast<std::int16_t>(t));
        if (TLinkInfo* record = AddLink2(info)) {
          UpdateListedLink(record, handle, [](TLinkInfo& Info) { Info.AddReplys(1); });
        }
        TLinkInfo* found = nullptr;
        if (GetLinkInfoByHandle2(handle, found) >= 0 && found == nullptr) broken = true;
        KrnIsAppConnected(static_cast<std::int16_t>(t));
        if (i % 3 != 0) DeleteLinkInfoByHandle2(handle, true);
        const TLinkSlotCounts counts = GetLinkSlotCounts();
        if (counts.Listed + counts.Free > counts.Taken || counts.Taken > kMaxLinks) broken = true;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(broken);

  const std::vector<std::uint64_t> handles = ListedHandles();
  EXPECT_TRUE(std::is_sorted(handles.begin(), handles.end()));
  EXPECT_EQ(std::set<std::uint64_t>(handles.begin(), handles.end()).size(), handles.size());
  const TLinkSlotCounts counts = GetLinkSlotCounts();
  EXPECT_EQ(counts.Listed, static_cast<std::int32_t>(handles.size()));
  EXPECT_EQ(counts.Listed + counts.Free, counts.Taken);
  EXPECT_EQ(ConnectedClientCount, counts.Listed);
}

}  // namespace
}  // namespace qardoa::krn
