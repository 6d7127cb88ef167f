#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/requests/event_feed.h"
#include "kernel/requests/repeat_filter.h"
#include "kernel/requests/request_access.h"
#include "kernel/requests/request_item.h"
#include "kernel/requests/version_map.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;

std::string AppLog() {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(testing::TestLogFolder() + "/" + day + "/app_" + day + ".log");
}

int Occurrences(const std::string& Text, const std::string& Part) {
  int count = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++count;
  return count;
}

constexpr double kMs = 1.0 / 86400000.0;

TEST(RepeatFilter, DropsFromTheFifthQuickRepeatAndCountsTheDropped) {
  testing::TestLogFolder();
  const std::string name = "TCNSMH_repeat_" + std::to_string(Now());
  const TDateTime t0 = 46000;
  TRepeatFilter filter(t0);
  const std::vector<std::uint8_t> body{1, 2, 3};
  int served = 0;
  for (int i = 0; i < 8; ++i) served += filter.Pass(1104, body, 7, false, t0 + i * 300 * kMs, name) ? 1 : 0;
  EXPECT_EQ(served, 5);
  EXPECT_TRUE(filter.Pass(1105, body, 7, false, t0 + 8 * 300 * kMs, name));
  const std::string log = AppLog();
  EXPECT_EQ(Occurrences(log, name + ": Включен фильтр сообщений..."), 1);
  EXPECT_THAT(log, HasSubstr(name + ": Фильтр выключен. Выброшено - 3{crrSendCommandByCustId}"));
}

TEST(RepeatFilter, WhatAlwaysPasses) {
  struct TCase {
    const char* What;
    std::int16_t Code;
    double GapMs;
    bool OtherLink;
    bool OtherBytes;
  };
  const TCase cases[] = {
      {"2.5 s apart", 1104, 2500, false, false}, {"another link", 1104, 10, true, false},
      {"other bytes", 1104, 10, false, true},    {"code 0", 0, 10, false, false},
      {"code 1121", 1121, 10, false, false},     {"code 1135", 1135, 10, false, false},
      {"code 1312", 1312, 10, false, false},
  };
  for (const TCase& c : cases) {
    TRepeatFilter filter(0);
    for (int i = 0; i < 12; ++i) {
      const std::vector<std::uint8_t> body{1, static_cast<std::uint8_t>(c.OtherBytes ? i : 0)};
      const std::uint64_t link = c.OtherLink ? 100 + i % 2 : 100;
      EXPECT_TRUE(filter.Pass(c.Code, body, link, false, 46000 + i * c.GapMs * kMs, "t")) << c.What << " " << i;
    }
  }
}

TEST(RepeatFilter, LongBodiesAreNotComparedAsRepeats) {
  TRepeatFilter filter(0);
  const std::vector<std::uint8_t> body(70000, 0x33);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(filter.Pass(1352, body, 5, true, 46000 + i * kMs, "t")) << i;
}

TEST(RequestItem, BodiesInlineOwnedOrTakenOverAndLengthsCut) {
  std::vector<std::uint8_t> small{0x10, 0x00, 0x04, 0, 0, 0, 1, 2, 3, 4};
  TRequestItem* item = NewRequestItem(small, 9);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(std::int16_t{item->kod}, 16);
  EXPECT_EQ(std::int32_t{item->len}, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(RequestItemBody(*item).begin(), RequestItemBody(*item).end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<std::uint8_t>(item->body, item->body + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  std::uint64_t link = 0;
  std::memcpy(&link, reinterpret_cast<const std::uint8_t*>(item) + 14, 8);
  EXPECT_EQ(link, 9u);
  FreeRequestItem(item);

  // A declared length above what arrived is cut.
  std::vector<std::uint8_t> cut{0x10, 0x00, 0xFF, 0xFF, 0, 0, 1, 2, 3, 4, 5};
  item = NewRequestItem(cut, 9);
  EXPECT_EQ(std::int32_t{item->len}, 5);
  EXPECT_EQ(RequestItemBody(*item).back(), 5);
  FreeRequestItem(item);

  std::vector<std::uint8_t> huge(6 + 70000, 0x44);
  huge[0] = 0x48;
  huge[1] = 0x05;
  huge[2] = 0x70;
  huge[3] = 0x11;
  huge[4] = 0x01;
  huge[5] = 0x00;
  const std::uint8_t* data = huge.data();
  item = NewRequestItem(huge, 9);
  EXPECT_TRUE(huge.empty()) << "the caller's reference is cleared";
  EXPECT_EQ(std::int32_t{item->len}, 70000);
  EXPECT_EQ(RequestItemBody(*item).data(), data) << "the received block is taken over, not copied";
  const std::vector<std::uint8_t> taken = TakeRequestItemBody(*item);
  EXPECT_EQ(taken.size(), 70000u);
  FreeRequestItem(item);

  std::vector<std::uint8_t> shortMessage{1, 0, 2};
  EXPECT_EQ(NewRequestItem(shortMessage, 9), nullptr);
  FreeRequestItem(nullptr);
}

TEST(RequestAccess, OpenRegisteredAndLoggedInLinks) {
  struct TCase {
    std::int16_t Code;
    std::int16_t AppType;
    TCorraConState State;
    bool Allowed;
  };
  const TCase cases[] = {
      {1, 0, lcsInitial, true},          {5, 0, lcsInitial, true},
      {48, 0, lcsInitial, true},         {21, 0, lcsInitial, false},
      {1280, 0, lcsInitial, false},      {21, 4, lcsAppRegistered, false},
      {21, 4, lcsUserRegistered, true},  {21, 4, lcsConEstablished, true},
      {21, 20, lcsAppRegistered, true},  {21, 4, lcsConLost, false},
      {1280, 25, lcsConEstablished, true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RequestAllowed(c.Code, c.AppType, c.State), c.Allowed) << c.Code << " " << c.AppType << " " << c.State;
  const auto rows = RequestAccessRows();
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const TRequestAccessRow& A, const TRequestAccessRow& B) { return A.Code < B.Code; }));
}

TEST(RequestAccess, CrewRequestsNeedALoggedInLinkOrTheMobileObjectWebClient) {
  struct TCase {
    std::int16_t Code;
    std::int16_t AppType;
    TCorraConState State;
    bool Allowed;
  };
  const TCase cases[] = {
      {16514, 4, lcsAppRegistered, false},   {16514, 4, lcsUserRegistered, true},
      {16514, 0, lcsInitial, false},         {24661, 29, lcsUserRegistered, true},
      {24661, 29, lcsAppRegistered, false},  {16516, 18, lcsAppRegistered, true},
      {16516, 4, lcsUserRegistered, false},  {16516, 18, lcsInitial, false},
      {22048, 18, lcsConEstablished, true},  {22048, 20, lcsAppRegistered, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RequestAllowed(c.Code, c.AppType, c.State), c.Allowed) << c.Code << " " << c.AppType << " " << c.State;
}

TEST(RequestAccess, EachCodeOfALinkIsLoggedOnce) {
  testing::TestLogFolder();
  const std::string name = "TCNSMH_refused_" + std::to_string(Now());
  TRefusedRequests refused;
  refused.Refuse(21, 0, name);
  refused.Refuse(21, 0, name);
  refused.Refuse(22, 0, name);
  const std::string log = AppLog();
  EXPECT_EQ(Occurrences(log, name + ": Запрос crrSetLengthEvents"), 1) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
  EXPECT_EQ(Occurrences(log, name + ": Запрос "), 2);
}

TEST(VersionMap, ReplacedWhileAnotherThreadReads) {
  TVersionMap map;
  EXPECT_EQ(map.getVersionWrite(1), 0);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::uint8_t v = map.getVersionWrite(1);
      EXPECT_TRUE(v == 0 || v == 2 || v == 3);
    }
  });
  for (int i = 0; i < 2000; ++i)
    map.SetVermap(std::make_shared<const TVersionMapData>(TVersionMapData{{1, static_cast<std::uint8_t>(2 + i % 2)}}));
  stop.store(true);
  reader.join();
  map.SetVermap(nullptr);
  EXPECT_EQ(map.getVersionWrite(1), 0);
}

TEST(EventFeed, LastIdRisesToTheDepthAndNeverWraps) {
  EXPECT_EQ(FeedLastEventId(1000, 100, 500), 900u);
  EXPECT_EQ(FeedLastEventId(1000, 100, 950), 950u);
  EXPECT_EQ(FeedLastEventId(50, 100, 20), 20u) << "a depth above the newest id";
  EXPECT_EQ(FeedLastEventId(0xFFFFFFF0u, 0x10, 1), 0xFFFFFFE0u);
}

}  // namespace
}  // namespace qardoa::krn
