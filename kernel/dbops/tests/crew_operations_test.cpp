#include "kernel/dbops/crew_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/dbops/crew_bodies.h"
#include "kernel/dbops/tests/reaction_fixture.h"
#include "kernel/hardware/request_queue.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::kRCar;
using testing::kRCard;
using testing::kRCrew;

std::vector<std::uint8_t> Le(std::initializer_list<std::int32_t> Values) {
  std::vector<std::uint8_t> out;
  for (const std::int32_t v : Values) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
  }
  return out;
}

std::vector<std::uint8_t> TextBody(const std::string& Cp1251, std::initializer_list<std::int32_t> After) {
  std::vector<std::uint8_t> body = Le({static_cast<std::int32_t>(Cp1251.size())});
  body.insert(body.end(), Cp1251.begin(), Cp1251.end());
  const std::vector<std::uint8_t> tail = Le(After);
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

TCorraNetMessage Message(std::int16_t Code, const std::vector<std::uint8_t>& Body) {
  auto msg = std::make_unique<TCorraNetMessage>();
  msg->kod = Code;
  msg->link = 0;
  EXPECT_TRUE(msg->SetData(Body));
  return *msg;
}

// Reads the crew alarm packet back: per group (car, crew, entries of (card, accepted,
// number, address, lat, lon, time)).
struct TEntry {
  std::int32_t Card, Number, Lat, Lon, Time;
  std::uint8_t Accepted;
  std::string Address;
};
struct TGroup {
  std::int32_t Car, Crew;
  std::vector<TEntry> Entries;
};
std::vector<TGroup> ReadPacket(const TKrnMemoryStream& Ms) {
  std::size_t at = 0;
  const auto i32 = [&] {
    std::int32_t v = 0;
    std::memcpy(&v, Ms.Bytes.data() + at, 4);
    at += 4;
    return v;
  };
  std::vector<TGroup> groups(static_cast<std::size_t>(i32()));
  for (TGroup& g : groups) {
    g.Car = i32();
    g.Crew = i32();
    g.Entries.resize(static_cast<std::size_t>(i32()));
    for (TEntry& e : g.Entries) {
      e.Card = i32();
      e.Accepted = Ms.Bytes.at(at++);
      e.Number = i32();
      const std::int32_t length = i32();
      e.Address.assign(reinterpret_cast<const char*>(Ms.Bytes.data() + at), static_cast<std::size_t>(length));
      at += static_cast<std::size_t>(length);
      e.Lat = i32();
      e.Lon = i32();
      e.Time = i32();
    }
  }
  EXPECT_EQ(at, Ms.Bytes.size());
  return groups;
}

class CrewOperations : public testing::ReactionDbTest {};

TEST_F(CrewOperations, APostStateWithoutAStatusIdStoresMinusOne) {
  const std::string status = "\xCD\xE0 \xEF\xEE\xF1\xF2\xF3 'A'";  // "На посту 'A'" in Windows-1251
  xSetGzPoState(*fDm, Message(16514, TextBody(status, {kRCrew})));
  RunQueued();
  EXPECT_EQ(Text("select POSTATE || '|' || IDPOSTATE from GZCUST where OBJ_ID = 5"), "На посту 'A'|-1");
  EXPECT_EQ(KrnCacheReactexec()->Get(kRCrew)->GetState(), "На посту 'A'");
  xSetGzPoState(*fDm, Message(16514, TextBody("B", {kRCrew, 12})));
  RunQueued();
  EXPECT_EQ(Text("select POSTATE || '|' || IDPOSTATE from GZCUST where OBJ_ID = 5"), "B|12");
}

TEST_F(CrewOperations, MalformedBodiesAreLoggedAndChangeNothing) {
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {1, 0},
      Le({-1, kRCrew}),
      Le({100, kRCrew}),
      TextBody("ab", {}),
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    xSetGzPoState(*fDm, Message(16514, bad[i]));
    EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  }
  EXPECT_EQ(KrnCacheReactexec()->Get(kRCrew)->GetState(), "");
  EXPECT_THAT(testing::ErrorLog(), HasSubstr("TDM_44.xSetGzPoState"));
  TakeQueuedKrnRequests();
  for (const std::vector<std::uint8_t>& body : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3, 4, 5}}) {
    xMpoWebAcceptAlarm(*fDm, Message(22048, body));
    xGzDropCust(*fDm, Message(24661, body), 1);
  }
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
  EXPECT_THAT(testing::ErrorLog(), HasSubstr("TDM_44.xMpoWebAcceptAlarm"));
  EXPECT_THAT(testing::ErrorLog(), HasSubstr("TDM_44.xGzDropCust"));
  // The readers alone, on the edges of a text count.
  TGzPoStateBody parsed;
  std::string error;
  EXPECT_FALSE(ParseGzPoStateBody(Le({4, 0x41414141}), parsed, error)) << "no crew after the text";
  EXPECT_TRUE(ParseGzPoStateBody(TextBody("", {7, 1, 2}), parsed, error));
  EXPECT_EQ(parsed.CrewId, 7);
  EXPECT_EQ(parsed.StatusId, 1);
  EXPECT_FALSE(ParseGzPoStateBody(Le({0x7FFFFFFF, 1}), parsed, error));
}

TEST_F(CrewOperations, LinksFormAGroupOnlyWhileTheirCrewRepeats) {
  const TDateTime call = 46000.5;
  TArrReactInfoAlarm links;
  for (const std::int32_t crew : {5, 5, 7, 5}) {
    TReactLinkAlarm l;
    l.idExec = crew;
    l.idCust = crew == 7 ? 99 : kRCard;
    l.idAlarm = 500;
    l.state = crew == 7 ? kReactAccepted : 0;
    l.dtCall = call;
    l.dtOffset = 180;
    links.push_back(l);
  }
  TKrnMemoryStream ms;
  xMpoWebGetPacketAlarm(*fDm, &links, &ms);
  const std::vector<TGroup> groups = ReadPacket(ms);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].Crew, 5);
  EXPECT_EQ(groups[0].Car, kRCar);
  EXPECT_EQ(groups[0].Entries.size(), 2u);
  EXPECT_EQ(groups[1].Crew, 7);
  EXPECT_EQ(groups[1].Car, -1);
  EXPECT_EQ(groups[2].Entries.size(), 1u);
  const TEntry& cached = groups[0].Entries[0];
  EXPECT_EQ(cached.Number, 1234);
  EXPECT_EQ(cached.Lat, 55750000);
  EXPECT_EQ(cached.Lon, 37610000);
  EXPECT_EQ(cached.Accepted, 0);
  // 46000.5 + 3 h is 2025-12-09 15:00:00; as seconds since 1970 taken as they are.
  EXPECT_EQ(cached.Time, 1765292400);
  const TEntry& unknown = groups[1].Entries[0];
  EXPECT_EQ(unknown.Card, 99);
  EXPECT_EQ(unknown.Accepted, 1);
  EXPECT_EQ(unknown.Number, 0);
  EXPECT_EQ(unknown.Address, "");
  EXPECT_EQ(unknown.Lat, 0);
  EXPECT_EQ(unknown.Lon, 0);
}

TEST_F(CrewOperations, AnAcceptForAnotherCardChangesNoReactionButQueuesTheCarsEvent) {
  StoredReaction(500, kRCrew, {780});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  TakeQueuedKrnRequests();
  xMpoWebAcceptAlarm(*fDm, Message(22048, Le({31, kRCrew})));
  EXPECT_EQ(KrnCacheAlarmreact()->GetAlarmExec(500, kRCrew)->state, 0);
  const auto requests = TakeQueuedKrnRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_THAT(requests[0].Text, HasSubstr("<OBJ_ID>70</OBJ_ID>"));
  EXPECT_THAT(requests[0].Text, HasSubstr("<CODE>921</CODE>"));
  EXPECT_THAT(requests[0].Text, HasSubstr("<CustId>31</CustId>"));
  // For the crew's own card the alarm is accepted.
  xMpoWebAcceptAlarm(*fDm, Message(22048, Le({kRCard, kRCrew})));
  EXPECT_EQ(KrnCacheAlarmreact()->GetAlarmExec(500, kRCrew)->state, kReactAccepted);
  EXPECT_EQ(Text("select count(*) from REACTION_GZ_ALARM_ACTION where ACTIONCODE = 921"), "1");
}

TEST_F(CrewOperations, ACrewIsTakenOffTheCardsAlarmsOnly) {
  StoredReaction(500, kRCrew, {780});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  xGzDropCust(*fDm, Message(24661, Le({kRCrew, 31})), 1);
  EXPECT_EQ(KrnCacheAlarmreact()->GetAlarmExec(500, kRCrew)->state, 0);
  xGzDropCust(*fDm, Message(24661, Le({kRCrew, kRCard})), 1);
  const auto exec = KrnCacheAlarmreact()->GetAlarmExec(500, kRCrew);
  ASSERT_TRUE(exec.has_value());
  EXPECT_EQ(static_cast<int>(exec->actions.back().action), 2016);
  EXPECT_EQ(static_cast<int>(exec->actions.back().idOper), 33) << "the module's operator";
}

TEST_F(CrewOperations, TheCrewOfACarIsFoundByItsExactGpsId) {
  EXPECT_EQ(xGetCarIdByGzId(*fDm, kRCrew), kRCar);
  EXPECT_EQ(xGetCarIdByGzId(*fDm, 8), -1);
  fObjects->Strings_AddString(kRCrew, 4, "<ID_GPRS>CAR-70</ID_GPRS>");
  EXPECT_EQ(xGetGzIdByIdGprs(*fDm, "CAR-70"), kRCrew);
  EXPECT_EQ(xGetGzIdByIdGprs(*fDm, "CAR-70 "), -1);
  EXPECT_EQ(xGetGzIdByIdGprs(*fDm, "   "), -1);
  EXPECT_EQ(xGetGzIdByIdGprs(*fDm, ""), -1);
}

TEST_F(CrewOperations, ACardIsAssignedWhileAnOpenCrewWorksOnIt) {
  std::string info = "kept";
  EXPECT_FALSE(IsGZAssignedByCustId(*fDm, kRCard));
  EXPECT_FALSE(IsGZAssignedByCustId(*fDm, kRCard, info));
  EXPECT_EQ(info, "kept");
  StoredReaction(500, kRCrew, {780});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  EXPECT_TRUE(IsGZAssignedByCustId(*fDm, kRCard));
  EXPECT_TRUE(IsGZAssignedByCustId(*fDm, kRCard, info));
  EXPECT_THAT(info, HasSubstr("(Экипаж 5)"));
}

}  // namespace
}  // namespace qardoa::krn
