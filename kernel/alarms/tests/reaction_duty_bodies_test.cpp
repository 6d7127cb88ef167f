// The five duty-officer bodies, against bytes built here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/alarms/reaction_duty_bodies.h"
#include "kernel/alarms/tests/reaction_fixture.h"
#include "kernel/globals/date_number_formats.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Expected bytes, little-endian.
struct TExpect {
  std::vector<std::uint8_t> b;
  template <class T>
  TExpect& V(T Value) {
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &Value, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
    return *this;
  }
  TExpect& U8(std::uint8_t X) { return V(X); }
  TExpect& U16(std::uint16_t X) { return V(X); }
  TExpect& I32(std::int32_t X) { return V(X); }
  TExpect& U32(std::uint32_t X) { return V(X); }
  TExpect& F64(double X) { return V(X); }
  // An ASCII text.
  TExpect& Text(const std::string& X) {
    U8(static_cast<std::uint8_t>(X.size()));
    b.insert(b.end(), X.begin(), X.end());
    return *this;
  }
  TExpect& User(std::int32_t Id, const std::string& Fio, const std::string& Login) {
    I32(Id);
    std::uint8_t fio[106] = {};
    fio[0] = static_cast<std::uint8_t>(Fio.size());
    std::memcpy(fio + 1, Fio.data(), Fio.size());
    b.insert(b.end(), fio, fio + sizeof fio);
    std::uint8_t login[61] = {};
    login[0] = static_cast<std::uint8_t>(Login.size());
    std::memcpy(login + 1, Login.data(), Login.size());
    b.insert(b.end(), login, login + sizeof login);
    return U8(0);
  }
};

class ReactDutyBodies : public testing::ReactTest {
 protected:
  static TAlarmreactGetInfoUserFunc Users() {
    return [](TQardoUserInfoWithId& rec, std::int32_t idUser) {
      if (idUser >= 100) return;  // unknown: id stays 0
      rec.id = idUser;
      rec.info.SetFio("user" + std::to_string(idUser));
      rec.info.SetLogin("u" + std::to_string(idUser));
    };
  }
};

TEST_F(ReactDutyBodies, SnapshotOfNoAlarmsIsVersionAndZeroCount) {
  TKrnMemoryStream ms;
  ASSERT_TRUE(Alarms().GetAllAlarmreacts4Halvek(2, "t", ms));
  EXPECT_THAT(ms.Bytes, ElementsAreArray(TExpect().U8(2).I32(0).b));
  TKrnMemoryStream zero;
  ASSERT_TRUE(Alarms().GetAllAlarmreacts4Halvek(0, "t", zero));
  EXPECT_THAT(zero.Bytes, ElementsAreArray(TExpect().U8(0).b));
}

TEST_F(ReactDutyBodies, SnapshotListsOpenExecutorsInLocalTimeAndClosedAlarmsWithZero) {
  Execs().Add(280, 11, 1, "a");
  Execs().Add(280, 12, 1, "b");
  ASSERT_TRUE(Call(11));  // 5000
  fDb.archiveOk = false;
  ASSERT_TRUE(Act(5000, 11, 783, 3, std::string(250, 'c'), false, 46000.5, 60));
  ASSERT_TRUE(Call(12, 0, kMobileObjectCard, 300));  // 5001
  ASSERT_TRUE(Act(5001, 12, 1012, 3, "", false));    // closed
  const auto exec = Alarms().GetAlarmExec(5000, 11);
  const TAlarmreactExecAct& called = exec->actions[0];
  const TDateTime alarmLocal = testing::kReactAlarmTime + 180.0 / 1440;
  auto expect = [&](std::uint8_t Ver) {
    TExpect e;
    e.U8(Ver).I32(2);
    e.U32(5000).I32(100);
    if (Ver == 2) e.I32(200);
    e.F64(alarmLocal).I32(1);
    e.I32(11).U16(0x0400).I32(2);
    e.F64(AddMinutes(called.dtOffset, called.dt)).I32(7).U16(780).Text("");
    e.F64(46000.5 + 60.0 / 1440).I32(7).U16(783).Text(std::string(200, 'c'));
    e.U32(5001).I32(kMobileObjectCard);
    if (Ver == 2) e.I32(300);
    e.F64(alarmLocal).I32(0);
    return e.b;
  };
  TKrnMemoryStream v2;
  ASSERT_TRUE(Alarms().GetAllAlarmreacts4Halvek(7, "t", v2));
  EXPECT_THAT(v2.Bytes, ElementsAreArray(expect(2)));
  TKrnMemoryStream v1;
  ASSERT_TRUE(Alarms().GetAllAlarmreacts4Halvek(1, "t", v1));
  EXPECT_THAT(v1.Bytes, ElementsAreArray(expect(1)));
}

TEST_F(ReactDutyBodies, ChangeBatchCountsItsRecordsAndCutsTheComment) {
  TKrnMemoryStream ms;
  std::int32_t num = 0;
  ASSERT_TRUE(TKrnCacheAlarmreact::InfoAlarmPacketHalvek(aptAdd, ms, num, false, 5000, 11, 100, 200, 0x0401, 46000.5,
                                                          180, 2, 783, 46000.75, 0, std::string(250, 'x'), 7));
  ASSERT_TRUE(TKrnCacheAlarmreact::InfoAlarmPacketHalvek(aptEdit, ms, num, true, 5000, 11, 100, 200, 0x0401, 0, 0, 1,
                                                          0, 0, 0, "ignored", 7));
  ASSERT_TRUE(TKrnCacheAlarmreact::InfoAlarmPacketHalvek(aptDelete, ms, num, true, 5000, 12, 100, 200, 4, 0, 0, 0, 0,
                                                          0, 0, "", 0));
  EXPECT_FALSE(TKrnCacheAlarmreact::InfoAlarmPacketHalvek(aptUnknown, ms, num, true, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                                           "", 0));
  EXPECT_EQ(num, 3);
  TExpect e;
  e.U8(2).I32(3);
  e.U8(2).U32(5000).I32(11).I32(100).I32(200).U16(0x0401).F64(46000.5 + 180.0 / 1440).U16(2).U16(783);
  e.F64(UTCToLocalTime(46000.75)).I32(7).Text(std::string(200, 'x'));
  e.U8(3).U32(5000).I32(11).I32(100).I32(200).U16(0x0401).U16(1).U16(0);
  e.U8(1).U32(5000).I32(12);
  EXPECT_THAT(ms.Bytes, ElementsAreArray(e.b));
  // A new batch starts over.
  ASSERT_TRUE(TKrnCacheAlarmreact::InfoAlarmPacketHalvek(aptDelete, ms, num, false, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                          "", 0));
  EXPECT_THAT(ms.Bytes, ElementsAreArray(TExpect().U8(2).I32(1).U8(1).U32(1).I32(2).b));
  EXPECT_EQ(TActionPacketTypeHelper::toString(aptAdd), "Добавить тревогу");
  EXPECT_EQ(TActionPacketTypeHelper::toString(aptUnknown), "");
}

TEST_F(ReactDutyBodies, OrganisationListWithAndWithoutOrganisations) {
  TKrnMemoryStream ms;
  ms.Bytes = {9, 9};
  EXPECT_FALSE(Execs().GetAllReactexec4Halvek(1, "t", false, ms, Users()));
  EXPECT_THAT(ms.Bytes, IsEmpty());
  EXPECT_FALSE(Execs().GetAllReactexec4Halvek(0, "t", true, ms, Users()));
  ASSERT_TRUE(Execs().GetAllReactexec4Halvek(3, "t", true, ms, Users()));
  EXPECT_THAT(ms.Bytes, ElementsAreArray(TExpect().U8(1).I32(0).I32(0).I32(0).b));

  Execs().RefreshOnline({{21, {{1, 5}, {2, 6}}}, {22, {}}}, {1, 2, 150});
  ASSERT_TRUE(Execs().GetAllReactexec4Halvek(1, "t", false, ms, Users()));
  TExpect e;
  e.U8(1).I32(2).I32(21).I32(22);
  e.I32(2 + 16 + 2);
  e.U16(2).I32(1).I32(5).I32(2).I32(6).U16(0);
  e.I32(2).User(1, "user1", "u1").User(2, "user2", "u2");
  EXPECT_THAT(ms.Bytes, ElementsAreArray(e.b));
}

TEST_F(ReactDutyBodies, StateListsOfAllOrOfGivenExecutors) {
  Execs().Add(280, 12, 1, "b");
  Execs().Add(280, 11, 1, "a");
  Execs().UpdateState(11, "занят");
  TKrnMemoryStream ms;
  ASSERT_TRUE(Execs().GetState4Halvek(99, ms));
  EXPECT_THAT(ms.Bytes, ElementsAreArray(TExpect().U8(1).U8(1).I32(0).b));
  ASSERT_TRUE(Execs().GetState4Halvek(std::vector<std::int32_t>{12, 99}, ms));
  EXPECT_THAT(ms.Bytes, ElementsAreArray(TExpect().U8(1).U8(1).I32(1).U16(5).I32(12).U8(0).b));
  ASSERT_TRUE(Execs().GetAllState4Halvek(ms));
  std::string busy;
  ASSERT_TRUE(TryStrToCodepage("занят", busy, false));
  TExpect e;
  e.U8(1).U8(1).I32(2);
  e.U16(static_cast<std::uint16_t>(busy.size() + 5)).I32(11).Text(busy);
  e.U16(5).I32(12).U8(0);
  EXPECT_THAT(ms.Bytes, ElementsAreArray(e.b));
}

TEST_F(ReactDutyBodies, UserRecordsCountStartsAtTheRequestedIds) {
  Execs().RefreshOnline({{21, {{1, 5}}}}, {1, 150, 3});
  TKrnMemoryStream ms;
  ASSERT_TRUE(Execs().GetUpdUser4Halvek(1, 42, ms, Users()));
  EXPECT_THAT(ms.Bytes, ElementsAreArray(TExpect().U8(1).I32(3).User(1, "user1", "u1").User(3, "user3", "u3").b));
  EXPECT_FALSE(Execs().GetUpdUser4Halvek(0, 42, ms, Users()));
  EXPECT_THAT(ms.Bytes, IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn
